#pragma once
// The window program's start-up, once for every window toolkit: one copy per logon (the
// program's named mutex), the title, the date and time formats, the data module before the
// main window, the message loop, and the guard given up on every way out.

#include <string_view>

#include "common/dialogs.h"
#include "data/unit_data.h"

namespace halvoris {

// What the start-up needs of a window toolkit.
class WindowToolkit {
 public:
  virtual ~WindowToolkit() = default;
  // Another copy runs: the box of that message, shown without the application object and
  // without any window of the program.
  virtual void showAlreadyRunning(std::string_view text, std::string_view caption) = 0;
  // The application object: initialised, then titled.
  virtual void initialise() = 0;
  virtual void setTitle(std::string_view title) = 0;
  // Creates the main window over the data module, shows it and runs the message loop until it
  // closes; the loop's exit code.
  virtual int run(TDMData& DMData) = 0;
  // An error escaped start-up (the guard is given up already): the runtime's error box.
  virtual void startupFailed(std::string_view message) = 0;
};

// The process's exit code: 0 on both regular ways out (another copy runs, the window closed), 1
// when an error escapes start-up.
int runWindowProgram(WindowToolkit& toolkit);

}  // namespace halvoris
