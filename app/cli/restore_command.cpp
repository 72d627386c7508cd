#include "app/cli/restore_command.h"

#include <unistd.h>

#include "app/cli/session.h"
#include "common/app_dir.h"
#include "common/shown_path.h"
#include "data/engine_detail.h"

namespace halvoris {

int runRestoreCommand(const CliOptions& o) {
  return runInSession(o, o.yes, [&](Session& s, Dialogs& dialogs) {
    // Recognised by its record entry, never by its name.
    const std::optional<SafetyRecord> record = readSafetyRecord(*o.from);
    if (!record) {
      dialogs.showMessage(
          messages::kNotASafetyCopy, messages::kInfo, MessageIcon::Warning,
          {"文件: " + shownPath(*o.from),
           "原因: 其中没有安全副本的记录（" + std::string(kSafetyRecordEntry) + "），或者文件读不出。"});
      return kExitFailed;
    }
    ConnectionCheck check(*s.dm, *s.form.IBQTest, s.path, dialogs);
    std::optional<tablefile::TableFile> CDS_Dat;
    StderrProgress progress(::isatty(STDERR_FILENO));
    RestoreRun run{{s.dm->IBDatabase, *s.form.IBQTest, *s.form.IBQDB, CDS_Dat},
                   s.dm->IBTransaction,
                   dialogs,
                   progress,
                   executableDir(),
                   {}};
    prepareRun(s, run);
    NoFrontEnd frontEnd;
    const RoadOutcome outcome = runRestoreRoad(*s.kind, *o.from, *record, check, run, dialogs, frontEnd);
    return runExitCode(outcome == RoadOutcome::Restored, run);
  });
}

}  // namespace halvoris
