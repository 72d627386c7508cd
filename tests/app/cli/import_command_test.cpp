// `halvoris-cli import`: its road, on a terminal, and with --dry-run, through the built program.

#include "tests/app/cli/cli_fixture.h"

namespace halvoris::test {
namespace {

// ---------------------------------------------------------------------------------------------
// The import command's road: refusals leave the database as it was.

enum class Report { Changed, Damaged, Missing };

// One run of the import against the demo database of kind 1. The expected standard output is the
// exact text, while the detail on standard error is checked by words it must contain.
struct ImportCase {
  const char* name;
  std::vector<std::string> args;  // after "import"; {db} and {report} are replaced
  // The first letter matters: for kind 1 a name in K or A passes, in either case, and W is
  // refused.
  std::string reportName;
  Report report;
  // Name of a mutex the test holds during the run, as a running program would; empty for none.
  std::string heldMutex;
  std::string out;
  int exitCode;
  bool unpacked;                         // the run got as far as the work folder (it is kept after a failure)
  std::vector<std::string> detail = {};  // words of the detail on standard error (none: it stays empty)
};

// GoogleTest shows the case by its name in a failure message instead of dumping the bytes of the
// struct.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class CliImportCommand : public Cli, public ::testing::WithParamInterface<ImportCase> {};

// Runs the built program once and then checks both streams, the exit code, the database and the
// work folder. The database is compared with a snapshot from before the run, so a refusal that
// changed any of the compared content would show.
TEST_P(CliImportCommand, WalksTheImportRoad) {
  const ImportCase& c = GetParam();
  auto db = demoDatabase(1);
  const ChangedReport changed = changedDemoReport(1);
  // Put together by hand because a Missing report is never written, yet its path must still go on
  // the command line and into the expected detail.
  std::string reportPath = root_ + "/reports/" + c.reportName;
  if (c.report == Report::Changed) writeReport(c.reportName, changed.bytes);
  // The damage is in entry 0, which is why the DamagedReport case expects TB_CORP_BASIC_INFO.cds
  // as the entry named.
  if (c.report == Report::Damaged) writeReport(c.reportName, testkit::withBadCrc(changed.bytes, 0));
  std::vector<std::string> args{"import"};
  // The cases are built before any database or folder exists, so they carry placeholders that get
  // their real paths here.
  for (const std::string& a : c.args) args.push_back(replaced(a, {{"{db}", db->path()}, {"{report}", reportPath}}));
  // Declared outside the condition so that the mutex is still held while the program runs; it is
  // released at the end of the test.
  std::unique_ptr<NamedMutex> held;
  if (!c.heldMutex.empty()) held = holdMutex(c.heldMutex);
  const auto before = snapshot(*db, 1);

  const Outcome o = cli(args);
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.exitCode, c.exitCode);
  // The question comes with the preview of what the import deletes.
  std::vector<std::string> detail = c.detail;
  // Whenever the question was put, the preview must be on standard error, also when the answer was
  // no. The {db} in this text is replaced below together with those of the case.
  if (o.out.starts_with(kConfirm)) detail.push_back("将删除数据库 {db} 中 ");
  // Only the cases where a program or the edition itself is running get here without words. They
  // are refused before there is any detail to tell, so standard error must be quite empty.
  if (detail.empty())
    EXPECT_EQ(o.err, "");
  else
    EXPECT_EQ(detailProblem(o.err, replacedAll(detail, {{"{db}", db->path()}, {"{report}", reportPath}})), "");
  // The changed report leaves exactly one row in its table, which tells a real import from the
  // demo data left in place.
  if (c.exitCode == 0)
    EXPECT_EQ(rowCount(*db, changed.table), 1u) << changed.table;
  else
    EXPECT_EQ(snapshot(*db, 1), before);
  // The work folder may outlive only a run that unpacked and then failed. In this table each case
  // that unpacks also succeeds, so the folder must be gone every time.
  EXPECT_EQ(fs::exists(workFolder()), c.unpacked && c.exitCode != 0);
}

// The usual command line of the cases. Its --yes answers the question in advance, and the output
// then shows the answer "y" after the question.
const std::vector<std::string> kImportArgs{"--kind", "1", "--db", "{db}", "--report", "{report}", "--yes"};
const std::string kWrongReport = "信息: 所选择的数据文件不是Halvoris(开发企业版)的上报文件，请重新选择。\n";

// Without --yes and without a terminal the question answers itself with "n", and the detail tells
// the user to add --yes. Of the held mutexes, MORV_Ovindale and MORV_Lorvane stop an import of
// kind 1, while MORV_Solberk, that of another edition, does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliImportCommand,
    ::testing::Values(ImportCase{"Yes", kImportArgs, "K-report.dat", Report::Changed, "",
                                 std::string(kConfirm) + "y\n" + kImported, 0, true},
                      ImportCase{"LetterA", kImportArgs, "A-report.dat", Report::Changed, "",
                                 std::string(kConfirm) + "y\n" + kImported, 0, true},
                      ImportCase{"LowerCaseLetter", kImportArgs, "k_2023.dat", Report::Changed, "",
                                 std::string(kConfirm) + "y\n" + kImported, 0, true},
                      ImportCase{"NoTerminalAnswersNo",
                                 {"--kind", "1", "--db", "{db}", "--report", "{report}"},
                                 "K-report.dat",
                                 Report::Changed,
                                 "",
                                 std::string(kConfirm) + "n\n",
                                 1,
                                 false,
                                 {"没有终端可以回答", "请加上 --yes", "add --yes"}},
                      ImportCase{"WrongLetter",
                                 kImportArgs,
                                 "W-report.dat",
                                 Report::Changed,
                                 "",
                                 kWrongReport,
                                 1,
                                 false,
                                 {"数据文件: {report}", "以字母 K 或 A 开头"}},
                      ImportCase{"OtherKindsDatabase",
                                 {"--kind", "2", "--db", "{db}", "--report", "{report}", "--yes"},
                                 "W-report.dat",
                                 Report::Changed,
                                 "",
                                 notThisKindsDatabase(2),
                                 1,
                                 false,
                                 {"数据库路径: {db}", "TBSYSINFO"}},
                      ImportCase{"MissingDatabase",
                                 {"--kind", "1", "--db", "/nonexistent/corp.fdb", "--report", "{report}", "--yes"},
                                 "K-report.dat",
                                 Report::Changed,
                                 "",
                                 "信息: 无法连接到数据库，不能导入数据。\n",
                                 1,
                                 false,
                                 {"数据库路径: /nonexistent/corp.fdb", "数据库文件不存在"}},
                      ImportCase{"ProgramRunning", kImportArgs, "K-report.dat", Report::Changed, "MORV_Ovindale",
                                 "系统重复运行: Halvoris企业版导库程序已经运行！\n", 1, false},
                      ImportCase{"EditionRunning", kImportArgs, "K-report.dat", Report::Changed, "MORV_Lorvane",
                                 "系统重复运行: Halvoris(开发企业版)已在运行，请退出后再尝试导入数据。\n", 1, false},
                      ImportCase{"OtherEditionRunning", kImportArgs, "K-report.dat", Report::Changed, "MORV_Solberk",
                                 std::string(kConfirm) + "y\n" + kImported, 0, true},
                      ImportCase{"DamagedReport",
                                 kImportArgs,
                                 "K-report.dat",
                                 Report::Damaged,
                                 "",
                                 kDamaged,
                                 1,
                                 false,
                                 {"数据文件: {report}", "条目: TB_CORP_BASIC_INFO.cds", "CRC", "数据库未被改动"}},
                      ImportCase{"MissingReport",
                                 kImportArgs,
                                 "K-report.dat",
                                 Report::Missing,
                                 "",
                                 kDamaged,
                                 1,
                                 false,
                                 {"数据文件: {report}", "打不开数据文件", "数据库未被改动"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// On a terminal the confirmation is asked, and each table's copy shows a progress line.

struct TerminalCase {
  const char* name;
  // The keys as sent to the terminal, including the line feed that ends each answer.
  std::string typed;
  int prompts;  // how often "[y/n] " is asked
  bool imports;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class CliOnTerminal : public Cli, public ::testing::WithParamInterface<TerminalCase> {};

// Runs the import without --yes, so the typed text decides. A yes has to import and show progress,
// and a no or the end of input must leave the database as the snapshot has it.
TEST_P(CliOnTerminal, AsksAndShowsProgress) {
  const TerminalCase& c = GetParam();
  auto db = demoDatabase(1);
  const ChangedReport changed = changedDemoReport(1);
  const std::string path = writeReport("K-report.dat", changed.bytes);
  const auto before = snapshot(*db, 1);
  Terminal terminal;
  // Typed before the program starts; the terminal keeps the input until the program reads it.
  terminal.type(c.typed);

  const Outcome o = cli({"import", "--kind", "1", "--db", db->path(), "--report", path}, {}, &terminal);
  // The question appears once and only the prompt is repeated. For "maybe", an empty line and "Y"
  // that makes three prompts in a row.
  std::string prompts;
  for (int i = 0; i < c.prompts; ++i) prompts += "[y/n] ";
  EXPECT_EQ(o.out, kConfirm + prompts + (c.imports ? kImported : ""));
  EXPECT_EQ(o.exitCode, c.imports ? 0 : 1);
  // Entries are numbered from 1, so the count is also the number of the last entry, and tableName
  // gives the table that the last progress line must name.
  const std::string n = std::to_string(importedEntryCount(Kind::Dev, 2));
  const std::string first = "[1/" + n + "] TB_CORP_BASIC_INFO\r\n";
  const std::string last = "[" + n + "/" + n + "] " + std::string(tableName(Kind::Dev, std::stoi(n))) + "\r\n";
  // Both ends of the progress are checked: the first line alone would not show that the copy got
  // through all tables. After a no, neither line may appear.
  EXPECT_EQ(o.err.find(first) != std::string::npos, c.imports) << o.err;
  EXPECT_EQ(o.err.find(last) != std::string::npos, c.imports) << o.err;
  if (c.imports)
    EXPECT_EQ(rowCount(*db, changed.table), 1u);
  else
    EXPECT_EQ(snapshot(*db, 1), before);
}

// The byte 04 is Ctrl-D, which a terminal takes at the start of a line as the end of input. That
// counts as no at once, without another prompt.
INSTANTIATE_TEST_SUITE_P(Cases, CliOnTerminal,
                         ::testing::Values(TerminalCase{"Yes", "y\n", 1, true}, TerminalCase{"No", "n\n", 1, false},
                                           TerminalCase{"ChineseYes", "是\n", 1, true},
                                           TerminalCase{"ChineseNo", "否\n", 1, false},
                                           TerminalCase{"WordInCapitals", "YES\n", 1, true},
                                           TerminalCase{"AskedAgainUntilAnswered", "maybe\n\nY\n", 3, true},
                                           TerminalCase{"EndOfInputIsNo", "\x04", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// --dry-run shows what an import would delete and write and changes nothing.

struct DryRunCase {
  const char* name;
  std::string reportName;
  bool otherEnterprise;  // the report carries another enterprise's code
  // The whole of standard output. It holds no question, since a dry run has nothing to confirm.
  std::string out;
  int exitCode;
};
void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.name; }

class CliDryRun : public Cli, public ::testing::WithParamInterface<DryRunCase> {};

// Runs with --dry-run and compares the state before and after. The database, the work folder and
// the safety folder are checked for each case, whether the import would have gone through or been
// refused.
TEST_P(CliDryRun, ShowsThePreviewAndChangesNothing) {
  const DryRunCase& c = GetParam();
  auto db = demoDatabase(1);
  testkit::ReportContent content = testkit::demoReportContent(Kind::Dev);
  if (c.otherEnterprise) {
    // The tables are indexed from 0 but their rows from 1, so tables[0] and rows[1] belong to the
    // same table.
    testkit::TableDef& t = content.tables[0];
    // One differing row is enough for this refusal; the column is looked up by name because its
    // place depends on the table definition.
    content.rows[1].at(0)[static_cast<std::size_t>(t.columnIndex("FULL_CORPCODE"))] = Value::text("K-OTHER");
  }
  const std::string path = writeReport(c.reportName, testkit::buildReportFile(content));
  const auto before = snapshot(*db, 1);

  const Outcome o = cli({"import", "--kind", "1", "--db", db->path(), "--report", path, "--dry-run"});
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.exitCode, c.exitCode);
  // The preview goes to standard error. It gives the number of tables that would lose rows, a line
  // for a table and one for a table file, and says that the enterprise matches the database.
  if (c.exitCode == 0) {
    EXPECT_EQ(detailProblem(o.err, {"将删除数据库 " + db->path() + " 中 50 个表的共 ", "  表 TB_CORP_BASIC_INFO: ",
                                    "数据文件中的表文件（", "  TB_CORP_BASIC_INFO.cds: ", "（与数据库相符）"}),
              "");
  }
  if (c.otherEnterprise) {
    // The refusal the import would give, and no preview of a deletion that cannot happen.
    EXPECT_EQ(detailProblem(o.err, {"数据文件的企业代码: “K-OTHER”", "数据库未被改动"}), "");
    EXPECT_EQ(o.err.find("将删除数据库"), std::string::npos) << o.err;
  }
  EXPECT_EQ(snapshot(*db, 1), before);
  EXPECT_FALSE(fs::exists(workFolder()));
  // An import saves a copy before it deletes. An empty list here shows that the dry run did not
  // get as far as that.
  EXPECT_EQ(filesIn(root_ + "/state/halvoris/safety"), std::vector<fs::path>{});  // no copy: nothing is deleted
}

INSTANTIATE_TEST_SUITE_P(Cases, CliDryRun,
                         ::testing::Values(DryRunCase{"WouldImport", "K-report.dat", false,
                                                      "信息: " + std::string(messages::kDryRun) + "\n", 0},
                                           DryRunCase{
                                               "OtherEnterprise", "K-report.dat", true,
                                               "信息: 所选择的数据文件和数据库中的注册信息不相符，数据导入失败！\n", 1},
                                           DryRunCase{"WrongLetter", "W-report.dat", false, kWrongReport, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A report the import would refuse is refused before the question, by import and by --dry-run
// alike, with the run's message and cause; nothing is deleted or saved.

enum class Refused { Missing, Folder, Empty, Random, OtherKind, OtherEnterprise, NewerGeneration };

struct RefusalCase {
  const char* name;
  // Selects what the test puts at the report's path, and for NewerGeneration also which database
  // it builds.
  Refused report;
  std::string out;
  std::vector<std::string> detail;  // words of the cause
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The bool selects --dry-run or a real import with --yes, so both are held to the same message and
// cause.
class CliRefusedReport : public Cli, public ::testing::WithParamInterface<std::tuple<RefusalCase, bool>> {};

// Builds the database and a report that must be refused, runs the command and checks that no trace
// is left. The expected output has no question in it, although --yes would have answered one,
// which proves that the refusal came first.
TEST_P(CliRefusedReport, IsRefusedBeforeTheQuestion) {
  const auto& [c, dryRun] = GetParam();
  auto db = std::make_unique<testkit::TempDatabase>();
  std::string script;
  // Set up here and not with demoDatabase because NewerGeneration needs a database of the first
  // generation under a report that is newer. The other cases use the second.
  for (const std::string& s : testkit::demoDatabaseStatements(Kind::Dev, c.report == Refused::NewerGeneration ? 1 : 2))
    script += s + ";\n";
  db->run(script);
  const std::string report = root_ + "/reports/K-report.dat";
  testkit::ReportContent content = testkit::demoReportContent(Kind::Dev);
  switch (c.report) {
    case Refused::Missing:
      break;
    case Refused::Folder:
      // A folder under the report's name exists but cannot be opened as a file, so the answer is
      // the same as for a missing one.
      fs::create_directory(report);
      break;
    case Refused::Empty:
      // Zero bytes count as an archive without entries. The run therefore fails on the missing
      // first table file and not on the format, unlike the random bytes below.
      writeReport("K-report.dat", "");
      break;
    case Refused::Random:
      // Long enough to be a file of some size but without any ZIP record in it, so it is refused
      // as no archive.
      writeReport("K-report.dat", std::string(4096, '\x5a'));
      break;
    case Refused::OtherKind:
      // A sound report of another kind under a name in K. The letter lets it pass, and only the
      // missing table file gives it away.
      writeReport("K-report.dat", testkit::buildReportFile(testkit::demoReportContent(Kind::Prop)));
      break;
    case Refused::OtherEnterprise: {
      const int col = content.tables[0].columnIndex("FULL_CORPCODE");
      // Every row gets the other code, where the dry-run test above changes just the first.
      for (auto& row : content.rows[1]) row[static_cast<std::size_t>(col)] = Value::text("K-OTHER");
      writeReport("K-report.dat", testkit::buildReportFile(content));
      break;
    }
    case Refused::NewerGeneration:
      // The report is the ordinary demo one; it is the older database, without REGION_CODE, that
      // makes it too new.
      writeReport("K-report.dat", testkit::buildReportFile(content));
      break;
  }
  const auto before = snapshot(*db, 1);

  const Outcome o =
      cli({"import", "--kind", "1", "--db", db->path(), "--report", report, dryRun ? "--dry-run" : "--yes"});
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.exitCode, 1);
  std::vector<std::string> words = c.detail;
  words.push_back("数据库未被改动");
  EXPECT_EQ(detailProblem(o.err, words), "");
  // The detail must not speak of a rollback (已回滚), because no change to the database had been
  // started.
  EXPECT_EQ(o.err.find("已回滚"), std::string::npos) << o.err;
  EXPECT_EQ(snapshot(*db, 1), before);
  EXPECT_FALSE(fs::exists(workFolder()));
  EXPECT_EQ(filesIn(root_ + "/state/halvoris/safety"), std::vector<fs::path>{});
}

// The first message is for a file that cannot be opened or is no archive, the second for one that
// reads as an archive but lacks the first table file.
const std::string kCorrupt = "信息: 数据文件已经损坏，数据导入失败！\n";
const std::string kUnexpected = "信息: 意外错误，数据导入失败！\n";

// Seven reports, each with and without --dry-run, make 14 tests.
INSTANTIATE_TEST_SUITE_P(
    Reports, CliRefusedReport,
    ::testing::Combine(
        ::testing::Values(
            RefusalCase{"Missing", Refused::Missing, kCorrupt, {"打不开数据文件"}},
            RefusalCase{"Folder", Refused::Folder, kCorrupt, {"打不开数据文件"}},
            RefusalCase{"Empty", Refused::Empty, kUnexpected, {"数据文件中没有第 1 项的表文件 TB_CORP_BASIC_INFO.cds"}},
            RefusalCase{"Random", Refused::Random, kCorrupt, {"不是ZIP压缩包"}},
            RefusalCase{"OtherKindsReport",
                        Refused::OtherKind,
                        kUnexpected,
                        {"数据文件中没有第 1 项的表文件 TB_CORP_BASIC_INFO.cds"}},
            RefusalCase{"OtherEnterprise",
                        Refused::OtherEnterprise,
                        "信息: 所选择的数据文件和数据库中的注册信息不相符，数据导入失败！\n",
                        {"数据文件的企业代码: “K-OTHER”"}},
            RefusalCase{"NewerGeneration",
                        Refused::NewerGeneration,
                        "信息: 数据文件的版本高于数据库的版本，请先升级数据库，数据导入失败！\n",
                        {"REGION_CODE", "第一代"}}),
        ::testing::Bool()),
    [](const auto& info) {
      // Test names must be unique within a suite, and each case occurs twice, so the mode is
      // added: EmptyImport and EmptyDryRun.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "DryRun" : "Import");
    });

// A safety copy given as the report is not imported: the cause names the restore to run instead.
TEST_F(Cli, ASafetyCopyIsRefusedWithTheRestoreToRun) {
  auto db = demoDatabase(1);
  const std::string report = writeReport("K-report.dat", changedDemoReport(1).bytes);
  // A real import has to run first, since it is what saves the safety copy this test needs.
  ASSERT_EQ(cli({"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"}).exitCode, 0);
  const std::vector<fs::path> copies = filesIn(root_ + "/state/halvoris/safety");
  ASSERT_EQ(copies.size(), 1u);
  // Kept under a name with a blank and a quote, which the restore command quotes as the shell takes it.
  const std::string copy = root_ + "/reports/the user's copy.dat";
  // The new name begins with neither K nor A, and still the answer below is the one for a safety
  // copy, not the one for a wrong letter.
  fs::copy_file(copies[0], copy);
  // Taken after the first import, which has already changed the database.
  const auto before = snapshot(*db, 1);

  const Outcome o = cli({"import", "--kind", "1", "--db", db->path(), "--report", copy, "--yes"});
  EXPECT_EQ(o.out, "信息: " + std::string(messages::kSafetyCopyNotImported) + "\n");
  EXPECT_EQ(o.exitCode, 1);
  // Within single quotes the shell has no escape, so a quote in the name closes the string, stands
  // escaped on its own and opens it again: user's becomes user'\''s. The line feed at the end
  // checks that nothing follows the command on its line.
  EXPECT_EQ(
      detailProblem(o.err, {"安全副本: " + copy, "halvoris-cli restore --kind 1 --db '" + db->path() + "' --from '" +
                                                     root_ + "/reports/the user'\\''s copy.dat'\n"}),
      "");
  EXPECT_EQ(snapshot(*db, 1), before);
  // Still the one copy from the first import: the refused run saved none and removed none.
  EXPECT_EQ(filesIn(root_ + "/state/halvoris/safety"), copies);
}

}  // namespace
}  // namespace halvoris::test
