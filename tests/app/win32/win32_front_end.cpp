// The shared window tests over the Win32 window, driven with window messages as the user's
// clicks and keys send them.

// clang-format off
#include <windows.h>  // before the other system headers, which need its types
#include <commctrl.h>
// clang-format on

#include <gtest/gtest.h>

#include "app/win32/main_window.h"
#include "common/text_win32.h"
#include "tests/app/form/front_end.h"
#include "tests/app/win32/reachable.h"

namespace halvoris::test {
namespace {

using C = win32::TFrmMain::Control;

class Win32FrontEnd : public FrontEnd {
 public:
  Win32FrontEnd(TDMData& dm, testkit::RecordingDialogs& dialogs)
      : w_(
            dm, dialogs, [](const win32::Win32FileDialogRequest&) { return std::wstring(); }, false),
        dialogs_(dialogs) {
    w_.show();
    w_.pump();
  }
  ~Win32FrontEnd() override {
    if (IsWindow(bar())) RemoveWindowSubclass(bar(), &barMoved, 0);
  }

  FormHandlers& handlers() override { return w_.handlers(); }
  void clickItem(int index) override { clickOn(w_.item(index)); }
  void click(FormControl button) override {
    switch (button) {
      case FormControl::btnTestConnect:
        return clickOn(w_.control(C::btnTestConnect));
      case FormControl::btnOK:
        return clickOn(w_.control(C::btnOK));
      case FormControl::btnCancel:
        return clickOn(w_.control(C::btnCancel));
      default:
        FAIL() << "not a button";
    }
  }
  void setText(FileEdit edit, const std::string& text) override {
    SetWindowTextW(w_.control(edit == FileEdit::DBFilename ? C::DBFilename : C::FnE_Dat), wideFromAnsi(text).c_str());
  }
  void requestClose() override {
    SendMessageW(w_.handle(), WM_CLOSE, 0, 0);
    w_.pump();
  }
  // Through the program's message loop, where the focus is.
  void pressEscape() override {
    MSG down{GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    if (!w_.preTranslate(down)) {
      TranslateMessage(&down);
      DispatchMessageW(&down);
    }
    w_.pump();
  }
  std::optional<FileEdit> focus() const override {
    const HWND at = GetFocus();
    if (at == w_.control(C::DBFilename)) return FileEdit::DBFilename;
    if (at == w_.control(C::FnE_Dat)) return FileEdit::FnE_Dat;
    return std::nullopt;
  }
  void clearFocus() override { SetFocus(w_.handle()); }
  bool shown() const override { return IsWindow(w_.handle()) && IsWindowVisible(w_.handle()); }
  int progressMax() const override { return static_cast<int>(SendMessageW(bar(), PBM_GETRANGE, FALSE, 0)); }
  int progressPosition() const override { return static_cast<int>(SendMessageW(bar(), PBM_GETPOS, 0, 0)); }
  // The bar tells nobody when it moves: the test listens to the messages that move it.
  void onProgress(std::function<void(int)> action) override {
    action_ = std::move(action);
    SetWindowSubclass(bar(), &barMoved, 0, reinterpret_cast<DWORD_PTR>(this));
  }
  // The Win32 bar cannot go below its range: empty is at its minimum.
  bool locked() const override {
    return w_.handlers().busy() && !IsWindowEnabled(w_.control(C::Panel1)) && !IsWindowEnabled(w_.control(C::Panel2)) &&
           !IsWindowEnabled(w_.control(C::Panel3)) && !IsWindowEnabled(w_.control(C::btnTestConnect)) &&
           !IsWindowEnabled(w_.control(C::btnOK)) && reachable(w_.control(C::btnCancel)) && IsWindowVisible(bar()) &&
           progressPosition() == static_cast<int>(SendMessageW(bar(), PBM_GETRANGE, TRUE, 0)) &&
           dialogs_.cursor == ScreenCursor::HourGlass;
  }
  void expectIdle() const override {
    EXPECT_FALSE(w_.handlers().busy());
    for (C c : {C::Panel1, C::Panel2, C::Panel3, C::btnTestConnect, C::btnOK, C::btnCancel})
      EXPECT_TRUE(reachable(w_.control(c))) << "control " << c;
    EXPECT_FALSE(IsWindowVisible(bar()));
    EXPECT_EQ(dialogs_.cursor, ScreenCursor::Default);
  }

 private:
  HWND bar() const { return w_.control(C::ProgressBar); }
  // A click of the mouse, where the user could make it.
  void clickOn(HWND h) {
    if (reachable(h)) SendMessageW(h, BM_CLICK, 0, 0);
    w_.pump();
  }
  static LRESULT CALLBACK barMoved(HWND h, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    const LRESULT result = DefSubclassProc(h, message, wParam, lParam);
    if (message == PBM_SETPOS) {
      auto& f = *reinterpret_cast<Win32FrontEnd*>(self);
      if (f.action_) f.action_(f.progressPosition());
    }
    return result;
  }

  mutable win32::TFrmMain w_;  // its handlers() has no const form
  testkit::RecordingDialogs& dialogs_;
  std::function<void(int)> action_;
};

}  // namespace

std::unique_ptr<FrontEnd> openFrontEnd(TDMData& dm, testkit::RecordingDialogs& dialogs) {
  return std::make_unique<Win32FrontEnd>(dm, dialogs);
}

}  // namespace halvoris::test
