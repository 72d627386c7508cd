#pragma once
// The Qt main window over a registry file of the test's own, recording every box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>

#include "app/qt/main_window.h"
#include "tests/app/form/window_fixture_base.h"

namespace halvoris::test {

// The boxes of the general error handling that reach the application object.
testkit::RecordingDialogs& applicationDialogs();

inline std::string utf8(const QString& s) { return s.toStdString(); }

class WindowTest : public WindowFixtureBase {
 protected:
  // FormCreate runs here: set the registry up first.
  void open(qt::FileChooser chooser = {}) {
    dm.emplace();
    w = std::make_unique<qt::TFrmMain>(*dm, dialogs, std::move(chooser));
  }
  void showWindow() {
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  void TearDown() override {
    w.reset();
    dm.reset();
    applicationDialogs().boxes.clear();
  }

  // The window's idle state: every input enabled, the bar hidden, the default cursor.
  void expectIdle() const {
    EXPECT_FALSE(w->handlers().busy());
    for (QWidget* c : {static_cast<QWidget*>(w->Panel1), static_cast<QWidget*>(w->Panel2),
                       static_cast<QWidget*>(w->Panel3), static_cast<QWidget*>(w->btnTestConnect),
                       static_cast<QWidget*>(w->btnOK), static_cast<QWidget*>(w->btnCancel)})
      EXPECT_TRUE(c->isEnabled()) << utf8(c->objectName());
    EXPECT_TRUE(w->ProgressBar->isHidden());
    EXPECT_EQ(dialogs.cursor, ScreenCursor::Default);
  }

  std::unique_ptr<qt::TFrmMain> w;
};

}  // namespace halvoris::test
