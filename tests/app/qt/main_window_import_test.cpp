// What only the Qt window shows of an import on real embedded databases: folder names in Chinese
// with blanks, timers and painting during the run, SIGTERM. The buttons as every front end has
// them are tried in the shared window tests.

#include <signal.h>
#include <unistd.h>

#include <QProgressBar>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/form/import_road.h"
#include "testkit/demo_report.h"
#include "testkit/firebird_fixture.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"
#include "tests/app/form/database_fixture.h"
#include "tests/app/qt/window_fixture.h"

namespace halvoris::test {
namespace {

using namespace qt;
using testkit::Box;

// A demo database of a kind, named as the installed edition's database.
class OnDatabase : public OnDemoDatabase<WindowTest> {
 protected:
  void openOn(Kind kind, const std::string& dbLocPath = {}) {
    makeDatabase(kind, dbLocPath);
    open();
    ASSERT_EQ(w->handlers().CorpKind(), kind);
  }
  std::string inFolder(const std::string& name) const { return db.folder() + "/" + name; }
};

// The window, too, hands folders named in Chinese with blanks on to the engine as they are.
TEST_F(OnDatabase, ChineseFoldersWithBlanksImport) {
  const std::string moved = inFolder("桌面 数据/企业 库.fdb");
  // The window is given the new path before the file is there. The rows are deleted next, while db
  // still finds the file at its first path, and then the file is moved to where the window expects
  // it.
  openOn(Kind::Dev, moved);
  db.execute("delete from " + std::string(tableName(Kind::Dev, 2)));
  std::filesystem::create_directories(std::filesystem::path(moved).parent_path());
  std::filesystem::rename(db.path(), moved);
  const std::string report = inFolder("上报 文件/K企业报表.dat");
  std::filesystem::create_directories(std::filesystem::path(report).parent_path());
  testkit::writeBytes(report, testkit::buildReportFile(testkit::demoReportContent(Kind::Dev)));
  w->FnE_Dat->setText(QString::fromStdString(report));
  dialogs.answers = {true};
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  EXPECT_EQ(withoutDetails(dialogs.boxes),
            (std::vector<Box>{kConfirm, {"数据导入成功！", "信息", MessageIcon::Information, false}}));
  // The connection has to be closed before the file is moved back to the path that rowCount()
  // reads through db.
  dm->CloseDatabase();
  std::filesystem::rename(moved, db.path());
  EXPECT_GT(rowCount(2), 0);
}

class DuringTheRun : public OnDatabase {
 protected:
  void SetUp() override {
    openOn(Kind::Dev);
    showWindow();
    before = rowCounts();
    const std::string report = inFolder("K-many.dat");
    testkit::writeBytes(report, reportWithManyRows(Kind::Dev));
    w->FnE_Dat->setText(QString::fromStdString(report));
  }
  // At the bar's first step past the purge.
  void atFirstCopy(std::function<void()> action) {
    QObject::connect(w->ProgressBar, &QProgressBar::valueChanged, w.get(),
                     [this, action = std::move(action)](int value) {
                       if (value != 4 || acted) return;
                       acted = true;
                       runningThen = w->handlers().running();
                       action();
                     });
  }
  bool copying() const {
    const int v = w->ProgressBar->value();
    return w->handlers().running() && v > 3 && v < 50;
  }

  std::vector<int> before;
  bool acted = false, runningThen = false;
};

// Counts the paint events a widget gets while `when` holds.
class PaintCounter : public QObject {
 public:
  PaintCounter(QWidget* widget, std::function<bool()> when) : QObject(widget), when_(std::move(when)) {
    widget->installEventFilter(this);
  }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && when_()) ++count;
    return false;
  }

 private:
  std::function<bool()> when_;
};

TEST_F(DuringTheRun, TimersAndPaintingGoOnWhileTheRowsAreCopied) {
  dialogs.answers = {true};
  int ticks = 0;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] { ticks += copying() ? 1 : 0; });
  timer.start();
  PaintCounter paints(w->ProgressBar, [this] { return copying(); });
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{kConfirm, kImported}));
  EXPECT_GT(ticks, 0);
  EXPECT_GT(paints.count, 0);
  EXPECT_EQ(w->ProgressBar->value(), 50);
  expectIdle();
}

// SIGTERM ("End Process", a log-out) during the run: it stops and rolls back, says so on the
// standard error stream rather than in a box nobody may answer, and the window goes.
TEST_F(DuringTheRun, SigtermCancelsTheImportAndClosesTheWindow) {
  dialogs.answers = {true};
  const testkit::PauseRunAt pause("table-2");
  atFirstCopy([] { ::kill(::getpid(), SIGTERM); });
  testing::internal::CaptureStderr();
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(runningThen);
  EXPECT_EQ(withoutDetails(dialogs.boxes), std::vector<Box>{kConfirm});
  EXPECT_NE(said.find("信息: " + kCancelled.text), std::string::npos) << said;
  EXPECT_NE(said.find(std::string(stopCauseText(StopCause::Terminate))), std::string::npos) << said;
  EXPECT_FALSE(w->isVisible());
  dm->CloseDatabase();
  EXPECT_EQ(rowCounts(), before);
}

// Once the client library has attached it takes SIGTERM for itself, and the window would stay on:
// outside a run the signal ends the window's process, as it would have died.
TEST_F(OnDatabase, SigtermWhileIdleEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  openOn(Kind::Dev);
  EXPECT_EXIT(
      {
        QTest::mouseClick(w->btnTestConnect, Qt::LeftButton);
        if (!w->handlers().DbChecked()) std::_Exit(1);
        ::kill(::getpid(), SIGTERM);
        ::sleep(5);
        std::_Exit(0);
      },
      testing::ExitedWithCode(128 + SIGTERM), "");
}

}  // namespace
}  // namespace halvoris::test
