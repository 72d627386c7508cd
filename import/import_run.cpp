#include "import/import_run.h"

#include <filesystem>
#include <future>
#include <optional>
#include <system_error>

#include "common/folders.h"
#include "common/native_path.h"
#include "common/sha256.h"
#include "common/shown_path.h"
#include "common/text.h"
#include "common/work_folder.h"
#include "data/engine_detail.h"
#include "import/run_failure_detail.h"
#include "import/purge.h"
#include "import/report/unpack.h"
#include "import/run_log.h"

namespace halvoris {

std::string_view failurePrefix(std::string_view message) {
  if (message == tags::kZip) return "数据文件已经损坏，";
  if (message == tags::kFullCorpCode) return "所选择的数据文件和数据库中的注册信息不相符，";
  if (message == tags::kDel) return "删除数据库中已有数据出错，";
  if (message == tags::kInsert) return "插入数据出错，";
  if (message == tags::kDatVersion) return "数据文件的版本高于数据库的版本，请先升级数据库，";
  if (message == tags::kSafetyCopy) return kSafetyCopyFailedPrefix;
  return "意外错误，";
}

namespace {

// A failure of the run with its lines of cause.
[[noreturn]] void fail(const char* tag, Detail& detail, Detail lines) {
  detail = std::move(lines);
  throw ImportFailure(tag);
}

RunRecord startRecord(Kind kind, const std::string& database, const std::string& reportPath) {
  RunRecord r;
  r.start = localTimeText();
  r.kind = kind.number();
  r.kindCaption = std::string(KindCaptions(kind));
  r.database = shownPath(database);
  r.report = shownPath(reportPath);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(pathFromNative(reportPath), ec);
  if (!ec) r.reportSize = size;
  return r;
}

}  // namespace

bool ImportRun::RunImport(Kind kind, const std::string& reportPath, const std::string& DbCorpCode,
                          int DbSchemaVersion) {
  std::string work;
  lastError.clear();
  detail.clear();
  safetyCopy.reset();
  RunRecord record = startRecord(kind, components.database.path(), reportPath);
  record.server = serverLine(components.database);
  // The report's fingerprint for the run log takes a tenth of a second per 15 MB: it is worked out
  // beside the import, on a thread of its own (here, where no thread can be had).
  std::future<std::optional<std::string>> fingerprint;
  try {
    fingerprint = std::async(std::launch::async, sha256OfFile, reportPath);
  } catch (const std::system_error&) {
  }
  auto finish = [&](bool ok, std::string message) {
    try {
      record.reportSha256 = fingerprint.valid() ? fingerprint.get() : sha256OfFile(reportPath);
    } catch (const std::exception&) {
      record.reportSha256.reset();  // the log says it could not be read; the import's outcome stands
    }
    record.end = localTimeText();
    record.succeeded = ok;
    record.message = std::move(message);
    record.detail = detail;
    appendRunRecord(logPath.empty() ? defaultRunLogPath() : logPath, record);
  };
  auto& CDS_Dat = components.CDS_Dat;
  // What the run is doing, for the detail of a failure that nobody expected.
  std::string step = "解压数据文件";
  try {
    const UnpackOutcome unpacked = UnpackReport(appDir, reportPath, letMessagesThrough);
    work = unpacked.folder;
    if (work.empty()) {
      lastError = std::string(unpackErrorText(unpacked.error)) + ": " + unpacked.detail;
      fail(tags::kZip, detail, unpackDetail(unpacked, reportPath, workFolderFor(appDir)));
    }

    const SysInfoProbe probe = sysInfoProbe(kind);
    const std::string entry1 = FileInFolder(work, tableFileName(kind, 1));
    step =
        "读取第 1 项的表文件 " + std::string(tableFileName(kind, 1)) + " 中的企业代码 " + std::string(probe.codeColumn);
    CDS_Dat.reset();
    try {
      CDS_Dat = tablefile::TableFile::load(entry1);
    } catch (const std::exception& e) {
      detail = tableFileDetail(entry1, "第 1 项的表文件", e);
      throw;
    }
    const int codeField = CDS_Dat->fieldIndex(probe.codeColumn);
    const std::string reportCode = CDS_Dat->eof() ? std::string() : trimBlanks(CDS_Dat->text(codeField));
    if (reportCode != DbCorpCode) fail(tags::kFullCorpCode, detail, corpCodeDetail(kind, reportCode, DbCorpCode));

    if (kind == Kind::Dev) {
      step = "读取表文件 TB_PROJECT.cds 的字段（版本检查）";
      const std::string project = FileInFolder(work, "TB_PROJECT.cds");
      CDS_Dat.reset();
      try {
        CDS_Dat = tablefile::TableFile::load(project);
      } catch (const std::exception& e) {
        detail = tableFileDetail(project, "版本检查要读的表文件", e);
        throw;
      }
      int reportVersion = 1;
      for (const auto& f : CDS_Dat->fields())
        if (asciiUpper(f.name) == "REGION_CODE") {
          reportVersion = 2;
          break;
        }
      if (DbSchemaVersion < reportVersion) fail(tags::kDatVersion, detail, versionDetail());
    }

    // What the purge deletes is saved first, in this transaction, so that the import can be undone.
    step = "保存数据库中已有的数据（安全副本）";
    std::future<std::string> copyFingerprint;
    try {
      safetyCopy = writeSafetyCopy(components.database, transaction, kind, DbSchemaVersion, DbCorpCode,
                                   safetyFolder.empty() ? defaultSafetyFolder() : safetyFolder);
      copyFingerprint = fingerprintSafetyCopy(safetyCopy->path);
    } catch (const SafetyCopyError& e) {
      lastError = e.what();
      fail(tags::kSafetyCopy, detail,
           {"保存安全副本失败: " + std::string(e.what()), "数据库中的数据未被删除。",
            "请检查安全副本文件夹（" + utf8FromNative(safetyFolder.empty() ? defaultSafetyFolder() : safetyFolder) +
                "）所在磁盘的空间和写入权限。"});
    }

    progress.setMax(50);
    step = "删除数据库中已有的数据";
    for (const PurgeCall& call : purgeCalls(kind, DbSchemaVersion)) {
      PurgeFailure failure;
      if (!PurgeTables(components.IBQTest, kind, call.first, call.last, &failure)) {
        lastError = failure.table + ": " + failure.message;
        fail(tags::kDel, detail, purgeDetail(failure));
      }
    }
    progress.setPosition(3);

    const int entries = importedEntryCount(kind, DbSchemaVersion);
    for (int i = 1; i <= entries; ++i) {
      progress.copying(i, entries, tableName(kind, i));
      step = "复制第 " + std::to_string(i) + " 项 " + std::string(tableName(kind, i));
      CopyReport report;
      const bool copied = CopyTable(components, FileInFolder(work, tableFileName(kind, i)), tableName(kind, i),
                                    keyField(kind, i), &report);
      if (!report.source.empty())
        record.tables.push_back(
            {std::string(tableName(kind, i)), report.rowsRead, report.rowsInserted, std::move(report.road)});
      if (!copied) {
        lastError = std::string(tableName(kind, i)) + ": " + (report.failure ? report.failure->message : "");
        fail(tags::kInsert, detail, copyDetail(i, tableName(kind, i), keyField(kind, i), report));
      }
      progress.setPosition(progress.position() + 1);
    }

    step = "提交事务";
    transaction.commitRetaining();
    progress.setPosition(50);
    const std::string folder = work.substr(0, work.size() - 1);
    ClearFolder(folder);
    RemoveEmptyFolder(folder);
    safetyCopy->sha256 = copyFingerprint.get();
    detail = safetyCopyDetail(*safetyCopy);
    dialogs.showMessage(kImportSucceeded, "信息", MessageIcon::Information, detail);
    finish(true, std::string(kImportSucceeded));
    return true;
  } catch (const std::exception& e) {
    if (lastError.empty()) lastError = e.what();
    if (!dynamic_cast<const ImportFailure*>(&e) && detail.empty()) detail = {"出错的步骤: " + step, engineLine(e)};
    if (std::string reason; rollBackFailedRun(transaction, reason))
      detail.push_back("已回滚：数据库中的数据已恢复到导入前的状态。");
    else
      detail.push_back("回滚失败，数据库可能未恢复到导入前的状态: " + shownText(reason));
    if (!work.empty()) ClearFolder(work.substr(0, work.size() - 1));
    const std::string message = std::string(failurePrefix(e.what())) + std::string(kImportFailed);
    dialogs.showMessage(message, "信息", MessageIcon::Information, detail);
    finish(false, message);
    return false;
  }
}

}  // namespace halvoris
