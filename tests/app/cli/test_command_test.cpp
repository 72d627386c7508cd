// `halvoris-cli test`, and the test and the import of every kind, through the built program.

#include "tests/app/cli/cli_fixture.h"

namespace halvoris::test {
namespace {

// ---------------------------------------------------------------------------------------------
// The test command: where the kind and the path come from, and the check's outcomes.

struct TestCase {
  const char* name;
  int dbKind;  // the demo database of the case
  // Registry: edition key and "name=value", "" for the key alone, or a line of the file's own format.
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> args;  // after "test"; {db} and {dir} are replaced
  Env env;
  std::string heldMutex;  // held by "another program" while the command runs
  std::string out;        // the whole standard output
  int exitCode;
  std::vector<std::string> detail = {};  // words of the detail on standard error (none: it stays empty)
};

void PrintTo(const TestCase& c, std::ostream* os) { *os << c.name; }

class CliTestCommand : public Cli, public ::testing::WithParamInterface<TestCase> {};

TEST_P(CliTestCommand, PrintsTheCheckAndExits) {
  const TestCase& c = GetParam();
  auto db = demoDatabase(c.dbKind);
  const std::map<std::string, std::string> vars{{"{db}", db->path()}, {"{dir}", db->folder()}};
  for (const auto& [key, value] : c.values) {
    const std::string v = replaced(value, vars);
    if (v.starts_with('"')) {
      registry_.setRaw(key, v);
      continue;
    }
    const std::size_t eq = v.find('=');
    registry_.set(key, eq == std::string::npos ? "" : v.substr(0, eq), eq == std::string::npos ? "" : v.substr(eq + 1));
  }
  std::vector<std::string> args{"test"};
  for (const std::string& a : c.args) args.push_back(replaced(a, vars));
  std::unique_ptr<NamedMutex> held;
  if (!c.heldMutex.empty()) held = holdMutex(c.heldMutex);

  const Outcome o = cli(args, c.env);
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.exitCode, c.exitCode);
  if (c.detail.empty())
    EXPECT_EQ(o.err, "");
  else
    EXPECT_EQ(detailProblem(o.err, replacedAll(c.detail, vars)), "");
}

const std::string kNotFound =
    "Application Error: InterBase library gds32.dll not found in the path. Please install InterBase to use this "
    "functionality\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliTestCommand,
    ::testing::Values(
        TestCase{"DbGiven", 1, {}, {"--kind", "1", "--db", "{db}"}, {}, "", kConnected, 0},
        TestCase{"ValuesAfterEqualsSigns", 1, {}, {"--db={db}", "--kind=1"}, {}, "", kConnected, 0},
        // The setting's path is not the one checked: only the value after "=" counts.
        TestCase{"EqualsSignBeatsTheSetting",
                 1,
                 {{"Tamsik", "DBLocPath=/nonexistent/corp.fdb"}},
                 {"--kind=1", "--db={db}"},
                 {},
                 "",
                 kConnected,
                 0},
        TestCase{"DbGivenBeatsTheSetting",
                 1,
                 {{"Tamsik", "DBLocPath=/nonexistent/corp.fdb"}},
                 {"--kind", "1", "--db", "{db}"},
                 {},
                 "",
                 kConnected,
                 0},
        TestCase{"PathFromDBLocPath", 1, {{"Tamsik", "DBLocPath={db}"}}, {"--kind", "1"}, {}, "", kConnected, 0},
        TestCase{"QuotedDBLocPath", 1, {{"Tamsik", "DBLocPath= \"{db}\" "}}, {"--kind", "1"}, {}, "", kConnected, 0},
        TestCase{"RelativeDBLocPathOnAppPath",
                 1,
                 {{"Tamsik", "DBLocPath=test.fdb"}, {"Tamsik", "AppPath={dir}/"}},
                 {"--kind", "1"},
                 {},
                 "",
                 kConnected,
                 0},
        TestCase{"NoDBLocPath",
                 1,
                 {{"Tamsik", ""}},
                 {"--kind", "1"},
                 {},
                 "",
                 "信息: 无法连接到数据库。\n",
                 1,
                 {"没有给出数据库路径"}},
        TestCase{"MissingFile",
                 1,
                 {},
                 {"--kind", "1", "--db", "{dir}/absent.fdb"},
                 {},
                 "",
                 "信息: 无法连接到数据库。\n",
                 1,
                 {"数据库路径: {dir}/absent.fdb", "数据库文件不存在", "SQLCODE -902, 错误码 335544344"}},
        TestCase{"DBLocPathNotAString",
                 1,
                 {{"Tamsik", "\"DBLocPath\"=dword:00000001"}},
                 {"--kind", "1"},
                 {},
                 "",
                 "Halvoris企业版导库程序: Invalid data type for 'DBLocPath'\n",
                 1},
        TestCase{"WrongKind",
                 2,
                 {},
                 {"--kind", "1", "--db", "{db}"},
                 {},
                 "",
                 notThisKindsDatabase(1),
                 1,
                 {"数据库路径: {db}", "tb_sys_info", "Table unknown"}},
        TestCase{"InstalledEdition", 3, {{"Varneth", "DBLocPath={db}"}}, {}, {}, "", kConnected, 0},
        // Kind 2 is the first installed edition, so kind 4's database is refused in kind 2's words.
        TestCase{"FirstInstalledEditionWins",
                 4,
                 {{"Solberk", "DBLocPath={db}"}, {"Brennick", "DBLocPath={db}"}},
                 {},
                 {},
                 "",
                 notThisKindsDatabase(2),
                 1,
                 {"企业代码“440300B", "物业企业的字母 W"}},
        TestCase{"NoEditionNoKind", 1, {}, {"--db", "{db}"}, {}, "", "信息: 请选择您的企业类型\n", 1},
        TestCase{"NoClientLibrary",
                 1,
                 {},
                 {"--kind", "1", "--db", "{db}"},
                 {{"HALVORIS_FBCLIENT", "/nonexistent.so"}},
                 "",
                 kNotFound,
                 1},
        TestCase{"ProgramRunning",
                 1,
                 {},
                 {"--kind", "1", "--db", "{db}"},
                 {},
                 "MORV_Ovindale",
                 "系统重复运行: Halvoris企业版导库程序已经运行！\n",
                 1},
        // Only an import has to wait for the edition to quit.
        TestCase{"EditionRunning", 1, {}, {"--kind", "1", "--db", "{db}"}, {}, "MORV_Lorvane", kConnected, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every kind accepts its own database and refuses the next kind's.
class CliEveryKind : public Cli, public ::testing::WithParamInterface<int> {};

TEST_P(CliEveryKind, TestAcceptsItsOwnKindsDatabaseOnly) {
  const int kind = GetParam(), other = kind % 5 + 1;
  auto db = demoDatabase(kind);
  const Outcome own = cli({"test", "--kind", std::to_string(kind), "--db", db->path()});
  EXPECT_EQ(own.out, kConnected);
  EXPECT_EQ(own.exitCode, 0);
  const Outcome foreign = cli({"test", "--kind", std::to_string(other), "--db", db->path()});
  EXPECT_EQ(foreign.out, notThisKindsDatabase(other));
  EXPECT_EQ(foreign.exitCode, 1);
}

TEST_P(CliEveryKind, ImportWithYesReplacesTheData) {
  const int kind = GetParam();
  auto db = demoDatabase(kind);
  const ChangedReport report = changedDemoReport(kind);
  ASSERT_GT(rowCount(*db, report.table), 1u);
  const std::string letter(KindLetters(*Kind::fromNumber(kind)));
  const std::string path = writeReport(letter + "-report.dat", report.bytes);

  const Outcome o = cli({"import", "--kind", std::to_string(kind), "--db", db->path(), "--report", path, "--yes"});
  EXPECT_EQ(o.out, std::string(kConfirm) + "y\n" + kImported);
  EXPECT_EQ(o.exitCode, 0);
  // No progress lines without a terminal: the preview before the question, the safety copy after.
  EXPECT_EQ(
      detailProblem(o.err, {"将删除数据库 " + db->path() + " 中 ", "  表 " + report.table + ": ", "数据文件中的表文件",
                            "（与数据库相符）", "安全副本（导入前数据库中的数据）: " + root_, "安全副本 SHA-256: "}),
      "");
  EXPECT_EQ(rowCount(*db, report.table), 1u) << report.table;
  EXPECT_FALSE(fs::exists(workFolder()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliEveryKind, ::testing::Range(1, 6),
                         [](const auto& info) { return "Kind" + std::to_string(info.param); });

}  // namespace
}  // namespace halvoris::test
