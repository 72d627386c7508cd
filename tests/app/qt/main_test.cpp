// The programs as processes: one copy of the window per logon, the command line beside it, and a
// start-up that fails.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/form/app_texts.h"
#include "common/named_mutex.h"

namespace halvoris::test {
namespace {

// A logon of its own: the mutex folder, the registry file and the Firebird lock folder.
class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no program is started without its
    // private folder.
    ASSERT_TRUE(home.isValid());
    ::chmod(home.path().toUtf8().constData(), 0700);
    // The children get this copy of the environment, so a test can change what a program sees,
    // such as its platform or client library, without touching the test process itself.
    env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("HALVORIS_REGISTRY", home.filePath("registry.reg"));
    env.insert("FIREBIRD_LOCK", home.filePath("firebird"));
    // The test process moves to the same runtime folder as its children, because some tests take
    // the NamedMutex themselves and must meet the programs on the same lock file. The old value is
    // kept first, so that TearDown can put it back.
    previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  }
  void TearDown() override {
    // Programs that a test left running, or that an early ASSERT abandoned, are ended here, while
    // the home folder they use still exists. Waiting after the kill also keeps them from
    // overlapping the next test.
    for (auto& p : running) {
      p->kill();
      p->waitForFinished(5000);
    }
    qputenv("XDG_RUNTIME_DIR", previousRuntime);
  }

  // Uses env as it stands at the call, so changes to it must come first. The fixture keeps
  // ownership; the returned pointer stays valid when the vector grows, because the vector moves
  // the unique_ptrs and not the processes. The check is an EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  QProcess* start(const char* program, const QStringList& args = {}) {
    running.push_back(std::make_unique<QProcess>());
    QProcess* p = running.back().get();
    p->setProcessEnvironment(env);
    p->start(QString::fromUtf8(program), args);
    EXPECT_TRUE(p->waitForStarted(5000));
    return p;
  }

  // Whether the process holds the lock of the window's mutex (the kernel's table of locks).
  bool holdsProgramMutex(const QProcess* p) const {
    struct stat st {};
    const std::string file = home.filePath(QString::fromUtf8(kProgramMutexName.data()) + ".lock").toStdString();
    // Until a program has created the lock file there is nothing to hold, which counts as not
    // holding it.
    if (::stat(file.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    // The blanks and the colon delimit the numbers, so that pid 70 does not match 708. In a line
    // such as "1: FLOCK ADVISORY WRITE 708 00:13:1234 0 EOF" the pid is found as " 708 " and the
    // inode as ":1234 ". Both must stand on the same FLOCK line.
    const std::string pid = " " + std::to_string(p->processId()) + " ";
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    while (std::getline(locks, line))
      if (line.find("FLOCK") != std::string::npos && line.find(pid) != std::string::npos &&
          line.find(inode) != std::string::npos)
        return true;
    return false;
  }
  // Polls every 20 ms for up to 15 seconds. It gives up early once the process is no longer
  // running, so a program that ended at start-up does not cost the whole wait.
  bool waitUntilHolding(const QProcess* p) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
      if (holdsProgramMutex(p)) return true;
      if (p->state() != QProcess::Running) return false;
      QThread::msleep(20);
    }
    return false;
  }

  // Declared first and therefore destroyed last: the folder is removed after the processes in
  // running are gone.
  QTemporaryDir home;
  QProcessEnvironment env;
  QByteArray previousRuntime;
  std::vector<std::unique_ptr<QProcess>> running;
};

TEST_F(Programs, SecondWindowShowsTheMessageAndEndsWithZero) {
  QProcess* first = start(HALVORIS_WINDOW_PROGRAM);
  // Without this wait the second copy could win the race for the mutex, and the first would be the
  // one turned away.
  ASSERT_TRUE(waitUntilHolding(first));

  QProcess* second = start(HALVORIS_WINDOW_PROGRAM);
  ASSERT_TRUE(second->waitForFinished(15000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  // An exact comparison, so any further line on standard error fails the test too.
  EXPECT_EQ(second->readAllStandardError().toStdString(), "系统重复运行: Halvoris企业版导库程序已经运行！\n");
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_TRUE(holdsProgramMutex(first));

  // Once the first copy has ended, a new one starts as usual.
  first->kill();
  // The kernel drops the lock when the process ends, so the third copy must not start before that.
  ASSERT_TRUE(first->waitForFinished(5000));
  QProcess* third = start(HALVORIS_WINDOW_PROGRAM);
  EXPECT_TRUE(waitUntilHolding(third));
  EXPECT_EQ(third->state(), QProcess::Running);
}

TEST_F(Programs, WindowAndCommandLineExcludeEachOther) {
  QProcess* window = start(HALVORIS_WINDOW_PROGRAM);
  ASSERT_TRUE(waitUntilHolding(window));
  QProcess* cli = start(HALVORIS_CLI_PROGRAM, {"test", "--kind", "1", "--db", home.filePath("none.gdb")});
  ASSERT_TRUE(cli->waitForFinished(15000));
  EXPECT_EQ(cli->exitCode(), 1);
  // Exit code 1 would also fit a failed connection to none.gdb, which does not exist; the text
  // shows that the guard was the reason. The command line reports it on standard output, the
  // window on standard error.
  EXPECT_NE(cli->readAllStandardOutput().toStdString().find(kAlreadyRunning), std::string::npos);
  window->kill();
  window->waitForFinished(5000);

  // Another holder of the name (as the command line is while it runs) keeps the window out.
  NamedMutex held(kProgramMutexName);
  // Also shows that the killed window left the name free; if it had not, the late copy's refusal
  // would prove nothing about this holder.
  ASSERT_FALSE(held.alreadyExisted());
  QProcess* late = start(HALVORIS_WINDOW_PROGRAM);
  ASSERT_TRUE(late->waitForFinished(15000));
  EXPECT_EQ(late->exitCode(), 0);
  EXPECT_NE(late->readAllStandardError().toStdString().find(kAlreadyRunning), std::string::npos);
}

// --help and --version answer at once: while another copy holds the guard, with no screen to
// open, and without a database or a client library.
struct AnswerCase {
  const char* label;
  const char* program;
  const char* arg;
  std::vector<std::string> shown;  // each must appear on standard output
};

// gtest finds this by its name and prints the label in failure messages instead of the raw bytes
// of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.label; }

class ProgramsAnswer : public Programs, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ProgramsAnswer, WithoutGuardScreenOrDatabase) {
  const AnswerCase& c = GetParam();
  NamedMutex held(kProgramMutexName);
  ASSERT_FALSE(held.alreadyExisted());
  // Replaces the "offscreen" that SetUp chose, so a program that creates its GUI application
  // before looking at its arguments fails here.
  env.insert("QT_QPA_PLATFORM", "xcb");  // with no DISPLAY: the GUI layer would abort
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.insert("HALVORIS_FBCLIENT", home.filePath("nonexistent/libfbclient.so"));
  QProcess* p = start(c.program, {QString::fromUtf8(c.arg)});
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
  const std::string out = p->readAllStandardOutput().toStdString();
  // Each piece is searched for on its own, so the order and the text between the pieces are free
  // to change.
  for (const std::string& piece : c.shown) EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
  EXPECT_EQ(p->readAllStandardError().toStdString(), "");
}

// The lambda makes the label part of the test's name, so labels must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramsAnswer,
    ::testing::Values(
        AnswerCase{"cli_version", HALVORIS_CLI_PROGRAM, "--version", {"halvoris-cli " HALVORIS_VERSION "\n"}},
        AnswerCase{"window_version", HALVORIS_WINDOW_PROGRAM, "--version", {"halvoris " HALVORIS_VERSION "\n"}},
        AnswerCase{
            "cli_help",
            HALVORIS_CLI_PROGRAM,
            "--help",
            {"用法 / usage:", "halvoris-cli test   --kind K [--db PATH]",
             "halvoris-cli import --kind K [--db PATH] --report FILE [--yes | --dry-run]",
             "halvoris-cli restore --kind K [--db PATH] --from FILE [--yes]", "halvoris-cli dump   FILE", "企业类型",
             "the enterprise kind", "--report FILE", "--yes", "--version",
             "退出码 / exit codes: 0 成功 / success, 1 拒绝或失败 / refused or failed, 2 用法错误 / usage error"}},
        AnswerCase{"cli_short_help", HALVORIS_CLI_PROGRAM, "-h", {"用法 / usage:", "--kind K"}},
        AnswerCase{
            "window_help", HALVORIS_WINDOW_PROGRAM, "--help", {"halvoris [--help | --version]", "halvoris-cli"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Programs, StartUpWithoutTheClientLibraryEndsWithOne) {
  // The path lies in the fresh home folder, where nothing can exist. Started without an argument,
  // the window does need the library and ends with 1, unlike a refused second copy, which ends
  // with 0.
  env.insert("HALVORIS_FBCLIENT", home.filePath("nonexistent/libfbclient.so"));
  QProcess* p = start(HALVORIS_WINDOW_PROGRAM);
  ASSERT_TRUE(p->waitForFinished(15000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 1);
  EXPECT_EQ(p->readAllStandardError().toStdString(),
            "Application Error: InterBase library gds32.dll not found in the path. Please install InterBase to use "
            "this functionality\n");
  // The guard went with it.
  EXPECT_FALSE(NamedMutex(kProgramMutexName).alreadyExisted());
}

}  // namespace
}  // namespace halvoris::test
