#pragma once
// What an import and a restore share: both replace the rows of the kind's tables in the
// connected database's transaction. Each unpacks its archive, saves the rows it replaces as a
// safety copy, empties the kind's tables, writes its own rows, and commits, or rolls back on any
// failure; one message box tells the outcome and the run log keeps a record of it.

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/stop_switch.h"
#include "import/run_failure.h"
#include "import/run_log.h"
#include "import/run_session.h"
#include "import/safety_copy.h"
#include "import/table_copy.h"

namespace halvoris {

// The progress bar as the run drives it.
class ImportProgress {
 public:
  virtual ~ImportProgress() = default;
  virtual void setMax(int max) = 0;
  virtual void setPosition(int position) = 0;
  virtual int position() const = 0;
  // Before each catalogue entry is copied (for a progress line; the bar ignores it).
  virtual void copying(int /*entry*/, int /*entries*/, std::string_view /*tableName*/) {}
};

// How the last run ended.
enum class RunOutcome {
  Succeeded,  // committed (also when the commit reported an error but the look found it complete)
  Failed,
  Cancelled,  // a request to stop was carried out: rolled back, nothing changed
};

// What a fresh look at the kind's tables found after a commit or a rollback that went wrong.
enum class FoundState {
  AsBefore,  // the rows of the safety copy: nothing changed
  Complete,  // the rows the run wrote: the run's work is in
  Neither,   // some tables match neither: the safety copy puts them back
  Unknown,   // the database could not be read again
};

// What a run ended with, handed back by the run.
struct RunResult {
  RunOutcome outcome = RunOutcome::Failed;
  // Which failure of the closed list ended a failed run; none after a success or a cancel.
  std::optional<RunFailure> failure = {};
  // For tests and diagnostics: the reason behind the failure, in English.
  std::string reason = {};
  // The lines of cause shown beside the failure's message; after a success, the lines that
  // name the safety copy.
  Detail detail = {};
  // The copy of the rows that the run replaced, once written; after a failure, only while kept.
  std::optional<SafetyCopy> safetyCopy = {};
  // When cancelled, why.
  std::optional<StopCause> stoppedBy = {};
  // Set when the run had to look at the database anew (a failed commit or rollback, a lost
  // attachment); with Neither, the tables that differ. safetyCopy then names the copy to restore.
  std::optional<FoundState> found = {};
  std::vector<std::string> differingTables = {};
  // Each table copied, in catalogue order, with its counts.
  std::vector<TableRecord> tables = {};

  bool succeeded() const { return outcome == RunOutcome::Succeeded; }
  explicit operator bool() const { return succeeded(); }
};

class ReplacingRun {
 public:
  ReplacingRun(CopyComponents components, db::Transaction& transaction, Dialogs& dialogs, ImportProgress& progress,
               std::string appDir, std::function<void()> letMessagesThrough = {}, std::string logPath = {})
      : components(components),
        transaction(transaction),
        dialogs(dialogs),
        progress(progress),
        appDir(std::move(appDir)),
        letMessagesThrough(std::move(letMessagesThrough)),
        logPath(std::move(logPath)) {}
  // A run over the session's connection, transaction, statements and table file.
  ReplacingRun(RunSession& session, Dialogs& dialogs, ImportProgress& progress, std::string appDir,
               std::function<void()> letMessagesThrough = {}, std::string logPath = {})
      : ReplacingRun(session.components(), session.transaction(), dialogs, progress, std::move(appDir),
                     std::move(letMessagesThrough), std::move(logPath)) {}

  CopyComponents components;
  db::Transaction& transaction;
  Dialogs& dialogs;
  ImportProgress& progress;
  std::string appDir;                        // ends in the platform's separator
  std::function<void()> letMessagesThrough;  // while the archive is unpacked

  // Where the run log goes; empty: the user's state folder (defaultRunLogPath).
  std::string logPath;

  // Where the safety copies go; empty: the user's state folder (defaultSafetyFolder).
  std::string safetyFolder = {};

  // Where a front end asks the run to stop from another thread; none: the run cannot be stopped.
  StopSwitch* stopSwitch = nullptr;
  // The front end's words for putting the database back from a safety copy (the command line's
  // restore command), added to the detail where the run cannot say that nothing changed.
  std::function<std::string(const std::string& copyPath)> restoreAdvice = {};

 protected:
  // The words that tell one run from the other.
  struct Wording {
    std::string_view succeeded, failed;  // the outcome's message
    std::string_view rolledBack;         // the line after a rollback
    std::string_view notRolledBack;      // the line before the reason a rollback failed
    std::string_view logNote;            // the run log's first line of detail; empty: none
    std::string_view cancelled;          // the outcome's message of a run stopped on request
    std::string_view before;             // "导入前": the state the database is back in
    std::string_view run;                // "导入" or "恢复"
  };

  // Runs `steps` (the run's own work, up to the commit) inside the frame both runs share: the
  // run-log record of `sourcePath`, the commit, the work folder cleared, the outcome's message,
  // and a rollback on any failure. `succeeded` gives the detail shown after the commit.
  RunResult perform(Kind kind, const std::string& sourcePath, const Wording& wording,
                    const std::function<void()>& steps, const std::function<Detail()>& succeeded);

  // After a run that did not commit: its safety copy is removed where the database is known to be as
  // before, and kept (the detail names it) where that is not known.
  // `asBeforeUnchecked`: as before for sure (the engine discarded the work), but not seen so.
  void settleUncommittedCopy(bool databaseAsBefore, bool asBeforeUnchecked = false);

  // Unpacks the archive into the work folder (work()); fails with RunFailure::Zip.
  void unpack(const std::string& path);
  // Saves, in the run's transaction, what the purge deletes (failing with RunFailure::SafetyCopy;
  // `folderHint`: the detail names the folder to check), then empties the kind's tables (failing
  // with RunFailure::Del).
  void saveAndPurge(Kind kind, int schemaGeneration, const std::string& corpCode, bool folderHint);

  // A moment the tests may stop at (HALVORIS_TEST_PAUSE_AT); then a request to stop is seen.
  void pausePoint(std::string_view name);

  const std::string& work() const { return work_; }
  // What the run in progress has found so far; handed back at its end.
  RunResult& result() { return result_; }
  RunRecord& record() { return record_; }
  // What the run is doing, for the detail of a failure that nobody expected.
  std::string step;

 private:
  std::string work_;  // the unpacked archive's folder, ending in the separator; empty before
  RunResult result_;
  RunRecord record_;
  std::future<std::string> copyFingerprint_;
  // The kind's tables in brief as the run found them (read for the safety copy).
  TableDigests before_;
  bool purgeStarted_ = false;

  // Attaches anew to `path` and sets `found` (and differingTables) from what the tables hold.
  // `discarded`: the attachment went before the commit, so the engine has discarded the work.
  void lookAgain(const std::string& path, Detail& said, const Wording& wording, bool discarded);
};

}  // namespace halvoris
