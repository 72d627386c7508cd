#include "app/cli/session.h"

#include <iostream>

#include "app/form/app_texts.h"
#include "common/formats.h"
#include "common/settings.h"

namespace halvoris {

void startSession(const CliOptions& o, Dialogs& dialogs, Session& s) {
  s.guard.emplace(kProgramMutexName);
  if (s.guard->alreadyExisted()) {
    dialogs.showMessage(kAlreadyRunning, kDuplicateRunCaption, MessageIcon::Warning);
    s.exitCode = kExitFailed;
    return;
  }
  ApplyLocaleFormats();
  try {
    s.dm = std::make_unique<TDMData>();
  } catch (const std::exception& e) {
    std::cout << "Application Error: " << e.what() << std::endl;
    s.exitCode = kExitFailed;
    return;
  }
  s.dm->BindDataComponents(s.form);
  s.kind = o.kind ? o.kind : detectInstalledEdition();
  if (!s.kind) {
    dialogs.showMessage(kChooseKind, messages::kInfo, MessageIcon::Warning);
    s.exitCode = kExitFailed;
    return;
  }
  s.path.setText(o.db ? *o.db : ReadSystemSetting("DBLocPath", SystemKeys(*s.kind)));
}

void StderrProgress::copying(int entry, int entries, std::string_view table) {
  if (show_) std::cerr << "[" << entry << "/" << entries << "] " << table << std::endl;
}

int guarded(Dialogs& dialogs, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    // What the window's general error handling would show.
    dialogs.showMessage(errorBoxText(e.what()), kAppTitle, MessageIcon::Error);
    return kExitFailed;
  }
}

}  // namespace halvoris
