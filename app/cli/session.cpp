#include "app/cli/session.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "app/cli/cli_places.h"
#include "app/cli/console_dialogs.h"
#include "app/form/app_texts.h"
#include "app/form/stop_signals.h"
#include "common/engine_deadline.h"
#include "common/formats.h"
#include "common/settings.h"
#include "common/shown_path.h"

namespace halvoris {

namespace {

// False on a refusal, which it has shown.
bool start(const CliOptions& o, Dialogs& dialogs, Session& s) {
  s.guard.emplace(kProgramMutexName);
  if (s.guard->alreadyExisted()) {
    dialogs.showMessage(kAlreadyRunning, kDuplicateRunCaption, MessageIcon::Warning);
    return false;
  }
  ApplyLocaleFormats();
  try {
    s.dm = std::make_unique<TDMData>();
  } catch (const std::exception& e) {
    std::cout << "Application Error: " << e.what() << std::endl;
    return false;
  }
  s.engine.emplace(*s.dm);
  s.kind = o.kind ? o.kind : detectInstalledEdition();
  if (!s.kind) {
    dialogs.showMessage(kChooseKind, messages::kInfo, MessageIcon::Warning);
    return false;
  }
  s.path.setText(o.db ? *o.db : ReadSystemSetting("DBLocPath", SystemKeys(*s.kind)));
  return true;
}

}  // namespace

StderrProgress::StderrProgress() : show_(::isatty(STDERR_FILENO)) {}

void StderrProgress::copying(int entry, int entries, std::string_view table) {
  if (show_) std::cerr << "[" << entry << "/" << entries << "] " << table << std::endl;
}

std::string restoreCommandLine(Kind kind, const std::optional<std::string>& dbPath, const std::string& copyPath) {
  std::string line = "halvoris-cli restore --kind " + std::to_string(kind.number());
  if (dbPath) line += " --db " + shellWord(shownPath(*dbPath));
  return line + " --from " + shellWord(shownPath(copyPath));
}

void prepareRun(Session& s, ReplacingRun& run) {
  run.stopSwitch = &s.stop;
  run.restoreAdvice = [&s](const std::string& copyPath) {
    return "恢复命令: " + restoreCommandLine(*s.kind, s.path.text(), copyPath) + " --yes";
  };
}

int runExitCode(bool succeeded, const std::optional<RunResult>& ran) {
  if (succeeded) return kExitOk;
  if (ran && ran->outcome == RunOutcome::Cancelled && ran->stoppedBy) {
    const int signal = stopCauseSignal(*ran->stoppedBy);
    if (signal > 0) return 128 + signal;
  }
  return kExitFailed;
}

int runInSession(const CliOptions& o, bool answerYes, const std::function<int(Session&, Dialogs&)>& body) {
  ConsoleDialogs dialogs(std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO), answerYes);
  Session s;
  const StopSignals signals(s.stop);
  // On the way out the data module closes first (under the engine's deadline), while the signals
  // are still watched and what the overdue handler reads is still there; then the handler goes.
  struct CloseFirst {
    Session& s;
    ~CloseFirst() {
      s.engine.reset();
      s.dm.reset();
      setEngineOverdueHandler({});
    }
  } closing{s};
  // An engine call that never returns: what is known is said, and the process ends.
  setEngineOverdueHandler([&dialogs, &s](const std::string& what) {
    dialogs.showMessage(what, messages::kInfo, MessageIcon::Error,
                        {"程序在等待 " + std::to_string(engineCallLimit().count()) + " 秒后结束。",
                         "未提交的更改由数据库引擎在下次打开数据库时丢弃。"});
    std::cout.flush();
    const std::optional<StopCause> cause = s.stop.cause();
    std::_Exit(cause && stopCauseSignal(*cause) ? 128 + stopCauseSignal(*cause) : kExitFailed);
  });
  try {
    if (!start(o, dialogs, s)) return kExitFailed;
    return body(s, dialogs);
  } catch (const std::exception& e) {
    // What the window's general error handling would show.
    dialogs.showMessage(errorBoxText(e.what()), kAppTitle, MessageIcon::Error);
    return kExitFailed;
  } catch (...) {
    dialogs.showMessage(errorBoxText("unknown error"), kAppTitle, MessageIcon::Error);
    return kExitFailed;
  }
}

}  // namespace halvoris
