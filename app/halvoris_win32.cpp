// halvoris.exe: the window on Windows. One copy per logon; the command line takes the same guard.

// clang-format off
#include <windows.h>  // before the other system headers, which need its types
#include <commctrl.h>
// clang-format on

#include "app/dialogs_win32.h"
#include "app/main_win32.h"
#include "app/text_win32.h"
#include "app/window_startup.h"

namespace {

using namespace halvoris;

class Win32Toolkit : public WindowToolkit {
 public:
  explicit Win32Toolkit(int showCommand) : showCommand_(showCommand) {}

  void showAlreadyRunning(std::string_view text, std::string_view caption) override {
    Win32Dialogs().showMessage(text, caption, MessageIcon::Warning);
  }
  void initialise() override {
    INITCOMMONCONTROLSEX cc{sizeof cc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&cc);
  }
  // The taskbar shows the main window's caption, which is the title.
  void setTitle(std::string_view) override {}
  int run(TDMData& DMData) override {
    TFrmMain FrmMain(DMData, dialogs_);
    dialogs_.setOwner(FrmMain.handle());
    FrmMain.show(showCommand_);
    const int code = runMessageLoop(FrmMain);
    dialogs_.setOwner(nullptr);
    return code;
  }
  void startupFailed(std::string_view message) override {
    MessageBoxW(nullptr, wideFromUtf8(message).c_str(), L"Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }

 private:
  int showCommand_;
  Win32Dialogs dialogs_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  Win32Toolkit toolkit(showCommand);
  return runWindowProgram(toolkit);
}
