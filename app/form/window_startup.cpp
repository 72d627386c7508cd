/*
 * Takes the named guard first, then has the toolkit initialise, creates the data module and hands
 * it to the toolkit's loop. Both catch branches turn an error into exit code 1.
 */
#include "app/form/window_startup.h"

#include <memory>

#include "app/form/app_texts.h"
#include "common/formats.h"
#include "common/named_mutex.h"

namespace halvoris {

int runWindowProgram(WindowToolkit& toolkit) {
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
  // Declared outside the try, so the connection outlives the guard's release on every path.
  std::unique_ptr<TDMData> DMData;
  int exitCode = 0;
  try {
    toolkit.initialise();
    toolkit.setTitle(kAppTitle);
    ApplyLocaleFormats();
    DMData = std::make_unique<TDMData>();
    exitCode = toolkit.run(*DMData);
  } catch (const std::exception& e) {
    // Given up before the toolkit reports the error, so the name is not held meanwhile.
    giveUp();
    toolkit.startupFailed(e.what());
    return 1;
  } catch (...) {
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
