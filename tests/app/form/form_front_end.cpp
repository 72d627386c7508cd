// The shared window tests over the toolkit-free form: the handlers over the recording window.

#include "tests/app/form/form_fixture.h"
#include "tests/app/form/front_end.h"

namespace halvoris::test {
namespace {

class RecordingFrontEnd : public FrontEnd {
 public:
  RecordingFrontEnd(TDMData& dm, testkit::RecordingDialogs& dialogs) : f_(window_, dm, dialogs), dialogs_(dialogs) {
    window_.handlers = &f_;
    f_.FormCreate();
  }

  FormHandlers& handlers() override { return f_; }
  void clickItem(int index) override { userClickItem(window_, f_, index); }
  void click(FormControl button) override { userClick(window_, f_, button); }
  void setText(FileEdit edit, const std::string& text) override { window_.textOf(edit) = text; }
  void requestClose() override { window_.requestClose(); }
  // The recording window has no keys: Esc is the cancel button's.
  void pressEscape() override { click(FormControl::btnCancel); }
  std::optional<FileEdit> focus() const override { return window_.focus; }
  void clearFocus() override { window_.focus.reset(); }
  bool shown() const override { return !window_.closed; }
  int progressMax() const override { return window_.progressMax; }
  int progressPosition() const override { return window_.progressPosition(); }
  void onProgress(std::function<void(int)> action) override {
    window_.onProgress = [this, action = std::move(action)](int position) {
      // The bar moves on the window's thread only.
      EXPECT_EQ(std::this_thread::get_id(), window_.thread);
      action(position);
    };
  }
  bool locked() const override { return formLocked(window_, f_, dialogs_); }
  void expectIdle() const override { expectFormIdle(window_, f_, dialogs_); }

 private:
  RecordingWindow window_;
  FormHandlers f_;
  testkit::RecordingDialogs& dialogs_;
};

}  // namespace

std::unique_ptr<FrontEnd> openFrontEnd(TDMData& dm, testkit::RecordingDialogs& dialogs) {
  return std::make_unique<RecordingFrontEnd>(dm, dialogs);
}

}  // namespace halvoris::test
