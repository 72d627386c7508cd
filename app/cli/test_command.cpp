#include "app/cli/test_command.h"

#include "app/cli/session.h"

namespace halvoris {

int runTestCommand(const CliOptions& o) {
  return runInSession(o, false, [&](Session& s, Dialogs& dialogs) {
    ConnectionCheck check(*s.dm, s.engine->IBQTest(), s.path, dialogs);
    if (!check.CheckDbPathLength()) return kExitFailed;
    return check.ConnectDatabase(*s.kind, kModeTest) ? kExitOk : kExitFailed;
  });
}

}  // namespace halvoris
