#include "import/import_run.h"

#include "common/folders.h"
#include "common/purge.h"
#include "common/text.h"
#include "import/report/unpack.h"

namespace halvoris {

std::string_view failurePrefix(std::string_view message) {
  if (message == tags::kZip) return "数据文件已经损坏，";
  if (message == tags::kFullCorpCode) return "所选择的数据文件和数据库中的注册信息不相符，";
  if (message == tags::kDel) return "删除数据库中已有数据出错，";
  if (message == tags::kInsert) return "插入数据出错，";
  if (message == tags::kDatVersion) return "数据文件的版本高于数据库的版本，请先升级数据库，";
  return "意外错误，";
}

bool ImportRun::RunImport(Kind kind, const std::string& reportPath, const std::string& DbCorpCode,
                          int DbSchemaVersion) {
  std::string work;
  lastError.clear();
  auto& CDS_Dat = components.CDS_Dat;
  try {
    work = UnpackReportFile(appDir, reportPath, letMessagesThrough);
    if (work.empty()) throw ImportFailure(tags::kZip);

    const SysInfoProbe probe = sysInfoProbe(kind);
    CDS_Dat.reset();
    CDS_Dat = tablefile::TableFile::load(work + tableFileName(kind, 1));
    const int codeField = CDS_Dat->fieldIndex(probe.codeColumn);
    const std::string reportCode = CDS_Dat->eof() ? std::string() : trimBlanks(CDS_Dat->text(codeField));
    if (reportCode != DbCorpCode) throw ImportFailure(tags::kFullCorpCode);

    if (kind == Kind::Dev) {
      CDS_Dat.reset();
      CDS_Dat = tablefile::TableFile::load(work + "TB_PROJECT.cds");
      int reportVersion = 1;
      for (const auto& f : CDS_Dat->fields())
        if (asciiUpper(f.name) == "REGION_CODE") {
          reportVersion = 2;
          break;
        }
      if (DbSchemaVersion < reportVersion) throw ImportFailure(tags::kDatVersion);
    }

    progress.setMax(50);
    for (const PurgeCall& call : purgeCalls(kind, DbSchemaVersion))
      if (!PurgeTables(components.IBQTest, kind, call.first, call.last, &lastError)) throw ImportFailure(tags::kDel);
    progress.setPosition(3);

    const int entries = importedEntryCount(kind, DbSchemaVersion);
    for (int i = 1; i <= entries; ++i) {
      progress.copying(i, entries, tableName(kind, i));
      CopyReport report;
      if (!CopyTable(components, work + tableFileName(kind, i), tableName(kind, i), keyField(kind, i), &report)) {
        lastError = std::string(tableName(kind, i)) + ": " + report.failure->message;
        throw ImportFailure(tags::kInsert);
      }
      progress.setPosition(progress.position() + 1);
    }

    transaction.commitRetaining();
    progress.setPosition(50);
    const std::string folder = work.substr(0, work.size() - 1);
    ClearFolder(folder);
    RemoveEmptyFolder(folder);
    dialogs.showMessage(kImportSucceeded, "信息", MessageIcon::Information);
    return true;
  } catch (const std::exception& e) {
    if (lastError.empty()) lastError = e.what();
    try {
      transaction.rollbackRetaining();
    } catch (const std::exception&) {
      // Never leave the run's work in a transaction that a later close would commit.
      try {
        transaction.rollback();
      } catch (const std::exception&) {
      }
    }
    if (!work.empty()) ClearFolder(work.substr(0, work.size() - 1));
    dialogs.showMessage(std::string(failurePrefix(e.what())) + std::string(kImportFailed), "信息",
                        MessageIcon::Information);
    return false;
  }
}

}  // namespace halvoris
