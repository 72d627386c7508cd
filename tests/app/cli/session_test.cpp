// What every database command shares, through the built program: the database and report paths
// under every locale, on the server too, and the login's password, which never shows.

#include "tests/app/cli/cli_fixture.h"

namespace halvoris::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Users' folders: Chinese folder and file names, blanks, the 500-byte limit, and a program folder
// of Chinese characters, under every locale the program may start in. The names reach the
// engine and the file system as UTF-8 whatever the locale says.

struct LocaleCase {
  const char* name;
  Env env;
};

struct PathCase {
  const char* name;
  std::string db;      // under the test's folder
  std::string report;  // under the test's folder
  bool fits;           // within the 500 bytes that the path may take in code page 936
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Chinese characters (3 bytes in UTF-8, 2 in code page 936) and ASCII filling up to a path of
// `cp936Bytes` from `root`, in folders that each stay under the file system's 255-byte limit.
std::string pathOfLength(const std::string& root, std::size_t cp936Bytes) {
  std::string path = root;
  std::size_t length = root.size();
  while (length + 1 + 2 * 60 + 10 < cp936Bytes) {
    path += "/";
    for (int i = 0; i < 60; ++i) path += "数";
    length += 1 + 2 * 60;
  }
  path += "/";
  ++length;
  const std::string file = "K.fdb";
  path += std::string(cp936Bytes - length - file.size(), 'x') + file;
  return path;
}

std::string printablePathCase(const ::testing::TestParamInfo<std::tuple<LocaleCase, PathCase>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

class CliPaths : public Cli, public ::testing::WithParamInterface<std::tuple<LocaleCase, PathCase>> {};

TEST_P(CliPaths, TestAndImportFindTheDatabaseAndTheReport) {
  const auto& [locale, c] = GetParam();
  // The program itself in a Chinese folder with a blank: its work folder is made there.
  const std::string programFolder = root_ + "/程序 文件";
  fs::create_directories(programFolder);
  const std::string exe = programFolder + "/halvoris-cli";
  fs::create_hard_link(exe_, exe);
  exe_ = exe;

  auto db = demoDatabase(1);
  const ChangedReport changed = changedDemoReport(1);
  std::string dbPath = c.db.empty() ? pathOfLength(root_, c.fits ? 500 : 501) : root_ + "/" + c.db;
  fs::create_directories(fs::path(dbPath).parent_path());
  fs::rename(db->path(), dbPath);
  const std::string reportPath = root_ + "/" + c.report;
  fs::create_directories(fs::path(reportPath).parent_path());
  testkit::writeBytes(reportPath, changed.bytes);

  const Outcome test = cli({"test", "--kind", "1", "--db", dbPath}, locale.env);
  const Outcome import = cli({"import", "--kind", "1", "--db", dbPath, "--report", reportPath, "--yes"}, locale.env);
  fs::rename(dbPath, db->path());
  if (!c.fits) {
    EXPECT_EQ(test.out, "信息: 本地数据库路径长度不能超500个字符！\n");
    EXPECT_EQ(detailProblem(test.err, {"501 字节"}), "");
    EXPECT_EQ(import.out, "信息: 本地数据库路径长度不能超500个字符！\n");
    EXPECT_GT(rowCount(*db, changed.table), 1u);
    return;
  }
  EXPECT_EQ(test.out, kConnected) << test.err;
  EXPECT_EQ(test.exitCode, 0);
  EXPECT_EQ(import.out, std::string(kConfirm) + "y\n" + kImported) << import.err;
  EXPECT_EQ(import.exitCode, 0);
  EXPECT_EQ(rowCount(*db, changed.table), 1u);
  EXPECT_FALSE(fs::exists(programFolder + "/OvindaleTemp"));  // made there, and removed after the import
  // The run log names both paths as they are, in UTF-8.
  const std::string log = readFile(root_ + "/state/halvoris/import.log");
  EXPECT_NE(log.find("数据库: " + dbPath + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("数据文件: " + reportPath + "（"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CliPaths,
    ::testing::Combine(
        ::testing::Values(LocaleCase{"Unset", {}}, LocaleCase{"C", {{"LC_ALL", "C"}}},
                          LocaleCase{"POSIX", {{"LANG", "POSIX"}}}, LocaleCase{"CUtf8", {{"LC_ALL", "C.UTF-8"}}},
                          LocaleCase{"ZhCnUtf8", {{"LANG", "zh_CN.UTF-8"}}}),
        ::testing::Values(PathCase{"Chinese", "桌面/数据/企业.fdb", "桌面/上报/K企业报表.dat", true},
                          PathCase{"Blanks", "my data/corp db.fdb", "report files/K report 2023.dat", true},
                          PathCase{"Exactly500Bytes", "", "上报/K.dat", true},
                          PathCase{"Over500Bytes", "", "上报/K.dat", false})),
    printablePathCase);

// A damaged report in a Chinese folder: the detail names it and its entry, under every locale.
class CliDamagedReportPath : public Cli, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(CliDamagedReportPath, NamesTheReportAndItsEntry) {
  auto db = demoDatabase(1);
  const std::string reportPath = root_ + "/桌面/上报 文件/K企业报表.dat";
  fs::create_directories(fs::path(reportPath).parent_path());
  testkit::writeBytes(reportPath, testkit::withBadCrc(changedDemoReport(1).bytes, 0));
  const Outcome o = cli({"import", "--kind", "1", "--db", db->path(), "--report", reportPath, "--yes"}, GetParam().env);
  EXPECT_EQ(o.out, kDamaged);
  EXPECT_EQ(detailProblem(o.err, {"数据文件: " + reportPath, "条目: TB_CORP_BASIC_INFO.cds", "CRC"}), "");
}

INSTANTIATE_TEST_SUITE_P(Locales, CliDamagedReportPath,
                         ::testing::Values(LocaleCase{"Unset", {}}, LocaleCase{"C", {{"LC_ALL", "C"}}},
                                           LocaleCase{"ZhCnUtf8", {{"LANG", "zh_CN.UTF-8"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Through the server on 127.0.0.1 ("localhost:path"): the client hands the name on as UTF-8 and
// the server opens it. Only in the server group, which starts the server.
class CliServerPaths : public Cli, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(CliServerPaths, TestAndImportReachADatabaseInAChineseFolder) {
  if (!fs::exists("/usr/sbin/firebird")) GTEST_SKIP() << "no Firebird server installed";
  const std::string folder = root_ + "/企业 数据";
  fs::create_directories(folder);
  for (const std::string& f : {root_, folder}) fs::permissions(f, fs::perms::all);  // the server runs as firebird
  const std::string path = folder + "/物业.fdb";
  const db::DbLogin login = db::dbLoginFromEnvironment();
  setUpProcessLocale();  // as the programs do, for this process's own attach
  db::createServerDemoDatabase(path, login, Kind::Prop);
  const std::string report = root_ + "/上报/W企业.dat";
  fs::create_directories(root_ + "/上报");
  testkit::writeBytes(report, testkit::buildReportFile(testkit::demoReportContent(Kind::Prop)));
  const std::string db = testkit::serverPrefix() + path;
  const Outcome test = cli({"test", "--kind", "2", "--db", db}, GetParam().env);
  EXPECT_EQ(test.out, kConnected) << test.err;
  const Outcome import = cli({"import", "--kind", "2", "--db", db, "--report", report, "--yes"}, GetParam().env);
  EXPECT_EQ(import.out, std::string(kConfirm) + "y\n" + kImported) << import.err;
  EXPECT_EQ(import.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, CliServerPaths,
                         ::testing::Values(LocaleCase{"Unset", {}}, LocaleCase{"C", {{"LC_ALL", "C"}}},
                                           LocaleCase{"POSIX", {{"LANG", "POSIX"}}},
                                           LocaleCase{"CUtf8", {{"LC_ALL", "C.UTF-8"}}},
                                           LocaleCase{"ZhCnUtf8", {{"LANG", "zh_CN.UTF-8"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The password of the login never shows, whatever the outcome.

TEST_F(Cli, ThePasswordIsNeverPrinted) {
  const std::string secret = "some-secret";
  const Env env{{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", secret}};
  auto db = demoDatabase(1);
  const std::string report = writeReport("K-report.dat", changedDemoReport(1).bytes);
  const std::string damaged = writeReport("K-damaged.dat", testkit::withBadCrc(changedDemoReport(1).bytes, 0));
  const std::vector<std::vector<std::string>> runs{
      {"test", "--kind", "1", "--db", db->path()},
      {"test", "--kind", "1", "--db", db->folder() + "/absent.fdb"},
      {"test", "--kind", "1", "--db", "localhost:" + db->folder() + "/absent.fdb"},
      {"test", "--kind", "2", "--db", db->path()},
      {"import", "--kind", "1", "--db", db->path(), "--report", report},
      {"import", "--kind", "1", "--db", db->path(), "--report", damaged, "--yes"},
      {"import", "--kind", "1", "--db", db->path(), "--report", report, "--yes"},
  };
  for (const auto& args : runs) {
    const Outcome o = cli(args, env);
    EXPECT_EQ(o.out.find(secret), std::string::npos) << args.at(1) << " " << args.back() << ": " << o.out;
    EXPECT_EQ(o.err.find(secret), std::string::npos) << args.at(1) << " " << args.back() << ": " << o.err;
    EXPECT_NE(o.out, "");  // each run told its outcome
  }
}

}  // namespace
}  // namespace halvoris::test
