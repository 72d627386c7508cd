// The command line as scripts and people run it: the built program in a child process, with a
// registry, a Firebird lock folder and a mutex folder of the test's own, and no terminal unless a
// case gives it one. Each test runs its own copy of the program, so each has its own work folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/import_road.h"
#include "common/kinds.h"
#include "common/named_mutex.h"
#include "common/process_locale.h"
#include "data/client/login.h"
#include "server_database.h"
#include "testkit/demo_data.h"
#include "testkit/demo_report.h"
#include "testkit/firebird_fixture.h"
#include "testkit/report_builder.h"
#include "testkit/temp_registry.h"

namespace halvoris::test {
namespace {

namespace fs = std::filesystem;

using Env = std::vector<std::pair<std::string, std::string>>;

// What one run of the program left behind. cli() fills it after the child has ended; an exitCode
// still at -1 means no run was recorded.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;  // what the program wrote to standard error (or to the terminal, when it has one)
};

// These texts are compared with the whole of standard output, line ends included, so a stray line
// or a missing "\n" fails a case just as a wrong word does.
constexpr const char* kConnected = "信息: 成功连接到数据库。\n";
// Two lines of text, then the answer. With --yes, or without a terminal, the program prints the
// answer itself, so callers append "y\n" or "n\n"; on a terminal they append the "[y/n] " prompts
// instead.
constexpr const char* kConfirm =
    "警告: 注意：导入上报数据必须在系统数据库为空时进行。\n数据库中有数据时会删除已有数据。是否导入？\n";
constexpr const char* kImported = "信息: 数据导入成功！\n";

// Standard error holds only detail lines, and they hold every one of `words`; "" when so, else
// what is wrong.
std::string detailProblem(const std::string& err, const std::vector<std::string>& words) {
  // The result is a text rather than a bool so that EXPECT_EQ(detailProblem(...), "") prints the
  // reason when it fails. An empty `err` has no lines to object to, so it passes here and fails in
  // the loop below as soon as one word is expected.
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("详细信息: ")) return "not a detail line: " + line;
  // Words are looked for in the whole text, in no particular order and not tied to one line, so a
  // case may list fragments of several detail lines.
  for (const std::string& w : words)
    if (err.find(w) == std::string::npos) return "no '" + w + "' in:\n" + err;
  return {};
}

// The optional from Kind::fromNumber is dereferenced unchecked, here and in the other helpers that
// take an int, so `kind` must be one of the numbers 1 to 5 that the program accepts.
std::string captionOf(int kind) { return std::string(kindCaption(*Kind::fromNumber(kind))); }
std::string notThisKindsDatabase(int kind) {
  return "信息: 选择的数据库不是Halvoris(" + captionOf(kind) + "版)的数据库。\n";
}

std::string readFile(const std::string& path) {
  // Binary mode and a copy of the stream buffer keep each byte as it is. A file that cannot be
  // opened gives "", which makes a missing output look like an empty one.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Fills in placeholders such as {db}. After each replacement the search goes on behind the
// inserted value, so a value that contains its own placeholder does not loop for ever. Names are
// handled in map order: {db} before {dir}.
std::string replaced(std::string s, const std::map<std::string, std::string>& vars) {
  for (const auto& [name, value] : vars)
    for (std::size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + value.size()))
      s.replace(at, name.size(), value);
  return s;
}

// The vector is taken by value, so the expected words inside a test parameter stay untouched while
// the copy is filled in.
std::vector<std::string> replaced_all(std::vector<std::string> v, const std::map<std::string, std::string>& vars) {
  for (std::string& s : v) s = replaced(s, vars);
  return v;
}

// A pseudo-terminal whose input is typed ahead; the program's terminal output is read back.
class Terminal {
 public:
  // Opens both ends. The slave can be opened only after grantpt and unlockpt have succeeded on the
  // master. O_NOCTTY keeps the pair from becoming the test process's controlling terminal, and
  // O_CLOEXEC keeps these two descriptors out of the child, which gets duplicates at 0 and 2
  // instead.
  Terminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("cannot open the pty's slave");
  }
  ~Terminal() {
    ::close(slave_);
    ::close(master_);
  }
  // Called before the program starts: the terminal holds the keys until the child reads them. They
  // pass through the line discipline, so "\x04" arrives as end of input and not as a character. A
  // short write counts as failure, since half an answer would test something else.
  void type(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("cannot type on the pty");
  }
  // Everything shown so far (our slave end stays open, so nothing is lost when the program ends).
  std::string screen() {
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The switch to non-blocking reads just above is what ends the loop below. With the slave
    // still open there is no end of file, so a blocking read would wait for ever once the output
    // is used up; now it returns -1 and the loop stops.
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }
  // Lent, not handed over: the destructor closes it, so the Terminal must outlive the run that
  // uses it.
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Fixture for the tests below. It gives each test a temporary folder with the program in bin,
// reports in reports, mutexes in run and the program's state in state; cli() points the child at
// them through its environment. Tests prepare a database and a report, call cli(), then compare
// the Outcome and the database. Tests that run at the same time therefore do not meet in each
// other's mutexes or work folders.
class Cli : public ::testing::Test {
 protected:
  Cli() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer; the
    // string's own storage serves, and holds the final path afterwards.
    std::string tmpl = (fs::temp_directory_path() / "halvoris-cli-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    fs::create_directories(root_ + "/bin");
    fs::create_directories(root_ + "/reports");
    // Made with mode 0700, as a runtime folder is expected to be: open to its owner and nobody
    // else. holdMutex() points this process at the same folder.
    runDir_ = root_ + "/run";
    ::mkdir(runDir_.c_str(), 0700);
    exe_ = root_ + "/bin/halvoris-cli";
    std::error_code ec;
    // A link costs nothing and still gives the program a path of its own, next to which it makes
    // its work folder. Links cannot cross file systems, so when the temporary folder is on another
    // one the error code is set and the file is copied instead.
    fs::create_hard_link(HALVORIS_CLI_PATH, exe_, ec);
    if (ec) fs::copy_file(HALVORIS_CLI_PATH, exe_);
  }
  ~Cli() override {
    // The overload with an error code does not report failure by throwing, which a destructor must
    // not do. What cannot be removed is left behind without failing the test.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs the program in the test's folder. Standard input is /dev/null, or the terminal (which
  // then also takes standard error); `env` adds to or replaces the controlled environment.
  Outcome cli(const std::vector<std::string>& args, const Env& env = {}, Terminal* terminal = nullptr) {
    // The child gets just these variables and not the environment of the test process, so the
    // developer's LANG, LC_ALL or ISC_USER cannot change a result. That is also what makes the
    // "Unset" locale case really unset.
    std::map<std::string, std::string> vars{{"HALVORIS_REGISTRY", registry_.path()},
                                            {"XDG_RUNTIME_DIR", runDir_},
                                            {"XDG_STATE_HOME", root_ + "/state"},
                                            {"PATH", "/usr/bin:/bin"}};
    // Passed through when the test process has one, so that the child and this process, which both
    // open the same databases, use the same Firebird lock folder.
    if (const char* lock = std::getenv("FIREBIRD_LOCK")) vars["FIREBIRD_LOCK"] = lock;
    // Comes last, so a case can replace a default as well as add a variable.
    for (const auto& [name, value] : env) vars[name] = value;
    // envText owns the "name=value" strings and envp merely points into them. Pointers are taken
    // after the vector is complete: a later push_back could move the strings, and short ones carry
    // their characters inside the object, so the pointers would dangle.
    std::vector<std::string> envText;
    for (const auto& [name, value] : vars) envText.push_back(name + "=" + value);
    std::vector<char*> envp, argv{exe_.data()};
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    // A copy, because argv needs pointers to writable characters and `args` is const. It has to
    // live until posix_spawn returns. argv[0] is already the program's path, so a caller passes
    // just what follows it.
    std::vector<std::string> argText(args);
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Both files are truncated by each run. That is why the Outcome takes their contents at the
    // end of cli(), and why a test can make several runs and compare them later.
    const std::string outPath = root_ + "/stdout", errPath = root_ + "/stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child starts in the test's folder, so a relative path it might use cannot land in the
    // folder the tests were started from.
    posix_spawn_file_actions_addchdir_np(&fa, root_.c_str());
    // With a terminal, input and standard error are the same device, while standard output still
    // goes to its file. So o.out stays exact text, and progress lines and echoed keys end up in
    // o.err.
    if (terminal) {
      posix_spawn_file_actions_adddup2(&fa, terminal->slave(), 0);
      posix_spawn_file_actions_adddup2(&fa, terminal->slave(), 2);
    } else {
      // Reading /dev/null gives end of input at once, so a question that is asked anyway cannot
      // hang the test.
      posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno. The file actions are
    // destroyed before the result is looked at, so they are released on both ways out.
    const int rc = ::posix_spawn(&pid, exe_.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start " + exe_);
    int status = 0;
    ::waitpid(pid, &status, 0);

    Outcome o;
    // A child killed by a signal is reported as the shell does it: 128 plus the signal, for
    // example 139 for SIGSEGV (11). A crash therefore cannot be mistaken for the exit codes 0, 1
    // and 2 that the cases expect.
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = readFile(outPath);
    // The terminal is read after waitpid, when the child has written all it is going to write; an
    // earlier non-blocking read could miss the last lines.
    o.err = terminal ? terminal->screen() : readFile(errPath);
    return o;
  }

  // A demo database of the kind, beside the test's other files.
  static std::unique_ptr<testkit::TempDatabase> demoDatabase(int kind) {
    // Each statement gets its own ";" and the whole is run as one script. The caller owns the
    // database and should keep the pointer for as long as it uses the path.
    auto db = std::make_unique<testkit::TempDatabase>();
    std::string script;
    for (const std::string& s : testkit::demoDatabaseStatements(*Kind::fromNumber(kind))) script += s + ";\n";
    db->run(script);
    return db;
  }

  // Returns the full path for use in the arguments. The first letter of `name` matters: the
  // program checks it against the kind before it looks inside the file.
  std::string writeReport(const std::string& name, const std::string& bytes) const {
    const std::string path = root_ + "/reports/" + name;
    testkit::writeBytes(path, bytes);
    return path;
  }

  // Holds a named mutex where the program looks for it, as another running program would.
  std::unique_ptr<NamedMutex> holdMutex(const std::string& name) const {
    // The mutex is looked up through XDG_RUNTIME_DIR, so this process borrows the child's value
    // while it creates the mutex and then puts its own back. The mutex is held as long as the
    // returned pointer lives.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the setenv that follows may invalidate the text `old` points to.
    // Afterwards `old` is tested for null and nothing more, which tells an unset variable from an
    // empty one.
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runDir_.c_str(), 1);
    auto mutex = std::make_unique<NamedMutex>(name);
    if (old)
      ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    // If the mutex had existed before, some other process would be holding it and the case would
    // pass for the wrong reason.
    EXPECT_TRUE(mutex->valid() && !mutex->alreadyExisted()) << name;
    return mutex;
  }

  // The program makes this folder beside its own executable, hence under bin. A test that moves
  // the program, as CliPaths does, has to look elsewhere.
  std::string workFolder() const { return root_ + "/bin/OvindaleTemp"; }

  // A registry file for this test alone. Tests add values to it before they call cli(), which
  // hands its path to the child.
  testkit::TempRegistry registry_;
  std::string root_, runDir_, exe_;
};

// Every row of every catalogue and system-information table, and every generator's value.
std::map<std::string, std::vector<std::string>> snapshot(const testkit::TempDatabase& db, int kind) {
  // Two snapshots are equal when tables, rows and generator values are all equal, which is how the
  // tests show that a refused import changed nothing. `kind` is the kind of the database itself,
  // not the one given on the command line.
  std::map<std::string, std::vector<std::string>> s;
  const Kind k = *Kind::fromNumber(kind);
  auto tables = testkit::tableDefs(k);
  tables.push_back(testkit::systemInfoTableDef(k));
  for (const testkit::TableDef& t : tables) {
    auto& lines = s[t.name];
    for (const auto& row : db.query("select * from " + t.name)) {
      std::string line;
      for (const std::string& cell : row) line += cell + "|";
      lines.push_back(line);
    }
    // A select without "order by" promises no order, so the rows are sorted before they are
    // compared.
    std::sort(lines.begin(), lines.end());
    // gen_id with a step of 0 reads a generator without moving it, so taking a snapshot does not
    // alter what it measures. rdb$database has exactly one row, the one .at(0) takes. The prefix
    // "generator " keeps these entries apart from the tables; the restore test relies on it.
    if (!t.generator.empty())
      s["generator " + t.generator] = db.query("select gen_id(" + t.generator + ", 0) from rdb$database").at(0);
  }
  return s;
}

// A demo report that differs from the demo database: one table keeps a single row.
struct ChangedReport {
  // The complete file, ready for writeReport() or for withBadCrc().
  std::string bytes;
  std::string table;  // the table left with one row
};

// Takes the first suitable table and cuts it to one row. The demo database has several rows there,
// so after an import a count of 1 shows that the report's data replaced the old data, and a count
// above 1 that it did not.
ChangedReport changedDemoReport(int kind) {
  testkit::ReportContent content = testkit::demoReportContent(*Kind::fromNumber(kind));
  for (auto& [entry, rows] : content.rows) {
    // Entries are numbered from 1 and the table list from 0: entry 1 belongs to tables[0]. Entry
    // 1, which carries the enterprise's code, is left whole by the test for entry > 1.
    const std::string& name = content.tables.at(entry - 1).name;
    if (entry > 1 && rows.size() > 1 && name != "TB_CORP_PHOTO" && name != "TB_USER_PHOTO" &&
        name != "TB_YEAR_REPORT_INFO") {
      // `rows` refers into `content`, so the cut has to come before buildReportFile, which then
      // builds the file from the shortened table.
      rows.resize(1);
      return {testkit::buildReportFile(content), name};
    }
  }
  // Reached when no demo table qualifies. Throwing stops the test at its cause instead of letting
  // an unchanged report pass for a changed one.
  throw std::logic_error("no table with several demo rows");
}

// The name is put into the statement as it stands, so it must be a plain table name such as
// ChangedReport::table.
std::size_t rowCount(const testkit::TempDatabase& db, const std::string& table) {
  return db.query("select * from " + table).size();
}

// ---------------------------------------------------------------------------------------------
// Usage errors: nothing is looked up, nothing is printed on standard output.

class CliUsage : public Cli, public ::testing::WithParamInterface<std::vector<std::string>> {};

// Checks the first line of the usage and not the full text. Exit code 2 sets a wrong command line
// apart from a command that ran and failed, which gives 1.
TEST_P(CliUsage, ExitsTwoWithTheUsageText) {
  const Outcome o = cli(GetParam());
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_NE(o.err.find("usage: halvoris-cli test --kind K [--db PATH]"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
}

// Covers a missing or unknown command, options without their value, options that belong to the
// other command (--yes and --report with test), a stray word, and an import without --report.
// Kinds are tried on both sides of the range 1 to 5, and "12" makes sure that a valid first digit
// is not enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        std::vector<std::string>{}, std::vector<std::string>{"frobnicate"}, std::vector<std::string>{"--kind", "1"},
        std::vector<std::string>{"test", "--kind", "0"}, std::vector<std::string>{"test", "--kind", "6"},
        std::vector<std::string>{"test", "--kind", "12"}, std::vector<std::string>{"test", "--kind", "x"},
        std::vector<std::string>{"test", "--kind", ""}, std::vector<std::string>{"test", "--kind"},
        std::vector<std::string>{"test", "--kind", "1", "--db"}, std::vector<std::string>{"test", "--bogus"},
        std::vector<std::string>{"test", "--kind", "1", "--yes"}, std::vector<std::string>{"test", "--report", "K.dat"},
        std::vector<std::string>{"test", "extra"}, std::vector<std::string>{"import", "--kind", "1"},
        std::vector<std::string>{"import", "--kind", "1", "--yes"},
        std::vector<std::string>{"import", "--kind", "1", "--report"},
        std::vector<std::string>{"import", "--report", "K.dat", "--kind", "9"}));

// ---------------------------------------------------------------------------------------------
// The test command: where the kind and the path come from, and the check's outcomes.

struct TestCase {
  const char* name;
  // Not necessarily the kind the command asks for: "WrongKind" makes a database of kind 2 and
  // tests it as kind 1.
  int dbKind;  // the demo database of the case
  // Registry: edition key and "name=value", "" for the key alone, or a line of the file's own format.
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> args;  // after "test"; {db} and {dir} are replaced
  // Empty for most cases; "NoClientLibrary" uses it to point the program at a client library that
  // does not exist.
  Env env;
  std::string heldMutex;  // held by "another program" while the command runs
  std::string out;        // the whole standard output
  int exitCode;
  // The default lets a case end after exitCode, and then standard error must be empty.
  std::vector<std::string> detail = {};  // words of the detail on standard error (none: it stays empty)
};

// GoogleTest finds this through the parameter's namespace and prints the case's name in failure
// messages; without it the struct would appear as raw bytes.
void PrintTo(const TestCase& c, std::ostream* os) { *os << c.name; }

class CliTestCommand : public Cli, public ::testing::WithParamInterface<TestCase> {};

TEST_P(CliTestCommand, PrintsTheCheckAndExits) {
  const TestCase& c = GetParam();
  auto db = demoDatabase(c.dbKind);
  const std::map<std::string, std::string> vars{{"{db}", db->path()}, {"{dir}", db->folder()}};
  for (const auto& [key, value] : c.values) {
    const std::string v = replaced(value, vars);
    // Tested before the split at "=", since a raw line such as "DBLocPath"=dword:00000001 contains
    // one too. Raw lines are how a case stores a value that is not a string.
    if (v.starts_with('"')) {
      registry_.setRaw(key, v);
      continue;
    }
    // Splits at the first "=", so a value may contain more of them. "DBLocPath=test.fdb" becomes
    // the name DBLocPath and the value test.fdb; "" has no "=", and stands for an edition key
    // without values.
    const std::size_t eq = v.find('=');
    registry_.set(key, eq == std::string::npos ? "" : v.substr(0, eq), eq == std::string::npos ? "" : v.substr(eq + 1));
  }
  std::vector<std::string> args{"test"};
  for (const std::string& a : c.args) args.push_back(replaced(a, vars));
  // Declared outside the if so that the mutex stays held until the end of the test, and so during
  // the run below.
  std::unique_ptr<NamedMutex> held;
  if (!c.heldMutex.empty()) held = holdMutex(c.heldMutex);

  const Outcome o = cli(args, c.env);
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.exitCode, c.exitCode);
  // Silence is checked as strictly as speech: a case without detail words fails on any output to
  // standard error. The words may hold {db} and {dir} as well, so they are filled in first.
  if (c.detail.empty())
    EXPECT_EQ(o.err, "");
  else
    EXPECT_EQ(detailProblem(o.err, replaced_all(c.detail, vars)), "");
}

// The text names gds32.dll whatever library was really looked for, and it comes on standard output
// with no detail line.
const std::string kNotFound =
    "Application Error: InterBase library gds32.dll not found in the path. Please install InterBase to use this "
    "functionality\n";

// The first cases settle where the path comes from: --db beats DBLocPath, quotes and blanks around
// a value are dropped, and a relative path is joined to AppPath. Foreign databases are recognised
// in two ways. In "WrongKind" the system-information table has another name, so the query fails;
// in "FirstInstalledEditionWins" the table is found, but the enterprise code ends in B where kind
// 2 needs W.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliTestCommand,
    ::testing::Values(
        TestCase{"DbGiven", 1, {}, {"--kind", "1", "--db", "{db}"}, {}, "", kConnected, 0},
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
  // The next kind, with 5 wrapping round to 1: 1 gives 2, and 5 gives 5 % 5 + 1 = 1. Each kind is
  // thus tried once as the owner and once as the stranger.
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
  // Guards the check at the end: if the table had one row from the start, a count of 1 after the
  // import would prove nothing.
  ASSERT_GT(rowCount(*db, report.table), 1u);
  // The report's name has to start with a letter of its kind, or the import is refused before the
  // file is opened.
  const std::string letter(KindLetters(*Kind::fromNumber(kind)));
  const std::string path = writeReport(letter + "-report.dat", report.bytes);

  const Outcome o = cli({"import", "--kind", std::to_string(kind), "--db", db->path(), "--report", path, "--yes"});
  // With --yes the question is still printed, followed by the "y" the program gives itself, so a
  // script's log shows what was agreed to.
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

// Range leaves out its end, so this runs kinds 1 to 5.
INSTANTIATE_TEST_SUITE_P(Kinds, CliEveryKind, ::testing::Range(1, 6),
                         [](const auto& info) { return "Kind" + std::to_string(info.param); });

// ---------------------------------------------------------------------------------------------
// The import command's road: refusals leave the database as it was.

enum class Report { Changed, Damaged, Missing };

struct ImportCase {
  const char* name;
  std::vector<std::string> args;  // after "import"; {db} and {report} are replaced
  // Its first letter decides whether the name fits the kind; the contents of the report are those
  // of kind 1 in each case.
  std::string reportName;
  // Changed writes the altered demo report, Damaged the same with a broken checksum, and Missing
  // writes no file at all.
  Report report;
  std::string heldMutex;
  std::string out;
  int exitCode;
  bool unpacked;                         // the run got as far as the work folder (it is kept after a failure)
  std::vector<std::string> detail = {};  // words of the detail on standard error (none: it stays empty)
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class CliImportCommand : public Cli, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(CliImportCommand, WalksTheImportRoad) {
  const ImportCase& c = GetParam();
  auto db = demoDatabase(1);
  const ChangedReport changed = changedDemoReport(1);
  // Built here even when no file is written, so that {report} can be filled in for the
  // "MissingReport" case too.
  std::string reportPath = root_ + "/reports/" + c.reportName;
  if (c.report == Report::Changed) writeReport(c.reportName, changed.bytes);
  // Breaks the checksum of the entry at index 0, which is the TB_CORP_BASIC_INFO.cds that the
  // "DamagedReport" case expects in the detail.
  if (c.report == Report::Damaged) writeReport(c.reportName, testkit::withBadCrc(changed.bytes, 0));
  std::vector<std::string> args{"import"};
  for (const std::string& a : c.args) args.push_back(replaced(a, {{"{db}", db->path()}, {"{report}", reportPath}}));
  std::unique_ptr<NamedMutex> held;
  if (!c.heldMutex.empty()) held = holdMutex(c.heldMutex);
  // Taken after all preparation and right before the run, so any difference found later comes from
  // the run.
  const auto before = snapshot(*db, 1);

  const Outcome o = cli(args);
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.exitCode, c.exitCode);
  // The question comes with the preview of what the import deletes.
  std::vector<std::string> detail = c.detail;
  // Added to the case's own words, so the table of cases need not repeat it. As a result `detail`
  // is empty just for runs that were refused before the question and gave no reason on standard
  // error, such as "ProgramRunning".
  if (o.out.starts_with(kConfirm)) detail.push_back("将删除数据库 {db} 中 ");
  if (detail.empty())
    EXPECT_EQ(o.err, "");
  else
    EXPECT_EQ(detailProblem(o.err, replaced_all(detail, {{"{db}", db->path()}, {"{report}", reportPath}})), "");
  if (c.exitCode == 0)
    EXPECT_EQ(rowCount(*db, changed.table), 1u) << changed.table;
  else
    EXPECT_EQ(snapshot(*db, 1), before);
  // The work folder must be there exactly when a run reached it and then failed. "Yes" reaches it
  // and succeeds, so it is gone; "DamagedReport" reaches it and fails, so it stays; "WrongLetter"
  // does not get that far.
  EXPECT_EQ(fs::exists(workFolder()), c.unpacked && c.exitCode != 0);
}

// The full set of arguments for kind 1 without any question to answer. Cases that differ in an
// argument spell out their own list.
const std::vector<std::string> kImportArgs{"--kind", "1", "--db", "{db}", "--report", "{report}", "--yes"};
const std::string kWrongReport = "信息: 所选择的数据文件不是Halvoris(开发企业版)的上报文件，请重新选择。\n";
// The question and its "y" come first: a damaged or missing report is noticed after the
// confirmation, once the import has begun, which is why those cases also expect the word for a
// rollback in the detail.
const std::string kDamaged = std::string(kConfirm) + "y\n信息: 数据文件已经损坏，数据导入失败！\n";

// The names show that K and A both fit kind 1, in either case of the letter. "OtherKindsDatabase"
// uses a W name, right for its --kind 2, so that the database is what gets refused and not the
// name. The mutex cases show that the program itself and the edition of the chosen kind block an
// import, while another kind's edition does not.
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
                                 false},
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
                                 true,
                                 {"数据文件: {report}", "条目: TB_CORP_BASIC_INFO.cds", "CRC", "已回滚"}},
                      ImportCase{"MissingReport",
                                 kImportArgs,
                                 "K-report.dat",
                                 Report::Missing,
                                 "",
                                 kDamaged,
                                 1,
                                 true,
                                 {"数据文件: {report}", "打不开数据文件", "已回滚"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// On a terminal the confirmation is asked, and each table's copy shows a progress line.

struct TerminalCase {
  const char* name;
  // Everything the user will type, including the line ends; it is sent before the program starts.
  std::string typed;
  int prompts;  // how often "[y/n] " is asked
  bool imports;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class CliOnTerminal : public Cli, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(CliOnTerminal, AsksAndShowsProgress) {
  const TerminalCase& c = GetParam();
  auto db = demoDatabase(1);
  const ChangedReport changed = changedDemoReport(1);
  const std::string path = writeReport("K-report.dat", changed.bytes);
  const auto before = snapshot(*db, 1);
  Terminal terminal;
  // Typed ahead of the run, because cli() does not return until the program has ended and nobody
  // could answer in between.
  terminal.type(c.typed);

  const Outcome o = cli({"import", "--kind", "1", "--db", db->path(), "--report", path}, {}, &terminal);
  std::string prompts;
  // The prompts follow one another without line breaks: the Enter that ends each answer is echoed
  // on the terminal and does not reach the file with standard output.
  for (int i = 0; i < c.prompts; ++i) prompts += "[y/n] ";
  EXPECT_EQ(o.out, kConfirm + prompts + (c.imports ? kImported : ""));
  EXPECT_EQ(o.exitCode, c.imports ? 0 : 1);
  // The number of entries the import copies. It serves as the total in each progress line and,
  // since the last line counts up to it, as the number of the last table.
  const std::string n = std::to_string(importedEntryCount(Kind::Dev, 2));
  // The program ends its lines with "\n"; the terminal's output processing turns that into "\r\n"
  // on the way to the master side.
  const std::string first = "[1/" + n + "] TB_CORP_BASIC_INFO\r\n";
  const std::string last = "[" + n + "/" + n + "] " + std::string(tableName(Kind::Dev, std::stoi(n))) + "\r\n";
  // Compares "was it found" with "should it import", so one line checks both directions: progress
  // must show for an import and must be absent after a No.
  EXPECT_EQ(o.err.find(first) != std::string::npos, c.imports) << o.err;
  EXPECT_EQ(o.err.find(last) != std::string::npos, c.imports) << o.err;
  if (c.imports)
    EXPECT_EQ(rowCount(*db, changed.table), 1u);
  else
    EXPECT_EQ(snapshot(*db, 1), before);
}

// "maybe", an empty line and "Y" make three prompts: the first two are not answers, and a capital
// letter is accepted. "\x04" is Ctrl-D, which at the start of a line means end of input and is
// taken as No.
INSTANTIATE_TEST_SUITE_P(Cases, CliOnTerminal,
                         ::testing::Values(TerminalCase{"Yes", "y\n", 1, true}, TerminalCase{"No", "n\n", 1, false},
                                           TerminalCase{"AskedAgainUntilAnswered", "maybe\n\nY\n", 3, true},
                                           TerminalCase{"EndOfInputIsNo", "\x04", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// --dry-run shows what an import would delete and write and changes nothing; restore puts a
// safety copy back.

std::vector<fs::path> filesIn(const std::string& folder) {
  // A folder that does not exist sets the error code and yields an empty list, so "no safety
  // copies" looks the same whether or not the folder was ever made. Sorting removes the arbitrary
  // order of directory entries.
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

struct DryRunCase {
  const char* name;
  std::string reportName;
  // The import must be refused, yet the preview is still shown, so this also decides which detail
  // is expected.
  bool otherEnterprise;  // the report carries another enterprise's code
  std::string out;
  int exitCode;
};
void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.name; }

class CliDryRun : public Cli, public ::testing::WithParamInterface<DryRunCase> {};

TEST_P(CliDryRun, ShowsThePreviewAndChangesNothing) {
  const DryRunCase& c = GetParam();
  auto db = demoDatabase(1);
  testkit::ReportContent content = testkit::demoReportContent(Kind::Dev);
  if (c.otherEnterprise) {
    testkit::TableDef& t = content.tables[0];
    // rows[1] and tables[0] are the same table, since rows are keyed by entry number. Just the
    // code in its first row is changed, so the enterprise is the one thing that does not match.
    content.rows[1].at(0)[static_cast<std::size_t>(t.columnIndex("FULL_CORPCODE"))] = Value::text("K-OTHER");
  }
  const std::string path = writeReport(c.reportName, testkit::buildReportFile(content));
  const auto before = snapshot(*db, 1);

  // Given without --yes and without a terminal: a dry run asks nothing, and its whole standard
  // output is the final message.
  const Outcome o = cli({"import", "--kind", "1", "--db", db->path(), "--report", path, "--dry-run"});
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.exitCode, c.exitCode);
  // Tells the two failures apart. Another enterprise's report exits with 1 but after the preview;
  // a wrong first letter exits with 1 before there is anything to preview.
  if (c.exitCode == 0 || c.otherEnterprise) {
    EXPECT_EQ(
        detailProblem(o.err, {"将删除数据库 " + db->path() + " 中 50 个表的共 ",
                              "  表 TB_CORP_BASIC_INFO: ", "数据文件中的表文件（", "  TB_CORP_BASIC_INFO.cds: ",
                              c.otherEnterprise ? "数据文件的企业代码: K-OTHER（与数据库不相符" : "（与数据库相符）"}),
        "");
  }
  EXPECT_EQ(snapshot(*db, 1), before);
  EXPECT_FALSE(fs::exists(workFolder()));
  EXPECT_EQ(filesIn(root_ + "/state/halvoris/safety"), std::vector<fs::path>{});  // no copy: nothing is deleted
}

// The exit code says what a real import would meet: 0 if it would go ahead, 1 if the report would
// be refused.
INSTANTIATE_TEST_SUITE_P(Cases, CliDryRun,
                         ::testing::Values(DryRunCase{"WouldImport", "K-report.dat", false,
                                                      "信息: " + std::string(messages::kDryRun) + "\n", 0},
                                           DryRunCase{"OtherEnterprise", "K-report.dat", true,
                                                      "信息: " + std::string(messages::kDryRunRefused) + "\n", 1},
                                           DryRunCase{"WrongLetter", "W-report.dat", false, kWrongReport, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, RestorePutsBackWhatAnImportReplaced) {
  auto db = demoDatabase(3);
  const auto before = snapshot(*db, 3);
  const ChangedReport changed = changedDemoReport(3);
  const std::string report = writeReport("P-report.dat", changed.bytes);
  // An ASSERT, as are the next checks: without a finished import that changed something and left
  // one copy, copies[0] and the rest of the test would have no meaning.
  ASSERT_EQ(cli({"import", "--kind", "3", "--db", db->path(), "--report", report, "--yes"}).exitCode, 0);
  ASSERT_NE(snapshot(*db, 3), before);
  const auto copies = filesIn(root_ + "/state/halvoris/safety");
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = copies[0].string();

  // Without --yes and a terminal the answer is No.
  const Outcome no = cli({"restore", "--kind", "3", "--db", db->path(), "--from", copy});
  EXPECT_EQ(no.exitCode, 1);
  EXPECT_TRUE(no.out.starts_with("警告: 注意：将把数据库恢复为安全副本中 ")) << no.out;
  EXPECT_TRUE(no.out.ends_with("是否恢复？\nn\n")) << no.out;
  // The time of the copy varies from run to run, so its label is looked for and not its value.
  EXPECT_EQ(detailProblem(no.err, {"安全副本: " + copy, "安全副本的时间: ", "表 tbPGProjects: "}), "");

  const Outcome yes = cli({"restore", "--kind", "3", "--db", db->path(), "--from", copy, "--yes"});
  EXPECT_EQ(yes.exitCode, 0) << yes.out << yes.err;
  EXPECT_TRUE(yes.out.ends_with("y\n信息: 数据恢复成功！\n")) << yes.out;
  EXPECT_EQ(detailProblem(yes.err, {"已恢复为安全副本 " + copy, "安全副本（恢复前数据库中的数据）: "}), "");
  // Not const, because the generator values are adjusted below before the comparison.
  auto restored = snapshot(*db, 3);
  // Generators never go back: those the import stepped stay where they are.
  for (auto& [name, lines] : restored)
    if (name.starts_with("generator ")) {
      // Checks that the value did not fall, then overwrites it with the old one. What remains for
      // the EXPECT_EQ after the loop is the tables' rows, which must match exactly.
      EXPECT_GE(std::stoll(lines.at(0)), std::stoll(before.at(name).at(0))) << name;
      lines = before.at(name);
    }
  EXPECT_EQ(restored, before);
  EXPECT_EQ(filesIn(root_ + "/state/halvoris/safety").size(), 2u);  // the restore kept what it replaced

  // A report of the editions is no safety copy, whatever it is named.
  const Outcome notCopy = cli({"restore", "--kind", "3", "--db", db->path(), "--from", report, "--yes"});
  // Refused even with --yes, and with a reason on standard error that names the file.
  EXPECT_EQ(notCopy.exitCode, 1);
  EXPECT_EQ(notCopy.out, "信息: " + std::string(messages::kNotASafetyCopy) + "\n");
  EXPECT_EQ(detailProblem(notCopy.err, {"文件: " + report}), "");
  EXPECT_EQ(cli({"restore", "--kind", "3", "--db", db->path()}).exitCode, 2);  // --from is needed
}

// ---------------------------------------------------------------------------------------------
// Users' folders: Chinese folder and file names, blanks, the 500-byte limit, and a program folder
// of Chinese characters, under every locale the program may start in. The names reach the
// engine and the file system as UTF-8 whatever the locale says.

struct LocaleCase {
  const char* name;
  // Added to the environment cli() builds, which has no locale variables of its own; an empty list
  // therefore runs the program with none.
  Env env;
};

struct PathCase {
  const char* name;
  // Empty means that the test builds a path of exactly 500 or 501 bytes itself, depending on
  // `fits`.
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
  // Adds another folder of 60 characters (180 bytes in UTF-8) while more than 10 bytes would be
  // left after it. That reserve ensures room for the slash and the file name, so the subtraction
  // further down cannot go below zero. At most 131 bytes are left at the end, so the file name
  // stays short enough too.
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

// Joins the two names, as in "ZhCnUtf8_Blanks". GoogleTest wants unique names of letters, digits
// and underscores, so the Chinese paths themselves cannot be used.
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
  // cli() starts whatever exe_ names, so from here on both runs use the program in the Chinese
  // folder.
  exe_ = exe;

  auto db = demoDatabase(1);
  const ChangedReport changed = changedDemoReport(1);
  // 500 bytes is the longest path that must work and 501 the shortest that must be refused, so the
  // pair pins the limit from both sides.
  std::string dbPath = c.db.empty() ? pathOfLength(root_, c.fits ? 500 : 501) : root_ + "/" + c.db;
  fs::create_directories(fs::path(dbPath).parent_path());
  // A rename works within one file system, so the demo database's folder and root_ have to share
  // one. Until it is moved back, `db` points to a path where there is no file.
  fs::rename(db->path(), dbPath);
  const std::string reportPath = root_ + "/" + c.report;
  fs::create_directories(fs::path(reportPath).parent_path());
  testkit::writeBytes(reportPath, changed.bytes);

  const Outcome test = cli({"test", "--kind", "1", "--db", dbPath}, locale.env);
  const Outcome import = cli({"import", "--kind", "1", "--db", dbPath, "--report", reportPath, "--yes"}, locale.env);
  // Moved back before the first check, because rowCount() opens the database at its old path, and
  // the check for a path that is too long returns early.
  fs::rename(dbPath, db->path());
  if (!c.fits) {
    EXPECT_EQ(test.out, "信息: 本地数据库路径长度不能超500个字符！\n");
    EXPECT_EQ(detailProblem(test.err, {"501 字节"}), "");
    EXPECT_EQ(import.out, "信息: 本地数据库路径长度不能超500个字符！\n");
    // The refused import must have left the table with its several rows.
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
  // The line end after the database's path, and the bracket after the report's path below, make
  // sure that the whole name was logged and not a shortened one.
  EXPECT_NE(log.find("数据库: " + dbPath + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("数据文件: " + reportPath + "（"), std::string::npos) << log;
}

// Combine runs each of the 5 locales with each of the 4 paths, 20 tests in all.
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

// The broken entry is found inside the report, so this follows the path from the command line to
// an error raised deep in the import, where a name turned into the locale's encoding would show as
// different bytes.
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
  // mkdtemp made root_ accessible to its owner alone. The server, under its own user, has to pass
  // through root_ and to create and write the database in `folder`, so both are opened.
  for (const std::string& f : {root_, folder}) fs::permissions(f, fs::perms::all);  // the server runs as firebird
  const std::string path = folder + "/物业.fdb";
  // The login comes from the test process's environment and is used to create the database; cli()
  // does not pass ISC_USER or ISC_PASSWORD on to the child.
  const db::DbLogin login = db::dbLoginFromEnvironment();
  setUpProcessLocale();  // as the programs do, for this process's own attach
  db::createServerDemoDatabase(path, login, Kind::Prop);
  const std::string report = root_ + "/上报/W企业.dat";
  fs::create_directories(root_ + "/上报");
  // The unchanged demo report, unlike in the other import tests: what is shown here is that the
  // server finds the database and the import ends well, not which rows changed.
  testkit::writeBytes(report, testkit::buildReportFile(testkit::demoReportContent(Kind::Prop)));
  // The prefix sends the connection through the server; without it the client would take the path
  // as a local file.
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
  // Handed to the child as the login in its environment, so each run below has the password in
  // memory while it writes its messages.
  const Env env{{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", secret}};
  auto db = demoDatabase(1);
  const std::string report = writeReport("K-report.dat", changedDemoReport(1).bytes);
  const std::string damaged = writeReport("K-damaged.dat", testkit::withBadCrc(changedDemoReport(1).bytes, 0));
  // The order matters, as all runs share one database. The import without --yes answers No and the
  // damaged one is rolled back, so the data is intact until the last run replaces it. Together
  // they pass through success, a missing file, a server address, a foreign database, a refusal and
  // a failed import.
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
    // Without this check a run that printed nothing would pass both searches above.
    EXPECT_NE(o.out, "");  // each run told its outcome
  }
}

}  // namespace
}  // namespace halvoris::test
