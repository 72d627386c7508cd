#pragma once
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

#include "app/form/import_road.h"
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

namespace fs = std::filesystem;

using Env = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;  // what the program wrote to standard error (or to the terminal, when it has one)
};

inline constexpr const char* kConnected = "信息: 成功连接到数据库。\n";
inline constexpr const char* kConfirm =
    "警告: 注意：导入上报数据必须在系统数据库为空时进行。\n数据库中有数据时会删除已有数据。是否导入？\n";
inline constexpr const char* kImported = "信息: 数据导入成功！\n";

// Standard error holds only detail lines, and they hold every one of `words`; "" when so, else
// what is wrong.
inline std::string detailProblem(const std::string& err, const std::vector<std::string>& words) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("详细信息: ")) return "not a detail line: " + line;
  for (const std::string& w : words)
    if (err.find(w) == std::string::npos) return "no '" + w + "' in:\n" + err;
  return {};
}

inline std::string captionOf(int kind) { return std::string(kindCaption(*Kind::fromNumber(kind))); }
inline std::string notThisKindsDatabase(int kind) {
  return "信息: 选择的数据库不是Halvoris(" + captionOf(kind) + "版)的数据库。\n";
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string replaced(std::string s, const std::map<std::string, std::string>& vars) {
  for (const auto& [name, value] : vars)
    for (std::size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + value.size()))
      s.replace(at, name.size(), value);
  return s;
}

inline std::vector<std::string> replacedAll(std::vector<std::string> v,
                                            const std::map<std::string, std::string>& vars) {
  for (std::string& s : v) s = replaced(s, vars);
  return v;
}

// A pseudo-terminal whose input is typed ahead; the program's terminal output is read back.
class Terminal {
 public:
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
  void type(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("cannot type on the pty");
  }
  // Everything shown so far (our slave end stays open, so nothing is lost when the program ends).
  std::string screen() {
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

class Cli : public ::testing::Test {
 protected:
  Cli() {
    std::string tmpl = (fs::temp_directory_path() / "halvoris-cli-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    fs::create_directories(root_ + "/bin");
    fs::create_directories(root_ + "/reports");
    runDir_ = root_ + "/run";
    ::mkdir(runDir_.c_str(), 0700);
    exe_ = root_ + "/bin/halvoris-cli";
    std::error_code ec;
    fs::create_hard_link(HALVORIS_CLI_PATH, exe_, ec);
    if (ec) fs::copy_file(HALVORIS_CLI_PATH, exe_);
  }
  ~Cli() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs the program in the test's folder. Standard input is /dev/null, or the terminal (which
  // then also takes standard error); `env` adds to or replaces the controlled environment.
  Outcome cli(const std::vector<std::string>& args, const Env& env = {}, Terminal* terminal = nullptr) {
    return finish(start(args, env, terminal), terminal);
  }

  // Starts the program as cli() runs it and gives its process id; finish() waits for its end.
  pid_t start(const std::vector<std::string>& args, const Env& env = {}, Terminal* terminal = nullptr) {
    std::map<std::string, std::string> vars{{"HALVORIS_REGISTRY", registry_.path()},
                                            {"XDG_RUNTIME_DIR", runDir_},
                                            {"XDG_STATE_HOME", root_ + "/state"},
                                            {"PATH", "/usr/bin:/bin"}};
    if (const char* lock = std::getenv("FIREBIRD_LOCK")) vars["FIREBIRD_LOCK"] = lock;
    for (const auto& [name, value] : env) vars[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : vars) envText.push_back(name + "=" + value);
    std::vector<char*> envp, argv{exe_.data()};
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText(args);
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string outPath = root_ + "/stdout", errPath = root_ + "/stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, root_.c_str());
    if (terminal) {
      posix_spawn_file_actions_adddup2(&fa, terminal->slave(), 0);
      posix_spawn_file_actions_adddup2(&fa, terminal->slave(), 2);
    } else {
      posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, exe_.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start " + exe_);
    return pid;
  }

  Outcome finish(pid_t pid, Terminal* terminal = nullptr) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome o;
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = readFile(root_ + "/stdout");
    o.err = terminal ? terminal->screen() : readFile(root_ + "/stderr");
    return o;
  }

  // A demo database of the kind, beside the test's other files.
  static std::unique_ptr<testkit::TempDatabase> demoDatabase(int kind) {
    auto db = std::make_unique<testkit::TempDatabase>();
    std::string script;
    for (const std::string& s : testkit::demoDatabaseStatements(*Kind::fromNumber(kind))) script += s + ";\n";
    db->run(script);
    return db;
  }

  std::string writeReport(const std::string& name, const std::string& bytes) const {
    const std::string path = root_ + "/reports/" + name;
    testkit::writeBytes(path, bytes);
    return path;
  }

  // Holds a named mutex where the program looks for it, as another running program would.
  std::unique_ptr<NamedMutex> holdMutex(const std::string& name) const {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runDir_.c_str(), 1);
    auto mutex = std::make_unique<NamedMutex>(name);
    if (old)
      ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(mutex->valid() && !mutex->alreadyExisted()) << name;
    return mutex;
  }

  std::string workFolder() const { return root_ + "/bin/OvindaleTemp"; }

  testkit::TempRegistry registry_;
  std::string root_, runDir_, exe_;
};

// Every row of every catalogue and system-information table, and every generator's value.
inline std::map<std::string, std::vector<std::string>> snapshot(const testkit::TempDatabase& db, int kind) {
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
    std::sort(lines.begin(), lines.end());
    if (!t.generator.empty())
      s["generator " + t.generator] = db.query("select gen_id(" + t.generator + ", 0) from rdb$database").at(0);
  }
  return s;
}

// A demo report that differs from the demo database: one table keeps a single row.
struct ChangedReport {
  std::string bytes;
  std::string table;  // the table left with one row
};

inline ChangedReport changedDemoReport(int kind) {
  testkit::ReportContent content = testkit::demoReportContent(*Kind::fromNumber(kind));
  for (auto& [entry, rows] : content.rows) {
    const std::string& name = content.tables.at(entry - 1).name;
    if (entry > 1 && rows.size() > 1 && name != "TB_CORP_PHOTO" && name != "TB_USER_PHOTO" &&
        name != "TB_YEAR_REPORT_INFO") {
      rows.resize(1);
      return {testkit::buildReportFile(content), name};
    }
  }
  throw std::logic_error("no table with several demo rows");
}

inline std::size_t rowCount(const testkit::TempDatabase& db, const std::string& table) {
  return db.query("select * from " + table).size();
}

inline const std::string kDamaged = std::string(kConfirm) + "y\n信息: 数据文件已经损坏，数据导入失败！\n";

inline std::vector<fs::path> filesIn(const std::string& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace halvoris::test
