#include "app/form/window_startup.h"

#include <memory>
#include <optional>

#include "app/form/app_texts.h"
#include "app/form/stop_signals.h"
#include "common/formats.h"
#include "common/named_mutex.h"

namespace halvoris {

int runWindowProgram(WindowToolkit& toolkit) {
  // While no main window's handlers watch them (before the window, in its boxes of start-up, as
  // the data module closes), the signals that end the process end it. One watcher at a time: the
  // handlers watch them while the window runs.
  StopSwitch idle;
  std::optional<StopSignals> signals;
  signals.emplace(idle);
  NamedMutex guard(kProgramMutexName);
  auto giveUp = [&] {
    guard.release();
    guard.close();
  };
  if (guard.alreadyExisted()) {
    toolkit.showAlreadyRunning(kAlreadyRunning, kDuplicateRunCaption);
    giveUp();
    return 0;
  }
  std::unique_ptr<TDMData> DMData;
  int exitCode = 0;
  try {
    toolkit.initialise();
    toolkit.setTitle(kAppTitle);
    ApplyLocaleFormats();
    DMData = std::make_unique<TDMData>();
    signals.reset();
    exitCode = toolkit.run(*DMData);
    signals.emplace(idle);
  } catch (const std::exception& e) {
    if (!signals) signals.emplace(idle);
    giveUp();
    toolkit.startupFailed(e.what());
    return 1;
  } catch (...) {
    if (!signals) signals.emplace(idle);
    giveUp();
    toolkit.startupFailed("Unknown error");
    return 1;
  }
  giveUp();
  // The data module goes last: it commits a still-active transaction and closes the connection.
  DMData.reset();
  return exitCode;
}

}  // namespace halvoris
