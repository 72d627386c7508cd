// The command line's output as scripts read it, on every platform: the built program in a child
// process with its output in files. Standard output and error carry UTF-8 with LF line ends, the
// same bytes everywhere (on Windows too, where paths come in the ANSI code page); no database is
// needed for any of these cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/dump_command.h"
#include "app/form/app_texts.h"
#include "common/named_mutex.h"
#include "common/native_path.h"
#include "testkit/platform.h"
#include "testkit/report_builder.h"

namespace halvoris::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string utf8Of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

class CliConsole : public ::testing::Test {
 protected:
  CliConsole() : root_(testkit::makeTempFolder("halvoris-console-")) {
    fs::create_directories(root_ / "run");
    // Chinese folder names on the way to every file the program reads.
    fs::create_directories(folder());
  }
  ~CliConsole() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path folder() const { return root_ / fs::path(u8"上报 数据"); }

  // Found from this program's own folder, which a Windows program names in its own way.
  static fs::path builtProgram() {
    return testkit::currentProgram().parent_path() / HALVORIS_CLI_FROM_HERE / HALVORIS_CLI_NAME;
  }

  Outcome cli(const std::vector<std::string>& args, const fs::path& program = builtProgram()) const {
    testkit::ProgramRun run;
    run.program = program;
    run.args = args;
    run.env = {{"XDG_RUNTIME_DIR", root_.string() + "/run"}, {"HALVORIS_REGISTRY", (root_ / "registry.reg").string()}};
    run.workDir = root_;
    run.output = root_ / "stdout";
    run.errors = root_ / "stderr";
    Outcome o;
    o.exitCode = testkit::runProgram(run);
    o.out = readFile(run.output);
    o.err = readFile(run.errors);
    return o;
  }

  // A sample table file copied under a Chinese name into the Chinese folder.
  fs::path sampleTable() const {
    const fs::path to = folder() / fs::path(u8"国家.cds");
    fs::copy_file(fs::path(HALVORIS_TESTDATA_DIR) / "cds" / "demos" / "country.cds", to);
    return to;
  }

  fs::path root_;
};

TEST_F(CliConsole, UsageGoesToStandardErrorInUtf8WithLineFeeds) {
  const Outcome o = cli({});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(o.err.starts_with("用法 / usage: halvoris-cli test --kind K [--db PATH]\n")) << o.err;
  EXPECT_NE(o.err.find("  K: 1 开发企业, 2 物业企业, 3 估价机构, 4 经济机构, 5 拆迁企业\n"), std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find('\r'), std::string::npos);
}

// The program's output is the dump's own text, byte for byte: no CRLF, no change of encoding.
TEST_F(CliConsole, DumpPrintsTheSameBytesAsTheCommandItself) {
  const fs::path table = sampleTable();
  const fs::path report = folder() / fs::path(u8"报表.dat");
  std::string tableBytes = readFile(table);
  testkit::writeBytes(nativeFromPath(report), testkit::buildReport({{"国家.cds", tableBytes}}));

  for (const fs::path& file : {table, report}) {
    SCOPED_TRACE(utf8Of(file));
    std::ostringstream out, err;
    ASSERT_EQ(runDumpCommand({nativeFromPath(file)}, out, err), 0) << err.str();
    const Outcome o = cli({"dump", nativeFromPath(file)});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, out.str());
    EXPECT_EQ(o.err, "");
    EXPECT_GT(o.out.size(), 100u);
    EXPECT_EQ(o.out.find('\r'), std::string::npos);
  }
}

// The program's own folder may have a Chinese name too.
TEST_F(CliConsole, RunsFromAFolderWithAChineseName) {
  const fs::path table = sampleTable();
  const fs::path copy = folder() / fs::path(u8"程序") / HALVORIS_CLI_NAME;
  fs::create_directories(copy.parent_path());
  fs::copy_file(builtProgram(), copy);
  const Outcome built = cli({"dump", nativeFromPath(table)});
  const Outcome moved = cli({"dump", nativeFromPath(table)}, copy);
  EXPECT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_EQ(moved.out, built.out);
  EXPECT_GT(moved.out.size(), 100u);
}

// A path given in the platform's encoding comes back in UTF-8 within the message. "缺" is C8 B1
// in code page 936, bytes that also read as UTF-8: only a conversion where the path enters the
// message gets it right.
TEST_F(CliConsole, AMissingFileIsNamedInUtf8) {
  const fs::path missing = folder() / fs::path(u8"缺少的表.cds");
  const Outcome o = cli({"dump", nativeFromPath(missing)});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "halvoris-cli dump: " + utf8Of(missing) + ": 文件不存在或不能读取\ncannot load table file " +
                       utf8Of(missing) + ": no such file\n");
}

// Another copy of the tool holds its mutex: both commands refuse before anything else.
TEST_F(CliConsole, AnotherRunningCopyIsRefused) {
  testkit::setEnv("XDG_RUNTIME_DIR", root_.string() + "/run");
  NamedMutex other{std::string(kProgramMutexName)};
  ASSERT_TRUE(other.valid() && !other.alreadyExisted());
  const std::string expected = std::string(kDuplicateRunCaption) + ": " + std::string(kAlreadyRunning) + "\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"test", "--kind", "1"},
        std::vector<std::string>{"import", "--kind", "1", "--report", nativeFromPath(folder() / "K1.dat"), "--yes"}}) {
    SCOPED_TRACE(args[0]);
    const Outcome o = cli(args);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, expected);
  }
}

// ---------------------------------------------------------------------------------------------
// The command table's options and help: a command line, its exit code, the stream it writes and
// that stream's first line. The other stream stays empty.

struct CommandLineCase {
  std::vector<std::string> args;
  int exitCode;
  bool toOut;  // standard output, else standard error
  std::string firstLine;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}

class CliCommandLine : public CliConsole, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CliCommandLine, ExitsAndAnswersAsTheTableSays) {
  const CommandLineCase& c = GetParam();
  const Outcome o = cli(c.args);
  EXPECT_EQ(o.exitCode, c.exitCode) << o.out << o.err;
  const std::string& written = c.toOut ? o.out : o.err;
  EXPECT_EQ(written.substr(0, written.find('\n')), c.firstLine) << written;
  EXPECT_EQ(c.toOut ? o.err : o.out, "");
}

const std::string kImportUsage =
    "用法 / usage: halvoris-cli import --kind K [--db PATH] --report FILE [--yes | --dry-run]";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliCommandLine,
    ::testing::Values(
        CommandLineCase{{"--help"}, 0, true, "用法 / usage:"}, CommandLineCase{{"-h"}, 0, true, "用法 / usage:"},
        CommandLineCase{{"help"}, 0, true, "用法 / usage:"},
        CommandLineCase{{"-V"}, 0, true, "halvoris-cli " HALVORIS_VERSION},
        CommandLineCase{{"--version"}, 0, true, "halvoris-cli " HALVORIS_VERSION},
        // Each command's own help, wherever --help stands before "--".
        CommandLineCase{{"import", "--help"}, 0, true, kImportUsage},
        CommandLineCase{{"import", "--kind", "1", "-h", "--bogus"}, 0, true, kImportUsage},
        CommandLineCase{{"help", "import"}, 0, true, kImportUsage},
        CommandLineCase{{"test", "--help"}, 0, true, "用法 / usage: halvoris-cli test --kind K [--db PATH]"},
        CommandLineCase{{"restore", "--help"},
                        0,
                        true,
                        "用法 / usage: halvoris-cli restore --kind K [--db PATH] --from FILE [--yes]"},
        CommandLineCase{{"dump", "--help"}, 0, true, "用法 / usage: halvoris-cli dump FILE"},
        CommandLineCase{{"dump", "--", "--help"}, 1, false, "halvoris-cli dump: --help: 文件不存在或不能读取"},
        CommandLineCase{{"dump", "-x.cds"}, 1, false, "halvoris-cli dump: -x.cds: 文件不存在或不能读取"},
        // Usage errors, in both languages, the usage after them.
        CommandLineCase{{}, 2, false, "用法 / usage: halvoris-cli test --kind K [--db PATH]"},
        CommandLineCase{{"frob"}, 2, false, "halvoris-cli: 未知命令“frob” / unknown command 'frob'"},
        CommandLineCase{{"help", "frob"}, 2, false, "halvoris-cli help: 没有命令“frob” / no command 'frob'"},
        CommandLineCase{
            {"test", "--bogus"}, 2, false, "halvoris-cli test: 未知选项“--bogus” / unknown option '--bogus'"},
        CommandLineCase{{"test", "--yes"}, 2, false, "halvoris-cli test: 未知选项“--yes” / unknown option '--yes'"},
        CommandLineCase{{"test", "--kind=9"}, 2, false, "halvoris-cli test: --kind 只取 1 到 5 / --kind takes 1 to 5"},
        CommandLineCase{{"test", "--kind="}, 2, false, "halvoris-cli test: --kind 只取 1 到 5 / --kind takes 1 to 5"},
        CommandLineCase{
            {"test", "--kind"}, 2, false, "halvoris-cli test: 选项 --kind 需要一个值 / option --kind needs a value"},
        CommandLineCase{{"import", "--report", "K.dat", "--yes=1"},
                        2,
                        false,
                        "halvoris-cli import: 选项 --yes 不带值 / option --yes takes no value"},
        CommandLineCase{
            {"import", "--kind=1"}, 2, false, "halvoris-cli import: 需要 --report FILE / import needs --report FILE"},
        CommandLineCase{{"restore"}, 2, false, "halvoris-cli restore: 需要 --from FILE / restore needs --from FILE"},
        CommandLineCase{
            {"test", "extra"}, 2, false, "halvoris-cli test: 多余的参数“extra” / unexpected argument 'extra'"},
        CommandLineCase{{"dump"}, 2, false, "halvoris-cli dump: 缺少 FILE / FILE is missing"},
        CommandLineCase{{"dump", "a", "b"}, 2, false, "halvoris-cli dump: 多余的参数“b” / unexpected argument 'b'"}));

// The help names this platform's places, never the other's.
TEST_F(CliConsole, HelpNamesThePlatformsPlaces) {
  const Outcome o = cli({"--help"});
  ASSERT_EQ(o.exitCode, 0);
#ifdef _WIN32
  const std::vector<std::string> named{"%LOCALAPPDATA%\\Halvoris\\safety\\", "%LOCALAPPDATA%\\Halvoris\\import.log",
                                       "HKEY_CURRENT_USER\\SOFTWARE\\MORV\\"};
  const std::vector<std::string> unnamed{"~/", "XDG_", "man halvoris-cli"};
#else
  const std::vector<std::string> named{"~/.local/state/halvoris/safety/", "~/.local/state/halvoris/import.log",
                                       "~/.config/MORV/registry.reg", "man halvoris-cli"};
  const std::vector<std::string> unnamed{"%LOCALAPPDATA%", "HKEY_"};
#endif
  for (const std::string& place : named) EXPECT_NE(o.out.find(place), std::string::npos) << place << "\n" << o.out;
  for (const std::string& place : unnamed) EXPECT_EQ(o.out.find(place), std::string::npos) << place << "\n" << o.out;
}

}  // namespace
}  // namespace halvoris::test
