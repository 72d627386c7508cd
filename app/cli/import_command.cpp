#include "app/cli/import_command.h"

#include <unistd.h>

#include "app/cli/session.h"
#include "common/app_dir.h"

namespace halvoris {

int runImportCommand(const CliOptions& o) {
  return runInSession(o, o.yes, [&](Session& s, Dialogs& dialogs) {
    ConnectionCheck check(*s.dm, *s.form.IBQTest, s.path, dialogs);
    std::optional<tablefile::TableFile> CDS_Dat;
    StderrProgress progress(::isatty(STDERR_FILENO));
    ImportRun run{{s.dm->IBDatabase, *s.form.IBQTest, *s.form.IBQDB, CDS_Dat},
                  s.dm->IBTransaction,
                  dialogs,
                  progress,
                  executableDir(),
                  {},
                  {}};
    prepareRun(s, run);
    NoFrontEnd frontEnd;
    const RoadOutcome outcome = runImportRoad(*s.kind, *o.report, check, run, dialogs, frontEnd, o.dryRun);
    if (outcome == RoadOutcome::Previewed) return kExitOk;
    return runExitCode(outcome == RoadOutcome::Imported, run);
  });
}

}  // namespace halvoris
