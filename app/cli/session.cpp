/*
 * Starts the session that the database commands run in and catches their errors. start takes the
 * guard, creates the data module, then settles kind and path; runInSession calls the command's
 * body only if all of that succeeded.
 */
#include "app/cli/session.h"

#include <unistd.h>

#include <iostream>

#include "app/cli/console_dialogs.h"
#include "app/form/app_texts.h"
#include "common/formats.h"
#include "common/settings.h"

namespace halvoris {

namespace {

// False on a refusal, which it has shown.
bool start(const CliOptions& o, Dialogs& dialogs, Session& s) {
  // Held in the Session, so the name stays taken until the command ends.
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
  s.dm->BindDataComponents(s.form);
  // An explicit --kind wins over detection. The kind must be known before the path, because the
  // setting's keys depend on it.
  s.kind = o.kind ? o.kind : detectInstalledEdition();
  if (!s.kind) {
    dialogs.showMessage(kChooseKind, messages::kInfo, MessageIcon::Warning);
    return false;
  }
  s.path.setText(o.db ? *o.db : ReadSystemSetting("DBLocPath", SystemKeys(*s.kind)));
  return true;
}

}  // namespace

void StderrProgress::copying(int entry, int entries, std::string_view table) {
  if (show_) std::cerr << "[" << entry << "/" << entries << "] " << table << std::endl;
}

int runInSession(const CliOptions& o, bool answerYes, const std::function<int(Session&, Dialogs&)>& body) {
  ConsoleDialogs dialogs(std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO), answerYes);
  // Declared outside the try, so the session still exists while an error is shown.
  Session s;
  try {
    if (!start(o, dialogs, s)) return kExitFailed;
    return body(s, dialogs);
  } catch (const std::exception& e) {
    // What the window's general error handling would show.
    dialogs.showMessage(errorBoxText(e.what()), kAppTitle, MessageIcon::Error);
    return kExitFailed;
  }
}

}  // namespace halvoris
