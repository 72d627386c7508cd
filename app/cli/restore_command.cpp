#include "app/cli/restore_command.h"

#include <unistd.h>

#include <iostream>

#include "app/cli/console_dialogs.h"
#include "app/cli/session.h"
#include "common/app_dir.h"
#include "data/failure_detail.h"

namespace halvoris {

int runRestoreCommand(const CliOptions& o) {
  ConsoleDialogs dialogs(std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO), o.yes);
  Session s;
  return guarded(dialogs, [&] {
    startSession(o, dialogs, s);
    if (s.exitCode >= 0) return s.exitCode;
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
    NoFrontEnd frontEnd;
    const RoadOutcome outcome = runRestoreRoad(*s.kind, *o.from, *record, check, run, dialogs, frontEnd);
    return outcome == RoadOutcome::Restored ? kExitOk : kExitFailed;
  });
}

}  // namespace halvoris
