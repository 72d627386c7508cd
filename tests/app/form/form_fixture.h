#pragma once
// The form's handlers over a window that records what they do to it, a registry file of the
// test's own and recorded boxes: no window toolkit.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/form/form_handlers.h"
#include "tests/app/form/window_fixture_base.h"

namespace halvoris::test {

// The window as the handlers leave it; user actions come through the helpers of FormTest.
class RecordingWindow : public FormWindow {
 public:
  void setCaption(std::string_view text) override { caption = text; }
  int itemIndex() const override { return item; }
  void setItemIndex(int index) override { item = index; }
  std::string text(FileEdit edit) const override { return texts[index(edit)]; }
  void setText(FileEdit edit, const std::string& text) override { texts[index(edit)] = text; }
  void setFocus(FileEdit edit) override { focus = edit; }
  void setEnabled(FormControl control, bool on) override { enabled[static_cast<int>(control)] = on; }
  void setProgressVisible(bool visible) override { progressVisible = visible; }
  void resetProgress() override { progressPosition_ = 0; }
  void setProgressMax(int max) override { progressMax = max; }
  void setProgressPosition(int position) override {
    progressPosition_ = position;
    positions.push_back(position);
    if (std::this_thread::get_id() != thread) offThread = true;
    if (onProgress) onProgress(position);
  }
  int progressPosition() const override { return progressPosition_; }
  void resetInputMethods() override { inputMethodsReset = true; }
  void requestClose() override {
    ++closeRequests;
    if (handlers && handlers->closeQuery()) closed = true;
  }
  void wake() override {
    {
      std::lock_guard lock(wake_.mutex);
      wake_.woken = true;
    }
    wake_.signal.notify_all();
  }
  // The window's loop while a run goes: what the run hands over, and what the user does then.
  void processMessagesUntil(const std::function<bool()>& done) override {
    if (std::this_thread::get_id() != thread) offThread = true;
    while (!done()) {
      {
        std::unique_lock lock(wake_.mutex);
        wake_.signal.wait_for(lock, std::chrono::milliseconds(50), [this] { return wake_.woken; });
        wake_.woken = false;
      }
      if (handlers) handlers->runPosted();
      if (whileRunning) whileRunning();
    }
  }
  std::string chooseFile(const FileDialogRequest& request) override {
    requests.push_back(request);
    return chosen;
  }

  bool isEnabled(FormControl control) const { return enabled[static_cast<int>(control)]; }
  std::string& textOf(FileEdit edit) { return texts[index(edit)]; }

  FormHandlers* handlers = nullptr;
  std::string caption;
  int item = 0;  // the designed selection: the first item
  std::optional<FileEdit> focus = FileEdit::DBFilename;
  bool enabled[6] = {true, true, true, true, true, true};
  bool progressVisible = false;
  int progressMax = 100;
  bool inputMethodsReset = false;
  int closeRequests = 0;
  bool closed = false;
  std::function<void()> whileRunning;   // runs in the window's loop while a run goes
  std::function<void(int)> onProgress;  // runs as the bar moves
  std::vector<int> positions;           // every position the bar was set to
  bool offThread = false;               // the window was touched from another thread
  std::thread::id thread = std::this_thread::get_id();
  std::string chosen;  // the file-open dialog's answer
  std::vector<FileDialogRequest> requests;

 private:
  static int index(FileEdit edit) { return edit == FileEdit::DBFilename ? 0 : 1; }
  std::string texts[2];
  int progressPosition_ = 1;
  // A wake-up of the window's loop; a window made afresh starts with one of its own.
  struct WakeSignal {
    std::mutex mutex;
    std::condition_variable signal;
    bool woken = false;
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) {}
    WakeSignal& operator=(const WakeSignal&) { return *this; }
  } wake_;
};

// What the user can do: a control out of use takes no click.
inline void userClickItem(RecordingWindow& window, FormHandlers& f, int index) {
  if (!window.isEnabled(FormControl::Panel3) || index == window.item) return;
  window.item = index;
  f.RdGp_CorpTypeClick();
}
inline void userClick(RecordingWindow& window, FormHandlers& f, FormControl button) {
  if (!window.isEnabled(button)) return;
  switch (button) {
    case FormControl::btnTestConnect:
      return f.btnTestConnectClick();
    case FormControl::btnOK:
      return f.btnOKClick();
    case FormControl::btnCancel:
      return f.btnCancelClick();
    default:
      FAIL() << "not a button";
  }
}
inline void userBrowse(RecordingWindow& window, FormHandlers& f, FileEdit edit) {
  const FormControl panel = edit == FileEdit::DBFilename ? FormControl::Panel1 : FormControl::Panel2;
  if (window.isEnabled(panel)) f.browseClicked(edit);
}

// Idle: every input enabled, the bar hidden, the default cursor.
inline void expectFormIdle(const RecordingWindow& window, const FormHandlers& f,
                           const testkit::RecordingDialogs& dialogs) {
  EXPECT_FALSE(f.busy());
  for (int c = 0; c < 6; ++c) EXPECT_TRUE(window.enabled[c]) << "control " << c;
  EXPECT_FALSE(window.progressVisible);
  EXPECT_EQ(dialogs.cursor, ScreenCursor::Default);
}
// Busy: the panels, btnTestConnect and btnOK out of use, btnCancel in use, the bar shown
// empty, the hourglass.
inline bool formLocked(const RecordingWindow& window, const FormHandlers& f, const testkit::RecordingDialogs& dialogs) {
  using C = FormControl;
  return f.busy() && !window.isEnabled(C::Panel1) && !window.isEnabled(C::Panel2) && !window.isEnabled(C::Panel3) &&
         !window.isEnabled(C::btnTestConnect) && !window.isEnabled(C::btnOK) && window.isEnabled(C::btnCancel) &&
         window.progressVisible && window.progressPosition() < 1 && dialogs.cursor == ScreenCursor::HourGlass;
}

class FormTest : public WindowFixtureBase {
 protected:
  // FormCreate runs here: set the registry up first.
  void open() {
    dm.emplace();
    f = std::make_unique<FormHandlers>(window, *dm, dialogs);
    window.handlers = f.get();
    f->FormCreate();
  }
  void reopen() {
    f.reset();
    dm.reset();
    window = RecordingWindow();
    open();
  }
  void TearDown() override {
    f.reset();
    dm.reset();
  }

  void clickItem(int index) { userClickItem(window, *f, index); }
  void click(FormControl button) { userClick(window, *f, button); }
  void browse(FileEdit edit) { userBrowse(window, *f, edit); }
  void expectIdle() const { expectFormIdle(window, *f, dialogs); }
  bool locked() const { return formLocked(window, *f, dialogs); }

  RecordingWindow window;
  std::unique_ptr<FormHandlers> f;
};

}  // namespace halvoris::test
