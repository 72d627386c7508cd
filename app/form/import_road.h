#pragma once
// The road of an import as the import button walks it: the edition must not run, the database
// must pass the connection check, the report's name must fit the kind, and the user must agree.
// The window and the command line walk the same road.

#include <functional>
#include <string>
#include <string_view>

#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/connection_check.h"
#include "import/import_run.h"
#include "import/restore_run.h"
#include "import/safety_copy.h"

namespace halvoris {

// What the road needs of its front end.
class ImportRoadFrontEnd {
 public:
  virtual ~ImportRoadFrontEnd() = default;
  virtual void focusReport() = 0;
  // Busy: hourglass, the progress bar shown empty, the inputs locked. Idle: the reverse.
  virtual void lock() = 0;
  virtual void unlock() = 0;
  // Carries the run out and gives its result; the window runs it off its own thread.
  virtual bool carryOut(const std::function<bool()>& run) { return run(); }
  // What the run handed back, once it has ended (a signal's exit code, the window closing).
  virtual void ended(const RunResult& /*result*/) {}
};

// Step 1: true (after its message) when the kind's edition runs.
bool editionRunning(Kind kind, Dialogs& dialogs);

// The report's file name fits the kind: the first character of the part after the last '\' or
// ':' (and, off Windows, '/'), upper-cased, is the kind's letter, or "A" for kind 1.
bool reportNameFits(Kind kind, std::string_view fileName);
// The detail of a name that does not fit: the name and the rule it failed.
Detail reportNameDetail(Kind kind, std::string_view fileName);

enum class RoadOutcome {
  EditionRunning,
  NotConnected,
  WrongReport,
  Declined,
  Refused,  // the report fails a check of the import's that changes nothing: refused before the question
  ImportFailed,
  ImportCancelled,  // stopped on request (the run's result says why), rolled back
  Imported,
  Previewed,       // a dry run whose import would go ahead
  PreviewRefused,  // a dry run whose import would be refused
  RestoreFailed,
  RestoreCancelled,
  Restored,
};

namespace messages {
std::string editionRunning(Kind kind);
std::string wrongReport(Kind kind);
inline constexpr std::string_view kConfirmCaption = "警告";
inline constexpr std::string_view kConfirm =
    "注意：导入上报数据必须在系统数据库为空时进行。\r\n数据库中有数据时会删除已有数据。是否导入？";
inline constexpr std::string_view kDryRun = "试运行：导入将删除和写入详细信息中所列的数据。数据库未被改动。";
inline constexpr std::string_view kNotASafetyCopy = "所选择的文件不是本程序保存的安全副本，请重新选择。";
inline constexpr std::string_view kSafetyCopyNotImported =
    "所选择的文件是本程序保存的安全副本，不是上报文件，不能导入；要恢复其中的数据，请用恢复命令（restore）。";
inline constexpr std::string_view kSafetyCopyMissing = "所选择的安全副本文件不存在，请重新选择。";
// The restore's question: the copy's time and rows.
std::string restoreQuestion(const SafetyRecord& record);
}  // namespace messages

// The import button's road. Before the question, the preview (what the import deletes and what
// the report holds) is read and shown as the question's detail; a report that the import's checks
// would refuse is refused then, with the run's message and no question (Refused). `dryRun`: the
// road stops before the question, shows the preview as a message and changes nothing (Previewed
// or PreviewRefused).
RoadOutcome runImportRoad(Kind kind, const std::string& reportFileName, ConnectionCheck& check, ImportRun& run,
                          Dialogs& dialogs, ImportRoadFrontEnd& frontEnd, bool dryRun = false);

// The road of a safety copy chosen as the report (recognised by its record): the same checks as
// an import's, then the question whether to put the database back as it was at the copy's time,
// then the restore run.
RoadOutcome runRestoreRoad(Kind kind, const std::string& copyPath, const SafetyRecord& record, ConnectionCheck& check,
                           RestoreRun& run, Dialogs& dialogs, ImportRoadFrontEnd& frontEnd);

}  // namespace halvoris
