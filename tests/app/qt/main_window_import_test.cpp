// The Qt window's buttons on real embedded databases: the busy state in the widgets, the focus
// after a refusal, the progress bar, the close held back during an import.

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
  // Records the window's state while the confirmation is open.
  void watchQuestion() {
    dialogs.onQuestion = [this] {
      lockedAtQuestion = w->handlers().busy() && !w->Panel1->isEnabled() && !w->Panel2->isEnabled() &&
                         !w->Panel3->isEnabled() && !w->btnTestConnect->isEnabled() && !w->btnOK->isEnabled() &&
                         w->btnCancel->isEnabled() && w->ProgressBar->isVisibleTo(w.get()) &&
                         w->ProgressBar->value() < w->ProgressBar->minimum() &&
                         dialogs.cursor == ScreenCursor::HourGlass;
    };
  }
};

class ReportName : public OnDatabase, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ReportName, FitsTheKindOrIsRefusedBeforeTheLock) {
  const NameCase& c = GetParam();
  const Kind kind = *Kind::fromNumber(c.kind);
  openOn(kind);
  showWindow();
  const std::string name = c.name;
  const bool bare = !name.empty() && name.find('/') == std::string::npos;
  w->FnE_Dat->setText(QString::fromStdString(bare ? inFolder(name) : name));
  if (bare) testkit::writeBytes(inFolder(name), testkit::buildReportFile(testkit::demoReportContent(kind)));
  watchQuestion();
  const int rows = rowCount(1);

  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  EXPECT_TRUE(w->handlers().DbChecked());
  if (c.fits) {
    // The name passes and so does the report: the confirmation, answered No here.
    EXPECT_EQ(withoutDetails(dialogs.boxes), std::vector<Box>{kConfirm});
    EXPECT_TRUE(lockedAtQuestion);
  } else {
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].withoutDetail(),
              (Box{messages::wrongReport(kind), "信息", MessageIcon::Warning, false}));
    EXPECT_EQ(dialogs.boxes[0].missingFromDetail({"以字母 " + std::string(KindLetters(kind))}), "")
        << dialogs.boxes[0].detailText();
    EXPECT_EQ(QApplication::focusWidget(), w->FnE_Dat);
  }
  EXPECT_EQ(rowCount(1), rows);
  expectIdle();
}

INSTANTIATE_TEST_SUITE_P(Names, ReportName,
                         ::testing::Values(NameCase{1, "K0001.dat", true}, NameCase{3, "A0001.dat", false}));

class Import : public OnDatabase, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(Import, YesReplacesTheRowsAndReportsSuccess) {
  const Kind kind = *Kind::fromNumber(GetParam().kind);
  openOn(kind);
  const auto designed = rowCounts();
  ASSERT_GT(rowCount(2), 0);
  db.execute("delete from " + std::string(tableName(kind, 2)));
  ASSERT_EQ(rowCount(2), 0);
  const std::string report = inFolder(GetParam().reportName);
  testkit::writeBytes(report, testkit::buildReportFile(testkit::demoReportContent(kind)));
  w->FnE_Dat->setText(QString::fromStdString(report));
  dialogs.answers = {true};
  watchQuestion();

  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  EXPECT_EQ(withoutDetails(dialogs.boxes),
            (std::vector<Box>{kConfirm, {"数据导入成功！", "信息", MessageIcon::Information, false}}));
  EXPECT_TRUE(lockedAtQuestion);
  EXPECT_EQ(w->ProgressBar->maximum(), 50);
  EXPECT_EQ(w->ProgressBar->value(), 50);
  expectIdle();
  dm->CloseDatabase();  // commits what the import left in the transaction
  EXPECT_EQ(rowCounts(), designed);
}

// The restore road in the Qt window: an import, then its safety copy chosen as the report.
TEST_F(OnDatabase, ASafetyCopyChosenAsTheReportPutsTheDatabaseBack) {
  openOn(Kind::Appr);
  const auto before = rowCounts();
  testkit::ReportContent content = testkit::demoReportContent(Kind::Appr);
  content.rows.erase(2);
  const std::string report = inFolder("P-report.dat");
  testkit::writeBytes(report, testkit::buildReportFile(content));
  w->FnE_Dat->setText(QString::fromStdString(report));
  dialogs.answers = {true};
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  ASSERT_EQ(dialogs.boxes.back().text, "数据导入成功！");
  const std::string detail = dialogs.boxes.back().detailText();
  const std::string mark = "安全副本（导入前数据库中的数据）: ";
  const std::size_t at = detail.find(mark);
  ASSERT_NE(at, std::string::npos) << detail;
  const std::string copy = detail.substr(at + mark.size(), detail.find('\n', at) - at - mark.size());
  const std::optional<SafetyRecord> record = readSafetyRecord(copy);
  ASSERT_TRUE(record) << copy;
  dm->CloseDatabase();
  ASSERT_EQ(rowCount(2), 0);

  dialogs.boxes.clear();
  w->FnE_Dat->setText(QString::fromStdString(copy));
  dialogs.answers = {true};
  watchQuestion();
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  EXPECT_EQ(withoutDetails(dialogs.boxes),
            (std::vector<Box>{{messages::restoreQuestion(*record), "警告", MessageIcon::Warning, true},
                              {"数据恢复成功！", "信息", MessageIcon::Information, false}}));
  EXPECT_TRUE(lockedAtQuestion);
  expectIdle();
  dm->CloseDatabase();
  EXPECT_EQ(rowCounts(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Import, ::testing::Values(ImportCase{1, "K-report.dat"}));

// The window, too, hands folders named in Chinese with blanks on to the engine as they are.
TEST_F(OnDatabase, ChineseFoldersWithBlanksImport) {
  const std::string moved = inFolder("桌面 数据/企业 库.fdb");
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
  dm->CloseDatabase();
  std::filesystem::rename(moved, db.path());
  EXPECT_GT(rowCount(2), 0);
}

struct ConnectionCase {
  const char* name;
  int dbKind;                       // the kind of the database on disk
  int chosenKind;                   // the kind the window has selected
  const char* path;                 // "" for the database; "long" for 501 bytes
  const char* shown;                // the one box of the import button
  std::vector<std::string> detail;  // words its detail holds
};
void PrintTo(const ConnectionCase& c, std::ostream* os) { *os << c.name; }

class RefusedConnection : public OnDatabase, public ::testing::WithParamInterface<ConnectionCase> {};

TEST_P(RefusedConnection, StopsTheImportBeforeTheLock) {
  const ConnectionCase& c = GetParam();
  const std::string p = c.path;
  const std::string path = p == "long" ? "/" + std::string(500, 'x') : "";
  openOn(*Kind::fromNumber(c.dbKind), path);
  showWindow();
  QTest::mouseClick(w->RdGp_CorpType->item(c.chosenKind - 1), Qt::LeftButton);
  if (c.chosenKind != c.dbKind) w->DBFilename->setText(QString::fromStdString(db.path()));
  w->FnE_Dat->setText(QString::fromStdString(inFolder("KWPBC.dat")));
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].withoutDetail(), (Box{c.shown, "信息", MessageIcon::Warning, false}));
  EXPECT_EQ(dialogs.boxes[0].missingFromDetail(c.detail), "") << dialogs.boxes[0].detailText();
  EXPECT_FALSE(w->handlers().DbChecked());
  if (p == "long") {
    EXPECT_EQ(QApplication::focusWidget(), w->DBFilename);
  }
  expectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Databases, RefusedConnection,
    ::testing::Values(
        ConnectionCase{"OtherKind", 1, 2, "", "选择的数据库不是Halvoris(物业企业版)的数据库。", {"TBSYSINFO"}},
        ConnectionCase{"PathTooLong", 1, 1, "long", "本地数据库路径长度不能超500个字符！", {"501 字节"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnDatabase, TestButtonReportsTheConnection) {
  openOn(Kind::Appr);
  QTest::mouseClick(w->btnTestConnect, Qt::LeftButton);
  EXPECT_EQ(withoutDetails(dialogs.boxes),
            (std::vector<Box>{{"成功连接到数据库。", "信息", MessageIcon::Warning, false}}));
  EXPECT_TRUE(w->handlers().DbChecked());
  EXPECT_EQ(w->handlers().DbCorpCode(), testkit::demoCorpCode(Kind::Appr));
  w->DBFilename->setText(QString::fromStdString(inFolder("missing.gdb")));
  QTest::mouseClick(w->btnTestConnect, Qt::LeftButton);
  EXPECT_EQ(dialogs.boxes.back().withoutDetail(), (Box{"无法连接到数据库。", "信息", MessageIcon::Warning, false}));
  EXPECT_EQ(dialogs.boxes.back().missingFromDetail({"数据库路径: " + inFolder("missing.gdb"), "数据库文件不存在"}), "")
      << dialogs.boxes.back().detailText();
  EXPECT_FALSE(w->handlers().DbChecked());
  expectIdle();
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

// 退出, Esc and the close box ask; Yes cancels, and the window stays for the next try.
TEST_F(DuringTheRun, CloseAsksAndYesCancelsTheImport) {
  dialogs.answers = {true, true};
  const testkit::PauseRunAt pause("table-2");
  bool shownThen = false;
  atFirstCopy([&] {
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    // Asked once: a second close while the stop is on its way waits for it.
    QTest::keyClick(w->btnCancel, Qt::Key_Escape);
    w->close();
    shownThen = w->isVisible();
  });
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  ASSERT_TRUE(runningThen);
  EXPECT_TRUE(shownThen);
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{kConfirm, kCancelQuestion, kCancelled}));
  EXPECT_TRUE(w->isVisible());
  expectIdle();
  QTest::mouseClick(w->btnTestConnect, Qt::LeftButton);
  EXPECT_EQ(dialogs.boxes.back().withoutDetail(), kConnected);
  dm->CloseDatabase();
  EXPECT_EQ(rowCounts(), before);
}

TEST_F(DuringTheRun, CloseAnsweredNoLetsTheImportGoOn) {
  dialogs.answers = {true, false};
  atFirstCopy([&] { w->close(); });
  QTest::mouseClick(w->btnOK, Qt::LeftButton);
  ASSERT_TRUE(runningThen);
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{kConfirm, kCancelQuestion, kImported}));
  EXPECT_TRUE(w->isVisible());
  expectIdle();
  dm->CloseDatabase();
  EXPECT_EQ(rowCount(2), 20000);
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
