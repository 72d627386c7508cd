// The window as its user drives it, on real embedded databases of each kind's schema: the same
// cases over every front end (front_end.h), the handlers behind the window's own controls.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/import_road.h"
#include "common/native_path.h"
#include "import/restore_run.h"
#include "testkit/demo_report.h"
#include "testkit/firebird_fixture.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"
#include "tests/app/form/database_fixture.h"
#include "tests/app/form/front_end.h"
#include "tests/app/form/window_fixture_base.h"

namespace halvoris::test {
namespace {

using testkit::Box;

#ifdef _WIN32
constexpr bool kSlashSeparates = false;
#else
constexpr bool kSlashSeparates = true;
#endif

class FrontEndTest : public WindowFixtureBase {
 protected:
  // FormCreate runs here: set the registry up first.
  void open() {
    dm.emplace();
    fe = openFrontEnd(*dm, dialogs);
  }
  void TearDown() override {
    fe.reset();
    dm.reset();
  }

  std::unique_ptr<FrontEnd> fe;
};

// A demo database of a kind, named as the installed edition's database.
class OnDatabase : public OnDemoDatabase<FrontEndTest> {
 protected:
  void openOn(Kind kind, const std::string& dbLocPath = {}) {
    makeDatabase(kind, dbLocPath);
    open();
    ASSERT_EQ(fe->handlers().CorpKind(), kind);
  }
  std::string inFolder(const std::string& name) const {
    return nativeFromPath(pathFromNative(db.folder()) / pathFromNative(name));
  }
  // Records the window's state while the confirmation is open.
  void watchQuestion() {
    dialogs.onQuestion = [this] { lockedAtQuestion = fe->locked(); };
  }
  void setReport(const std::string& path) { fe->setText(FileEdit::FnE_Dat, path); }
};

class ReportName : public OnDatabase, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ReportName, FitsTheKindOrIsRefusedBeforeTheLock) {
  const NameCase& c = GetParam();
  const Kind kind = *Kind::fromNumber(c.kind);
  openOn(kind);
  const std::string name = c.name;
  const bool bare = !name.empty() && name.find('/') == std::string::npos;
  setReport(bare ? inFolder(name) : name);
  if (bare) testkit::writeBytes(inFolder(name), testkit::buildReportFile(testkit::demoReportContent(kind)));
  fe->clearFocus();
  watchQuestion();
  const int rows = rowCount(1);

  fe->click(FormControl::btnOK);
  EXPECT_TRUE(fe->handlers().DbChecked());
  if (c.fits && bare) {
    // The name passes and so does the report: the confirmation, answered No here.
    EXPECT_EQ(withoutDetails(dialogs.boxes), std::vector<Box>{kConfirm});
    EXPECT_TRUE(lockedAtQuestion);
  } else if (c.fits) {
    // The name passes; the file is not there, which the report's own check tells.
    EXPECT_EQ(withoutDetails(dialogs.boxes),
              (std::vector<Box>{{"数据文件已经损坏，数据导入失败！", "信息", MessageIcon::Information, false}}));
  } else {
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].withoutDetail(),
              (Box{messages::wrongReport(kind), "信息", MessageIcon::Warning, false}));
    EXPECT_EQ(dialogs.boxes[0].missingFromDetail({"以字母 " + std::string(KindLetters(kind))}), "")
        << dialogs.boxes[0].detailText();
    EXPECT_EQ(fe->focus(), FileEdit::FnE_Dat);
  }
  EXPECT_EQ(rowCount(1), rows);
  fe->expectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReportName,
    ::testing::Values(NameCase{1, "K0001.dat", true}, NameCase{1, "k0001.dat", true}, NameCase{1, "A0001.dat", true},
                      NameCase{1, "a0001.dat", true}, NameCase{3, "P0001.dat", true}, NameCase{3, "p0001.dat", true},
                      NameCase{3, "A0001.dat", false}, NameCase{2, "K0001.dat", false}, NameCase{1, "", false},
                      NameCase{1, "开发K.dat", false}, NameCase{1, "1K.dat", false},
                      // The name part runs from the colon and begins with '/';
                      // where '/' separates folders, it is the name after it.
                      NameCase{1, "C:/data/K0001.dat", kSlashSeparates}, NameCase{1, "C:/data/W0001.dat", false}));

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
  setReport(report);
  dialogs.answers = {true};
  watchQuestion();

  fe->click(FormControl::btnOK);
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{kConfirm, kImported}));
  // The question's details: what will be deleted (entry 2 is empty now) and what the report holds.
  EXPECT_EQ(dialogs.boxes[0].missingFromDetail(
                {"将删除数据库 " + db.path() + " 中 ",
                 "  表 " + std::string(tableName(kind, 1)) + ": " + std::to_string(designed[0]) + " 行",
                 "数据文件中的表文件", "  " + tableFileName(kind, 1) + ": ", "（与数据库相符）"}),
            "")
      << dialogs.boxes[0].detailText();
  EXPECT_EQ(dialogs.boxes[0].detailText().find("  表 " + std::string(tableName(kind, 2)) + ": "), std::string::npos);
  EXPECT_EQ(dialogs.boxes[1].missingFromDetail({"安全副本（导入前数据库中的数据）: ", "安全副本 SHA-256: "}), "");
  EXPECT_TRUE(lockedAtQuestion);
  EXPECT_EQ(fe->progressMax(), 50);
  EXPECT_EQ(fe->progressPosition(), 50);
  fe->expectIdle();
  // The window holds no attachment, so nothing of the import is left uncommitted.
  EXPECT_EQ(otherAttachments(), 0);
  EXPECT_EQ(rowCounts(), designed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Import,
                         ::testing::Values(ImportCase{1, "K-report.dat"}, ImportCase{2, "W-report.dat"},
                                           ImportCase{5, "c-report.dat"}));

class Restore : public OnDatabase, public ::testing::WithParamInterface<ImportCase> {};

// A safety copy chosen as the report is recognised by its record, whatever its name, and the
// import button asks whether to put the database back as it was.
TEST_P(Restore, ASafetyCopyChosenAsTheReportPutsTheDatabaseBack) {
  const Kind kind = *Kind::fromNumber(GetParam().kind);
  openOn(kind);
  const auto before = rowCounts();
  testkit::ReportContent content = testkit::demoReportContent(kind);
  content.rows.erase(2);
  const std::string report = inFolder(GetParam().reportName);
  testkit::writeBytes(report, testkit::buildReportFile(content));
  setReport(report);
  dialogs.answers = {true};
  fe->click(FormControl::btnOK);
  ASSERT_EQ(dialogs.boxes.back().text, "数据导入成功！");
  const std::string imported = dialogs.boxes.back().detailText();
  dm->CloseDatabase();
  ASSERT_EQ(rowCount(2), 0);
  const std::vector<std::string> copies = safetyCopiesOf(db.path());
  ASSERT_EQ(copies.size(), 1u);
  // The success box names the copy it made.
  const std::string mark = "安全副本（导入前数据库中的数据）: ";
  const std::size_t at = imported.find(mark);
  ASSERT_NE(at, std::string::npos) << imported;
  EXPECT_EQ(imported.substr(at + mark.size(), imported.find('\n', at) - at - mark.size()), copies[0]) << imported;
  // Named so that an import would refuse it: the record decides, not the name.
  const std::string copy = inFolder("backup of the old data.dat");
  std::filesystem::copy_file(pathFromNative(copies[0]), pathFromNative(copy));
  const SafetyRecord record = *readSafetyRecord(copy);

  dialogs.boxes.clear();
  setReport(quotedPickedPath(copy));
  dialogs.answers = {true};
  watchQuestion();
  fe->click(FormControl::btnOK);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[0].withoutDetail(),
            (Box{messages::restoreQuestion(record), "警告", MessageIcon::Warning, true}));
  EXPECT_NE(dialogs.boxes[0].text.find(record.time), std::string::npos);
  EXPECT_EQ(dialogs.boxes[0].missingFromDetail(
                {"安全副本: " + copy, "安全副本的时间: " + record.time,
                 "表 " + std::string(tableName(kind, 2)) + ": " + std::to_string(before[1]) + " 行"}),
            "");
  EXPECT_EQ(dialogs.boxes[1].withoutDetail(), (Box{"数据恢复成功！", "信息", MessageIcon::Information, false}));
  EXPECT_TRUE(lockedAtQuestion);
  fe->expectIdle();
  EXPECT_EQ(otherAttachments(), 0);
  EXPECT_EQ(rowCounts(), before);
  EXPECT_EQ(safetyCopiesOf(db.path()).size(), 2u);  // what the restore replaced is kept too
}

INSTANTIATE_TEST_SUITE_P(Kinds, Restore,
                         ::testing::Values(ImportCase{1, "K-report.dat"}, ImportCase{3, "P-report.dat"}));

struct ConnectionCase {
  const char* name;
  int dbKind;         // the kind of the database on disk
  int chosenKind;     // the kind the window has selected
  const char* path;   // "" for the database; "missing" for a file that does not exist; "long" for 501 bytes
  const char* shown;  // the one box of the import button
  std::vector<std::string> detail;  // words its detail holds
};
void PrintTo(const ConnectionCase& c, std::ostream* os) { *os << c.name; }

class RefusedConnection : public OnDatabase, public ::testing::WithParamInterface<ConnectionCase> {};

TEST_P(RefusedConnection, StopsTheImportBeforeTheLock) {
  const ConnectionCase& c = GetParam();
  const std::string p = c.path;
  const std::string path = p == "missing" ? inFolder("missing.gdb") : p == "long" ? "/" + std::string(500, 'x') : "";
  openOn(*Kind::fromNumber(c.dbKind), path);
  fe->clickItem(c.chosenKind - 1);
  if (c.chosenKind != c.dbKind) fe->setText(FileEdit::DBFilename, db.path());
  setReport(inFolder("KWPBC.dat"));
  fe->clearFocus();
  fe->click(FormControl::btnOK);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].withoutDetail(), (Box{c.shown, "信息", MessageIcon::Warning, false}));
  EXPECT_EQ(dialogs.boxes[0].missingFromDetail(c.detail), "") << dialogs.boxes[0].detailText();
  EXPECT_FALSE(fe->handlers().DbChecked());
  if (p == "long") {
    EXPECT_EQ(fe->focus(), FileEdit::DBFilename);
  }
  fe->expectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Databases, RefusedConnection,
    ::testing::Values(
        ConnectionCase{"Missing", 1, 1, "missing", "无法连接到数据库，不能导入数据。", {"数据库文件不存在"}},
        ConnectionCase{"OtherKind", 1, 2, "", "选择的数据库不是Halvoris(物业企业版)的数据库。", {"TBSYSINFO"}},
        ConnectionCase{"PathTooLong", 1, 1, "long", "本地数据库路径长度不能超500个字符！", {"501 字节"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnDatabase, TestButtonReportsTheConnection) {
  openOn(Kind::Appr);
  fe->click(FormControl::btnTestConnect);
  EXPECT_EQ(withoutDetails(dialogs.boxes), std::vector<Box>{kConnected});
  EXPECT_TRUE(fe->handlers().DbChecked());
  EXPECT_EQ(fe->handlers().DbCorpCode(), testkit::demoCorpCode(Kind::Appr));
  EXPECT_EQ(otherAttachments(), 0);
  fe->setText(FileEdit::DBFilename, inFolder("missing.gdb"));
  fe->click(FormControl::btnTestConnect);
  EXPECT_EQ(dialogs.boxes.back().withoutDetail(), (Box{"无法连接到数据库。", "信息", MessageIcon::Warning, false}));
  EXPECT_EQ(dialogs.boxes.back().missingFromDetail({"数据库路径: " + inFolder("missing.gdb"), "数据库文件不存在"}), "")
      << dialogs.boxes.back().detailText();
  EXPECT_FALSE(fe->handlers().DbChecked());
  fe->expectIdle();
}

class DuringTheRun : public OnDatabase {
 protected:
  void SetUp() override {
    openOn(Kind::Dev);
    before = rowCounts();
    const std::string report = inFolder("K-many.dat");
    testkit::writeBytes(report, reportWithManyRows(Kind::Dev));
    setReport(report);
  }
  // At the bar's first step past the purge, on the window's thread.
  void atFirstCopy(std::function<void()> action) {
    fe->onProgress([this, action = std::move(action)](int position) {
      if (position != 4 || acted) return;
      acted = true;
      runningThen = fe->handlers().running();
      action();
    });
  }

  std::vector<int> before;
  bool acted = false, runningThen = false;
};

// 退出, Esc and the close box ask; Yes cancels, and the window stays for the next try.
TEST_F(DuringTheRun, CloseAsksAndYesCancelsTheImport) {
  dialogs.answers = {true, true};
  const testkit::PauseRunAt pause("table-2");
  bool shownThen = false;
  atFirstCopy([&] {
    fe->click(FormControl::btnCancel);
    // Asked once: a second close while the stop is on its way waits for it.
    fe->pressEscape();
    fe->requestClose();
    shownThen = fe->shown();
  });
  fe->click(FormControl::btnOK);
  ASSERT_TRUE(runningThen);
  EXPECT_TRUE(shownThen);
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{kConfirm, kCancelQuestion, kCancelled}));
  EXPECT_EQ(dialogs.boxes.back().missingFromDetail({std::string(stopCauseText(StopCause::WindowClosed))}), "")
      << dialogs.boxes.back().detailText();
  // The window stays for the next try, and the database is as it was.
  EXPECT_TRUE(fe->shown());
  fe->expectIdle();
  fe->click(FormControl::btnTestConnect);
  EXPECT_EQ(dialogs.boxes.back().withoutDetail(), kConnected);
  dm->CloseDatabase();
  EXPECT_EQ(rowCounts(), before);
}

TEST_F(DuringTheRun, CloseAnsweredNoLetsTheImportGoOn) {
  dialogs.answers = {true, false};
  atFirstCopy([this] { fe->requestClose(); });
  fe->click(FormControl::btnOK);
  ASSERT_TRUE(runningThen);
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{kConfirm, kCancelQuestion, kImported}));
  EXPECT_TRUE(fe->shown());
  fe->expectIdle();
  dm->CloseDatabase();
  EXPECT_EQ(rowCount(2), 20000);
}

TEST_F(DuringTheRun, TheEndOfTheSessionCancelsWithoutAsking) {
  dialogs.answers = {true};
  std::optional<testkit::PauseRunAt> pause;
  pause.emplace("table-2");
  bool ended = false;
  atFirstCopy([&] {
    fe->handlers().sessionEnding(StopCause::LogOff);
    fe->handlers().sessionEnds(StopCause::LogOff);
    // By now the run is over: the process may go.
    ended = true;
  });
  fe->click(FormControl::btnOK);
  ASSERT_TRUE(ended);
  // Nobody is there to read a box once the session ends.
  EXPECT_EQ(withoutDetails(dialogs.boxes), std::vector<Box>{kConfirm});
  dm->CloseDatabase();
  EXPECT_EQ(rowCounts(), before);
  // Where the session goes on after all, so does the window.
  pause.reset();
  dialogs.boxes.clear();
  dialogs.answers = {true};
  fe->click(FormControl::btnOK);
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{kConfirm, kImported}));
}

}  // namespace
}  // namespace halvoris::test
