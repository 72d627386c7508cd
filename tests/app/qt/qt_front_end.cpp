// The shared window tests over the Qt window, driven with mouse clicks and keys.

#include <QApplication>
#include <QTest>

#include "tests/app/form/front_end.h"
#include "tests/app/qt/window_fixture.h"

namespace halvoris::test {
namespace {

// Runs the shared window tests on a real Qt window: each call of the FrontEnd interface becomes a
// click, a key or a widget call on the window held in w_, and each question is answered from the
// widgets' current state. The constructor waits until the window is active, so focus and keys work
// from the first call. The dialogs object is borrowed and shared with the window, so the cursor it
// records can take part in the locked and idle checks.
class QtFrontEnd : public FrontEnd {
 public:
  QtFrontEnd(TDMData& dm, testkit::RecordingDialogs& dialogs) : w_(dm, dialogs), dialogs_(dialogs) {
    w_.show();
    QApplication::setActiveWindow(&w_);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w_));
  }
  // The boxes that reached the application object belong to this test only.
  ~QtFrontEnd() override { applicationDialogs().boxes.clear(); }

  FormHandlers& handlers() override { return w_.handlers(); }
  void clickItem(int index) override { QTest::mouseClick(w_.RdGp_CorpType->item(index), Qt::LeftButton); }
  void click(FormControl button) override { QTest::mouseClick(this->button(button), Qt::LeftButton); }
  void setText(FileEdit edit, const std::string& text) override {
    (edit == FileEdit::DBFilename ? w_.DBFilename : w_.FnE_Dat)->setText(QString::fromStdString(text));
  }
  void requestClose() override { w_.close(); }
  void pressEscape() override { QTest::keyClick(w_.btnCancel, Qt::Key_Escape); }
  std::optional<FileEdit> focus() const override {
    const QWidget* at = QApplication::focusWidget();
    if (at == w_.DBFilename) return FileEdit::DBFilename;
    if (at == w_.FnE_Dat) return FileEdit::FnE_Dat;
    return std::nullopt;
  }
  void clearFocus() override {
    if (QWidget* at = QApplication::focusWidget()) at->clearFocus();
  }
  bool shown() const override { return w_.isVisible(); }
  int progressMax() const override { return w_.ProgressBar->maximum(); }
  int progressPosition() const override { return w_.ProgressBar->value(); }
  // With w_ as the context the connection ends together with the window. valueChanged comes when
  // the value really changes, so setting the same position twice runs the action once.
  void onProgress(std::function<void(int)> action) override {
    QObject::connect(w_.ProgressBar, &QProgressBar::valueChanged, &w_, std::move(action));
  }
  // QProgressBar takes a value below its minimum as reset, so this turns false as soon as the
  // first progress shows. isVisibleTo asks about the bar itself, whether or not the window is on
  // the screen.
  bool locked() const override {
    return w_.handlers().busy() && !w_.Panel1->isEnabled() && !w_.Panel2->isEnabled() && !w_.Panel3->isEnabled() &&
           !w_.btnTestConnect->isEnabled() && !w_.btnOK->isEnabled() && w_.btnCancel->isEnabled() &&
           w_.ProgressBar->isVisibleTo(&w_) && w_.ProgressBar->value() < w_.ProgressBar->minimum() &&
           dialogs_.cursor == ScreenCursor::HourGlass;
  }
  void expectIdle() const override {
    EXPECT_FALSE(w_.handlers().busy());
    for (const QWidget* c : {static_cast<const QWidget*>(w_.Panel1), static_cast<const QWidget*>(w_.Panel2),
                             static_cast<const QWidget*>(w_.Panel3), static_cast<const QWidget*>(w_.btnTestConnect),
                             static_cast<const QWidget*>(w_.btnOK), static_cast<const QWidget*>(w_.btnCancel)})
      EXPECT_TRUE(c->isEnabled()) << utf8(c->objectName());
    EXPECT_TRUE(w_.ProgressBar->isHidden());
    EXPECT_EQ(dialogs_.cursor, ScreenCursor::Default);
  }

 private:
  QWidget* button(FormControl control) {
    switch (control) {
      case FormControl::btnTestConnect:
        return w_.btnTestConnect;
      case FormControl::btnOK:
        return w_.btnOK;
      case FormControl::btnCancel:
        return w_.btnCancel;
      default:
        // The failure is recorded without ending the function, which must still return a widget
        // for the click.
        ADD_FAILURE() << "not a button";
        return w_.btnCancel;
    }
  }

  qt::TFrmMain w_;
  testkit::RecordingDialogs& dialogs_;
};

}  // namespace

std::unique_ptr<FrontEnd> openFrontEnd(TDMData& dm, testkit::RecordingDialogs& dialogs) {
  return std::make_unique<QtFrontEnd>(dm, dialogs);
}

}  // namespace halvoris::test
