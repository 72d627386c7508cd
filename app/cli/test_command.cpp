#include "app/cli/test_command.h"

#include <unistd.h>

#include <iostream>

#include "app/cli/console_dialogs.h"
#include "app/cli/session.h"

namespace halvoris {

int runTestCommand(const CliOptions& o) {
  ConsoleDialogs dialogs(std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO), false);
  Session s;
  return guarded(dialogs, [&] {
    startSession(o, dialogs, s);
    if (s.exitCode >= 0) return s.exitCode;
    ConnectionCheck check(*s.dm, *s.form.IBQTest, s.path, dialogs);
    if (!check.CheckDbPathLength()) return kExitFailed;
    return check.ConnectDatabase(*s.kind, kModeTest) ? kExitOk : kExitFailed;
  });
}

}  // namespace halvoris
