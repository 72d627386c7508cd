#include "app/cli/import_command.h"

#include "app/cli/session.h"
#include "common/shown_path.h"

namespace halvoris {

int runImportCommand(const CliOptions& o) {
  return runInSession(o, o.yes, [&](Session& s, Dialogs& dialogs) {
    // A safety copy is put back by restore: imported as a report, the tables it holds that an
    // import leaves empty would lose their rows.
    if (readSafetyRecord(*o.report)) {
      dialogs.showMessage(messages::kSafetyCopyNotImported, messages::kInfo, MessageIcon::Warning,
                          {"安全副本: " + shownPath(*o.report),
                           "要恢复其中的数据，请运行: " + restoreCommandLine(*s.kind, o.db, *o.report)});
      return kExitFailed;
    }
    CommandRun<ImportRun> c(s, dialogs);
    const RoadOutcome outcome = runImportRoad(*s.kind, *o.report, c.check, c.run, dialogs, c.frontEnd, o.dryRun);
    if (outcome == RoadOutcome::Previewed) return kExitOk;
    return c.exitCode(outcome == RoadOutcome::Imported);
  });
}

}  // namespace halvoris
