/*
 * Leads an import or a restore through its checks to the run itself and reduces whatever happens
 * to one RoadOutcome. Both roads first probe for a running edition, then connect to the database;
 * the schema generation and company code found there are passed on to the run. Only then is the
 * front end locked, the question asked and the run handed to carryOut. The import road also checks
 * the report's name before the lock and reads a preview after it.
 */
#include "app/form/import_road.h"

#include "app/form/app_texts.h"
#include "common/ascii_case.h"
#include "common/named_mutex.h"
#include "common/native_path.h"
#include "common/shown_path.h"
#include "data/engine_detail.h"
#include "import/import_preview.h"

namespace halvoris {

std::string messages::editionRunning(Kind kind) {
  return "Halvoris(" + std::string(kindCaption(kind)) + "版)已在运行，请退出后再尝试导入数据。";
}

std::string messages::wrongReport(Kind kind) {
  return "所选择的数据文件不是Halvoris(" + std::string(kindCaption(kind)) + "版)的上报文件，请重新选择。";
}

// Tables holding 3 and 5 rows are announced as 2 tables with 8 rows in all.
std::string messages::restoreQuestion(const SafetyRecord& record) {
  std::int64_t rows = 0;
  for (const auto& t : record.tables) rows += t.value;
  return "注意：将把数据库恢复为安全副本中 " + record.time + " 时的数据（" + std::to_string(record.tables.size()) +
         " 个表，共 " + std::to_string(rows) +
         " 行）。\r\n数据库中现有的数据会被删除（删除前另存一份安全副本）。是否恢复？";
}

// Probes by opening the kind's mutex and asking whether it was there already. The answer is kept
// before release and close, and the message appears while the mutex object is still open.
bool editionRunning(Kind kind, Dialogs& dialogs) {
  NamedMutex edition(SystemMutexNames(kind));
  const bool running = edition.alreadyExisted();
  if (running) dialogs.showMessage(messages::editionRunning(kind), kDuplicateRunCaption, MessageIcon::Warning);
  edition.release();
  edition.close();
  return running;
}

// For "D:\data\a01.dat" the part tested is "a01.dat" and the letter compared is 'A'. A name
// without a delimiter is tested whole; one that ends in a delimiter leaves nothing and does not
// fit.
bool reportNameFits(Kind kind, std::string_view fileName) {
  const std::size_t sep = fileName.find_last_of(fileNameDelimiters());
  const std::string_view name = sep == std::string_view::npos ? fileName : fileName.substr(sep + 1);
  if (name.empty()) return false;
  const char first = asciiUpper(name[0]);
  return reportLetters(kind).find(first) != std::string_view::npos;
}

Detail reportNameDetail(Kind kind, std::string_view fileName) {
  const std::string_view letters = reportLetters(kind);
  // Needs at least one letter for the kind, since letters[0] is read unchecked.
  std::string rule = "规则: " + std::string(kindCaption(kind)) + "的上报文件名以字母 " + std::string(1, letters[0]);
  for (const char other : letters.substr(1)) rule += std::string(" 或 ") + other;
  rule += " 开头（不分大小写）。";
  return {"数据文件: " + shownPath(std::string(fileName)), rule};
}

namespace {
// Every way out after the lock returns the front end to idle.
struct Unlock {
  ImportRoadFrontEnd& f;
  ~Unlock() { f.unlock(); }
};
}  // namespace

RoadOutcome runImportRoad(Kind kind, const std::string& reportFileName, ConnectionCheck& check, ImportRun& run,
                          Dialogs& dialogs, ImportRoadFrontEnd& frontEnd, bool dryRun) {
  if (editionRunning(kind, dialogs)) return RoadOutcome::EditionRunning;

  // Cleared first, so that a success from an earlier check does not stand when this one stops
  // early.
  check.DbChecked = false;
  DbCheck db;
  if (check.CheckDbPathLength()) db = check.ConnectDatabase(kind, kModeImport);
  if (!db) return RoadOutcome::NotConnected;

  if (!reportNameFits(kind, reportFileName)) {
    dialogs.showMessage(messages::wrongReport(kind), messages::kInfo, MessageIcon::Warning,
                        reportNameDetail(kind, reportFileName));
    frontEnd.focusReport();
    return RoadOutcome::WrongReport;
  }

  frontEnd.lock();
  // Declared after lock(), so unlock() follows each return below, and an exception too. The front
  // end is therefore still locked when ended() is called.
  Unlock unlock{frontEnd};
  const ImportPreview preview =
      previewImport(run.components.database, run.transaction, kind, db.schemaGeneration, db.corpCode, reportFileName);
  if (preview.report.failure) {
    showRefusal(dialogs, *preview.report.failure);
    return dryRun ? RoadOutcome::PreviewRefused : RoadOutcome::Refused;
  }
  const Detail detail = previewDetail(preview, run.components.database.path(), db.corpCode);
  if (dryRun) {
    dialogs.showMessage(messages::kDryRun, messages::kInfo, MessageIcon::Information, detail);
    return RoadOutcome::Previewed;
  }
  if (!dialogs.askYesNo(messages::kConfirm, messages::kConfirmCaption, MessageIcon::Warning, detail))
    return RoadOutcome::Declined;
  // Lives outside the lambda, which fills it by reference: carryOut must not return before the run
  // has finished, because ended() and the outcome read it next.
  RunResult result;
  const bool carried = frontEnd.carryOut([&] {
    result = run.RunImport(kind, reportFileName, db.corpCode, db.schemaGeneration);
    return result.succeeded();
  });
  frontEnd.ended(result);
  if (carried) return RoadOutcome::Imported;
  return result.outcome == RunOutcome::Cancelled ? RoadOutcome::ImportCancelled : RoadOutcome::ImportFailed;
}

RoadOutcome runRestoreRoad(Kind kind, const std::string& copyPath, const SafetyRecord& record, ConnectionCheck& check,
                           RestoreRun& run, Dialogs& dialogs, ImportRoadFrontEnd& frontEnd) {
  if (editionRunning(kind, dialogs)) return RoadOutcome::EditionRunning;

  check.DbChecked = false;
  DbCheck db;
  if (check.CheckDbPathLength()) db = check.ConnectDatabase(kind, kModeImport);
  if (!db) return RoadOutcome::NotConnected;

  frontEnd.lock();
  Unlock unlock{frontEnd};
  Detail detail = safetyRecordDetail(record);
  // Put in front, so the copy's path heads the detail.
  detail.insert(detail.begin(), "安全副本: " + shownPath(copyPath));
  if (!dialogs.askYesNo(messages::restoreQuestion(record), messages::kConfirmCaption, MessageIcon::Warning, detail))
    return RoadOutcome::Declined;
  RunResult result;
  const bool carried = frontEnd.carryOut([&] {
    result = run.RunRestore(kind, copyPath, db.corpCode, db.schemaGeneration);
    return result.succeeded();
  });
  frontEnd.ended(result);
  if (carried) return RoadOutcome::Restored;
  return result.outcome == RunOutcome::Cancelled ? RoadOutcome::RestoreCancelled : RoadOutcome::RestoreFailed;
}

}  // namespace halvoris
