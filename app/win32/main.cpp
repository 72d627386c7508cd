// halvoris.exe: the window on Windows. One copy per logon; the command line takes the same guard.

// clang-format off
#include <windows.h>  // before the other system headers, which need its types
#include <commctrl.h>
// clang-format on

#include <shellapi.h>

#include <string>

#include "app/form/app_texts.h"
#include "app/form/window_startup.h"
#include "app/win32/main_window.h"
#include "app/win32/win32_dialogs.h"
#include "common/text_win32.h"

namespace {

using namespace halvoris;

class Win32Toolkit : public WindowToolkit {
 public:
  explicit Win32Toolkit(int showCommand) : showCommand_(showCommand) {}

  void showAlreadyRunning(std::string_view text, std::string_view caption) override {
    win32::Win32Dialogs().showMessage(text, caption, MessageIcon::Warning);
  }
  void initialise() override {
    INITCOMMONCONTROLSEX cc{sizeof cc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&cc);
  }
  // The taskbar shows the main window's caption, which is the title.
  void setTitle(std::string_view) override {}
  int run(TDMData& DMData) override {
    win32::TFrmMain FrmMain(DMData, dialogs_);
    dialogs_.setOwner(FrmMain.handle());
    FrmMain.show(showCommand_);
    const int code = win32::runMessageLoop(FrmMain);
    dialogs_.setOwner(nullptr);
    return code;
  }
  void startupFailed(std::string_view message) override {
    MessageBoxW(nullptr, wideFromUtf8(message).c_str(), L"Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }

 private:
  int showCommand_;
  win32::Win32Dialogs dialogs_;
};

// A window program has no console of its own: the answer goes where standard output points (a
// pipe or a file, UTF-8), else to the console it was started from.
void printAnswer(std::string_view utf8) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if ((!out || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (!out || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = wideFromUtf8(utf8);
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  // Answered before the guard and the window: they need neither a screen nor a free logon.
  int argc = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    for (int i = 1; i < argc; ++i) {
      const std::wstring arg = argv[i];
      if (arg == L"--version") {
        printAnswer("halvoris " HALVORIS_VERSION "\n");
        return 0;
      }
      if (arg == L"--help" || arg == L"-h") {
        printAnswer(kWindowHelp);
        return 0;
      }
    }
    LocalFree(argv);
  }
  // Nothing may end the program by an exception: it says what went wrong and fails.
  try {
    Win32Toolkit toolkit(showCommand);
    return runWindowProgram(toolkit);
  } catch (const std::exception& e) {
    printAnswer(std::string("halvoris: ") + e.what() + "\n");
  } catch (...) {
    printAnswer("halvoris: unknown error\n");
  }
  return 1;
}
