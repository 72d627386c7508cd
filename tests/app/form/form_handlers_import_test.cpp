// The import button's handlers on real embedded databases of each kind's schema, where the
// recording window shows more than a front end's own: refusals before the question, the run's own
// checks, the window's loop during a run. The cases every front end shares are in the shared
// window tests.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/form/form_handlers.h"
#include "app/form/import_road.h"
#include "common/named_mutex.h"
#include "common/native_path.h"
#include "import/restore_run.h"
#include "import/run_log.h"
#include "testkit/demo_report.h"
#include "testkit/firebird_fixture.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"
#include "tests/app/form/database_fixture.h"
#include "tests/app/form/form_fixture.h"

namespace halvoris::test {
namespace {

using testkit::Box;

// A demo database of a kind, named as the installed edition's database.
class OnDatabase : public OnDemoDatabase<FormTest> {
 protected:
  void openOn(Kind kind, const std::string& dbLocPath = {}) {
    makeDatabase(kind, dbLocPath);
    open();
    ASSERT_EQ(f->CorpKind(), kind);
  }
  std::string inFolder(const std::string& name) const {
    return nativeFromPath(pathFromNative(db.folder()) / pathFromNative(name));
  }
  void setReport(const std::string& path) { window.textOf(FileEdit::FnE_Dat) = path; }
};

std::vector<std::filesystem::path> filesIn(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(pathFromNative(folder), ec), end; !ec && it != end; it.increment(ec))
    files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

// Reports the import would refuse: refused at once with the run's message, before the question.
enum class Refused { Missing, Folder, Empty, Random, OtherKind, OtherEnterprise, NewerGeneration };

struct RefusalCase {
  const char* name;
  Refused report;
  const char* message;
  std::vector<std::string> detail;  // words of the cause
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusedReport : public OnDatabase, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedReport, IsRefusedBeforeTheQuestionAndNothingChanges) {
  const RefusalCase& c = GetParam();
  makeDatabase(Kind::Dev, {}, c.report == Refused::NewerGeneration ? 1 : 2);
  open();
  const std::string report = inFolder("K-report.dat");
  testkit::ReportContent content = testkit::demoReportContent(Kind::Dev);
  switch (c.report) {
    case Refused::Missing:
      break;
    case Refused::Folder:
      std::filesystem::create_directory(pathFromNative(report));
      break;
    case Refused::Empty:
      testkit::writeBytes(report, "");
      break;
    case Refused::Random:
      testkit::writeBytes(report, std::string(4096, '\x5a'));
      break;
    case Refused::OtherKind:
      testkit::writeBytes(report, testkit::buildReportFile(testkit::demoReportContent(Kind::Prop)));
      break;
    case Refused::OtherEnterprise: {
      const int col = content.tables[0].columnIndex("FULL_CORPCODE");
      for (auto& row : content.rows[1]) row[static_cast<std::size_t>(col)] = Value::text("K-OTHER");
      testkit::writeBytes(report, testkit::buildReportFile(content));
      break;
    }
    case Refused::NewerGeneration:
      testkit::writeBytes(report, testkit::buildReportFile(content));
      break;
  }
  setReport(report);
  dialogs.answers = {true};  // were it asked, the import would go ahead
  const auto before = rowCounts();
  const auto copiesBefore = filesIn(defaultSafetyFolder());

  click(FormControl::btnOK);
  ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.boxes.front().text;
  EXPECT_EQ(dialogs.boxes[0].withoutDetail(), (Box{c.message, "信息", MessageIcon::Information, false}));
  std::vector<std::string> words = c.detail;
  words.push_back("数据库未被改动");
  EXPECT_EQ(dialogs.boxes[0].missingFromDetail(words), "") << dialogs.boxes[0].detailText();
  EXPECT_EQ(dialogs.boxes[0].detailText().find("已回滚"), std::string::npos) << dialogs.boxes[0].detailText();
  EXPECT_EQ(rowCounts(), before);
  EXPECT_EQ(filesIn(defaultSafetyFolder()), copiesBefore);
  expectIdle();
  EXPECT_EQ(otherAttachments(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, RefusedReport,
    ::testing::Values(RefusalCase{"Missing", Refused::Missing, "数据文件已经损坏，数据导入失败！", {"打不开数据文件"}},
                      RefusalCase{"Folder", Refused::Folder, "数据文件已经损坏，数据导入失败！", {"打不开数据文件"}},
                      RefusalCase{"Empty",
                                  Refused::Empty,
                                  "意外错误，数据导入失败！",
                                  {"数据文件中没有第 1 项的表文件 TB_CORP_BASIC_INFO.cds"}},
                      RefusalCase{"Random", Refused::Random, "数据文件已经损坏，数据导入失败！", {"不是ZIP压缩包"}},
                      RefusalCase{"OtherKindsReport",
                                  Refused::OtherKind,
                                  "意外错误，数据导入失败！",
                                  {"数据文件中没有第 1 项的表文件 TB_CORP_BASIC_INFO.cds"}},
                      RefusalCase{"OtherEnterprise",
                                  Refused::OtherEnterprise,
                                  "所选择的数据文件和数据库中的注册信息不相符，数据导入失败！",
                                  {"数据文件的企业代码: “K-OTHER”"}},
                      RefusalCase{"NewerGeneration",
                                  Refused::NewerGeneration,
                                  "数据文件的版本高于数据库的版本，请先升级数据库，数据导入失败！",
                                  {"REGION_CODE", "第一代"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnDatabase, NoLeavesTheDatabaseAndTheWindowAsTheyWere) {
  openOn(Kind::Dev);
  const std::string report = inFolder("K-report.dat");
  testkit::writeBytes(report, testkit::buildReportFile(testkit::demoReportContent(Kind::Dev)));
  db.execute("delete from " + std::string(tableName(Kind::Dev, 2)));
  const auto before = rowCounts();
  setReport(report);
  dialogs.answers = {false};
  click(FormControl::btnOK);
  EXPECT_EQ(withoutDetails(dialogs.boxes), std::vector<Box>{kConfirm});
  expectIdle();
  EXPECT_EQ(otherAttachments(), 0);
  EXPECT_EQ(rowCounts(), before);
  EXPECT_TRUE(safetyCopiesOf(db.path()).empty());
}

// The run keeps its own checks: a report that changes while the question is open is refused by them.
TEST_F(OnDatabase, AReportDamagedDuringTheQuestionFailsTheRunAndReturnsToIdle) {
  openOn(Kind::Dev);
  const std::string report = inFolder("K-report.dat");
  testkit::writeBytes(report, testkit::buildReportFile(testkit::demoReportContent(Kind::Dev)));
  const auto before = rowCounts();
  setReport(report);
  dialogs.answers = {true};
  dialogs.onQuestion = [&] { testkit::writeBytes(report, "no longer an archive"); };
  click(FormControl::btnOK);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, "数据文件已经损坏，数据导入失败！");
  // Behind the details button: the report and why it could not be used.
  EXPECT_EQ(dialogs.boxes[1].missingFromDetail({"数据文件: " + report, "不是ZIP压缩包"}), "")
      << dialogs.boxes[1].detailText();
  expectIdle();
  EXPECT_EQ(otherAttachments(), 0);
  EXPECT_EQ(rowCounts(), before);
  // The next test of the connection works.
  click(FormControl::btnTestConnect);
  EXPECT_EQ(dialogs.boxes.back().withoutDetail(), kConnected);
  // The window's import is in the run log too.
  std::ifstream log(pathFromNative(defaultRunLogPath()));
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("数据文件: " + report), std::string::npos) << text.str();
}

TEST_F(OnDatabase, RunningEditionIsNamedAndNothingIsTried) {
  openOn(Kind::Prop);
  setReport(inFolder("W0001.dat"));
  testkit::writeBytes(inFolder("W0001.dat"), testkit::buildReportFile(testkit::demoReportContent(Kind::Prop)));
  {
    NamedMutex edition(SystemMutexNames(Kind::Prop));
    ASSERT_FALSE(edition.alreadyExisted());
    click(FormControl::btnOK);
  }
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{{"Halvoris(物业企业版)已在运行，请退出后再尝试导入数据。",
                                                              "系统重复运行", MessageIcon::Warning, false}}));
  EXPECT_FALSE(dm->connected());
  expectIdle();
  // The test held the name only for its moment: with the edition gone the road goes on.
  click(FormControl::btnOK);
  EXPECT_EQ(dialogs.boxes.back().withoutDetail(), kConfirm);
  EXPECT_FALSE(NamedMutex(SystemMutexNames(Kind::Prop)).alreadyExisted());
}

// An import of many rows, ready to go: what the recording window alone records of the run.
class DuringTheRun : public OnDatabase {
 protected:
  void SetUp() override {
    openOn(Kind::Dev);
    const std::string report = inFolder("K-many.dat");
    testkit::writeBytes(report, reportWithManyRows(Kind::Dev));
    setReport(report);
  }
};

TEST_F(DuringTheRun, TheWindowKeepsAnsweringAndTheBarMovesOnItsThread) {
  dialogs.answers = {true};
  int loopsWhileCopying = 0;
  window.whileRunning = [&] {
    const int p = window.progressPosition();
    if (f->running() && p > 3 && p < 50) ++loopsWhileCopying;
  };
  click(FormControl::btnOK);
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{kConfirm, kImported}));
  EXPECT_GT(loopsWhileCopying, 0);
  EXPECT_FALSE(window.offThread);
  // 3 after the purge, one per entry (47), the end.
  std::vector<int> expected{3};
  for (int p = 4; p <= 50; ++p) expected.push_back(p);
  expected.push_back(50);
  EXPECT_EQ(window.positions, expected);
  expectIdle();
}

// An error that leaves the window's loop while the run goes: the handler shows it once the run has
// ended, whose own boxes nobody was there for, and the next run shows its boxes as before.
TEST_F(DuringTheRun, AnErrorInTheWindowsLoopLeavesTheNextRunsBoxesShown) {
  dialogs.answers = {true, true};
  bool thrown = false;
  window.whileRunning = [&] {
    if (thrown || !f->running()) return;
    thrown = true;
    throw std::runtime_error("the window's loop failed");
  };
  click(FormControl::btnOK);
  ASSERT_TRUE(thrown);
  EXPECT_EQ(
      withoutDetails(dialogs.boxes),
      (std::vector<Box>{kConfirm, {"the window's loop failed.", std::string(kAppTitle), MessageIcon::Error, false}}));
  EXPECT_FALSE(f->running());
  expectIdle();

  window.whileRunning = nullptr;
  dialogs.boxes.clear();
  click(FormControl::btnOK);
  EXPECT_EQ(withoutDetails(dialogs.boxes), (std::vector<Box>{kConfirm, kImported}));
  expectIdle();
}

// A restore runs on its own thread too, and the close cancels it the same way.
TEST_F(OnDatabase, CloseDuringARestoreAsksAndYesCancelsIt) {
  openOn(Kind::Dev);
  const std::string report = inFolder("K-report.dat");
  testkit::ReportContent content = testkit::demoReportContent(Kind::Dev);
  content.rows.erase(2);
  testkit::writeBytes(report, testkit::buildReportFile(content));
  setReport(report);
  dialogs.answers = {true};
  click(FormControl::btnOK);
  ASSERT_EQ(dialogs.boxes.back().withoutDetail(), kImported);
  dm->CloseDatabase();
  const auto imported = rowCounts();
  const std::vector<std::string> copies = safetyCopiesOf(db.path());
  ASSERT_EQ(copies.size(), 1u);

  dialogs.boxes.clear();
  setReport(copies[0]);
  dialogs.answers = {true, true};
  const testkit::PauseRunAt pause("table-2");
  bool asked = false;
  window.whileRunning = [&] {
    if (asked || !f->running()) return;
    asked = true;
    click(FormControl::btnCancel);
  };
  click(FormControl::btnOK);
  ASSERT_TRUE(asked);
  ASSERT_EQ(dialogs.boxes.size(), 3u);
  EXPECT_EQ(dialogs.boxes[1].withoutDetail(), kCancelQuestion);
  EXPECT_EQ(dialogs.boxes[2].withoutDetail(),
            (Box{std::string(kRestoreCancelled), "信息", MessageIcon::Information, false}));
  expectIdle();
  click(FormControl::btnTestConnect);
  EXPECT_EQ(dialogs.boxes.back().withoutDetail(), kConnected);
  dm->CloseDatabase();
  EXPECT_EQ(rowCounts(), imported);
}

}  // namespace
}  // namespace halvoris::test
