#include "import/restore_run.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/folders.h"
#include "common/native_path.h"
#include "common/sha256.h"
#include "common/shown_path.h"
#include "common/text.h"
#include "common/work_folder.h"
#include "data/client/database_error.h"
#include "data/engine_detail.h"
#include "import/run_failure_detail.h"
#include "import/purge.h"
#include "import/report/unpack.h"
#include "import/run_log.h"

namespace halvoris {

namespace {

[[noreturn]] void fail(const char* tag, Detail& detail, Detail lines) {
  detail = std::move(lines);
  throw ImportFailure(tag);
}

bool plainUpperName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

// A column name as a statement takes it: quoted where it is not a plain upper-case name and the
// dialect knows quoted names.
std::string columnSql(const std::string& name, int dialect) {
  if (plainUpperName(name)) return name;
  // A name from the file goes into the statement's text: without quoted names it must be plain.
  if (dialect < 3) throw std::runtime_error("the field name " + name + " cannot be written in a dialect-1 statement");
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Writes every row of the table file into its table as saved; returns the rows written. `row`
// is the 1-based row being written, 0 outside the rows.
std::int64_t writeBack(CopyComponents& c, std::string_view table, const std::string& filePath, std::int64_t& row) {
  c.CDS_Dat.reset();
  c.CDS_Dat = tablefile::TableFile::load(filePath);
  tablefile::TableFile& file = *c.CDS_Dat;
  if (file.eof()) return 0;
  std::string columns, markers;
  for (const auto& f : file.fields()) {
    columns += (columns.empty() ? "" : ", ") + columnSql(f.name, c.database.dialect());
    markers += markers.empty() ? "?" : ", ?";
  }
  db::Statement& insert = c.IBQDB;
  insert.close();
  insert.prepare("insert into " + std::string(table) + " (" + columns + ") values (" + markers + ")");
  const int n = static_cast<int>(file.fields().size());
  std::int64_t rows = 0;
  for (; !file.eof(); file.next()) {
    row = rows + 1;
    for (int i = 0; i < n; ++i) insert.setParam(i, file.value(i));
    insert.execute();
    ++rows;
  }
  row = 0;
  return rows;
}

// Moves the generator up to `saved` where it stands lower; never back.
void raiseGenerator(db::Database& database, db::Transaction& transaction, const std::string& name, std::int64_t saved) {
  db::Statement s(database, transaction);
  s.prepare("select gen_id(" + name + ", 0) from rdb$database");
  s.executeSingleton();
  const std::int64_t now = s.value(0).asInt();
  if (saved <= now) return;
  db::Statement step(database, transaction);
  step.prepare("select gen_id(" + name + ", " + std::to_string(saved - now) + ") from rdb$database");
  step.executeSingleton();
}

bool plainGeneratorName(std::string_view name) {
  return !name.empty() && !(name[0] >= '0' && name[0] <= '9') && plainUpperName(name);
}

}  // namespace

bool RestoreRun::RunRestore(Kind kind, const std::string& copyPath, const std::string& DbCorpCode,
                            int DbSchemaVersion) {
  std::string work;
  lastError.clear();
  detail.clear();
  safetyCopy.reset();
  RunRecord record;
  record.start = localTimeText();
  record.kind = kind.number();
  record.kindCaption = std::string(KindCaptions(kind));
  record.database = shownPath(components.database.path());
  record.report = shownPath(copyPath);
  record.server = serverLine(components.database);
  std::error_code ec;
  if (const auto size = std::filesystem::file_size(pathFromNative(copyPath), ec); !ec) record.reportSize = size;
  auto finish = [&](bool ok, std::string message) {
    record.reportSha256 = sha256OfFile(copyPath);
    record.end = localTimeText();
    record.succeeded = ok;
    record.message = std::move(message);
    record.detail = detail;
    record.detail.insert(record.detail.begin(), "这是一次恢复：数据库被恢复为安全副本中的数据。");
    appendRunRecord(logPath.empty() ? defaultRunLogPath() : logPath, record);
  };
  std::string step = "读取安全副本的记录";
  try {
    const std::optional<SafetyRecord> saved = readSafetyRecord(copyPath);
    if (!saved)
      fail(tags::kZip, detail,
           {"文件: " + shownPath(copyPath), "原因: 这个文件不是本程序的安全副本（其中没有 " +
                                                std::string(kSafetyRecordEntry) + " 记录），或者它已经损坏。"});
    if (saved->kind != kind.number() || saved->corpCode != DbCorpCode) {
      Detail d = corpCodeDetail(kind, saved->corpCode, DbCorpCode);
      if (saved->kind != kind.number())
        d.insert(d.begin(), "安全副本的企业类型: " + std::to_string(saved->kind) + " " +
                                std::string(KindCaptions(*Kind::fromNumber(saved->kind))) + "，所选企业类型: " +
                                std::to_string(kind.number()) + " " + std::string(KindCaptions(kind)));
      fail(tags::kFullCorpCode, detail, d);
    }
    if (saved->schemaGeneration > DbSchemaVersion) fail(tags::kDatVersion, detail, versionDetail());

    step = "解压安全副本";
    const UnpackOutcome unpacked = UnpackReport(appDir, copyPath, letMessagesThrough);
    work = unpacked.folder;
    if (work.empty()) {
      lastError = std::string(unpackErrorText(unpacked.error)) + ": " + unpacked.detail;
      fail(tags::kZip, detail, unpackDetail(unpacked, copyPath, workFolderFor(appDir)));
    }

    step = "保存数据库中已有的数据（安全副本）";
    std::future<std::string> copyFingerprint;
    try {
      safetyCopy = writeSafetyCopy(components.database, transaction, kind, DbSchemaVersion, DbCorpCode,
                                   safetyFolder.empty() ? defaultSafetyFolder() : safetyFolder);
      copyFingerprint = fingerprintSafetyCopy(safetyCopy->path);
    } catch (const SafetyCopyError& e) {
      lastError = e.what();
      fail(tags::kSafetyCopy, detail, {"保存安全副本失败: " + std::string(e.what()), "数据库中的数据未被删除。"});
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

    const std::vector<int> entries = purgedEntries(kind, DbSchemaVersion);
    for (const SafetyRecord::Count& t : saved->tables) {
      const auto entry =
          std::find_if(entries.begin(), entries.end(), [&](int e) { return tableName(kind, e) == t.name; });
      if (entry == entries.end())
        fail(tags::kInsert, detail,
             {"表: " + t.name, "原因: 安全副本中的这个表不在本数据库所清空的表中（数据库的版本不同）。"});
      step = "写回表 " + t.name;
      progress.copying(static_cast<int>(&t - saved->tables.data()) + 1, static_cast<int>(saved->tables.size()), t.name);
      const std::string file = FileInFolder(work, tableFileName(kind, *entry));
      std::int64_t row = 0, rows = 0;
      try {
        rows = writeBack(components, t.name, file, row);
      } catch (const std::exception& e) {
        lastError = t.name + ": " + e.what();
        Detail d{"表: " + t.name + "（表文件 " + std::string(tableFileName(kind, *entry)) + "）"};
        if (row > 0) d.push_back("行: 表文件中的第 " + std::to_string(row) + " 行");
        d.push_back(engineLine(e));
        fail(tags::kInsert, detail, d);
      }
      if (rows != t.value)
        fail(tags::kZip, detail,
             {"表: " + t.name, "原因: 安全副本记录了 " + std::to_string(t.value) + " 行，表文件中却有 " +
                                   std::to_string(rows) + " 行。"});
      record.tables.push_back({t.name, rows, rows, "逐行，按安全副本原样写回"});
      progress.setPosition(std::min(49, progress.position() + 1));
    }

    step = "调整生成器";
    for (const SafetyRecord::Count& g : saved->generators)
      if (plainGeneratorName(g.name)) raiseGenerator(components.database, transaction, g.name, g.value);

    step = "提交事务";
    transaction.commitRetaining();
    progress.setPosition(50);
    const std::string folder = work.substr(0, work.size() - 1);
    ClearFolder(folder);
    RemoveEmptyFolder(folder);
    safetyCopy->sha256 = copyFingerprint.get();
    detail = safetyCopyDetail(*safetyCopy, "恢复");
    detail.insert(detail.begin(),
                  "已恢复为安全副本 " + utf8FromNative(copyPath) + " 中 " + saved->time + " 时的数据。");
    dialogs.showMessage(kRestoreSucceeded, "信息", MessageIcon::Information, detail);
    finish(true, std::string(kRestoreSucceeded));
    return true;
  } catch (const std::exception& e) {
    if (lastError.empty()) lastError = e.what();
    if (!dynamic_cast<const ImportFailure*>(&e) && detail.empty()) detail = {"出错的步骤: " + step, engineLine(e)};
    if (std::string reason; rollBackFailedRun(transaction, reason))
      detail.push_back("已回滚：数据库中的数据仍是恢复前的状态。");
    else
      detail.push_back("回滚失败，数据库可能未恢复到恢复前的状态: " + shownText(reason));
    if (!work.empty()) ClearFolder(work.substr(0, work.size() - 1));
    const std::string message = std::string(failurePrefix(e.what())) + std::string(kRestoreFailed);
    dialogs.showMessage(message, "信息", MessageIcon::Information, detail);
    finish(false, message);
    return false;
  }
}

}  // namespace halvoris
