// The window program's start-up over a toolkit that records what it is asked to do. CTest runs each
// test in a process of its own: the formats and the client library are set up once a process.

#include "app/form/window_startup.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/form/app_texts.h"
#include "app/form/stop_signals.h"
#include "common/formats.h"
#include "common/named_mutex.h"
#include "testkit/platform.h"

namespace halvoris::test {
namespace {

// Runs runWindowProgram over a toolkit that turns its calls into lines of text, so comparing one
// vector checks both which steps ran and their order. Some lines also carry the state at that
// moment, such as the date format or whether the program's mutex is held. The mutex is probed by
// making another one of the same name and asking if it already existed; that temporary ends with
// the statement, so the probe does not keep the name in use.
bool programMutexHeld() { return NamedMutex(kProgramMutexName).alreadyExisted(); }

class RecordingToolkit : public WindowToolkit {
 public:
  void showAlreadyRunning(std::string_view text, std::string_view caption) override {
    calls.push_back("box " + std::string(caption) + ": " + std::string(text));
    if (inBox) inBox();
  }
  void initialise() override {
    calls.push_back(std::string("initialise") + (localeFormats().shortDateFormat == "yyyy-MM-dd" ? " formatted" : ""));
  }
  void setTitle(std::string_view title) override { calls.push_back("title " + std::string(title)); }
  int run(TDMData& DMData) override {
    calls.push_back(std::string("run") + (localeFormats().shortDateFormat == "yyyy-MM-dd" ? " formatted" : "") +
                    (programMutexHeld() ? " guarded" : "") + (DMData.connected() ? " connected" : ""));
    if (inRun) inRun();
    return exitCode;
  }
  void startupFailed(std::string_view message) override {
    calls.push_back("failed " + std::string(message) + (programMutexHeld() ? " guarded" : ""));
    if (inFailure) inFailure();
  }

  std::vector<std::string> calls;
  std::function<void()> inBox, inRun, inFailure;
  int exitCode = 0;
};

using Calls = std::vector<std::string>;

TEST(WindowStartup, InTheDesignedOrder) {
  RecordingToolkit t;
  t.exitCode = 7;
  EXPECT_EQ(runWindowProgram(t), 7);
  // "initialise" without " formatted" means the formats are set after it and before run. This
  // needs a process in which nothing has applied them earlier.
  EXPECT_EQ(t.calls, (Calls{"initialise", "title Halvoris企业版导库程序", "run formatted guarded"}));
  EXPECT_FALSE(programMutexHeld());
}

TEST(WindowStartup, AnotherCopyGetsTheMessageAndNoWindow) {
  NamedMutex other(kProgramMutexName);
  // The test has to own the name first, or it would not be playing the earlier copy.
  ASSERT_FALSE(other.alreadyExisted());
  RecordingToolkit t;
  EXPECT_EQ(runWindowProgram(t), 0);
  EXPECT_EQ(t.calls, (Calls{"box 系统重复运行: Halvoris企业版导库程序已经运行！"}));
  other.release();
  other.close();
  // The copy that came second gave up its handle: with the first gone, a start is as usual.
  RecordingToolkit next;
  EXPECT_EQ(runWindowProgram(next), 0);
  EXPECT_EQ(next.calls.back(), "run formatted guarded");
}

TEST(WindowStartup, AnErrorThatEscapesEndsWithOneAfterTheGuard) {
  RecordingToolkit t;
  t.inRun = [] { throw std::runtime_error("Access violation"); };
  EXPECT_EQ(runWindowProgram(t), 1);
  // No " guarded" suffix: the mutex is already given up when the message is shown.
  EXPECT_EQ(t.calls.back(), "failed Access violation");
  EXPECT_FALSE(programMutexHeld());
}

TEST(WindowStartup, WithoutTheClientLibraryNoWindowIsMade) {
  testkit::setEnv("HALVORIS_FBCLIENT", testkit::nativeText("/nonexistent/libfbclient.so"));
  RecordingToolkit t;
  const int code = runWindowProgram(t);
  // Unset before the checks, so the setting does not outlast the run it is meant for.
  testkit::unsetEnv("HALVORIS_FBCLIENT");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(t.calls, (Calls{"initialise", "title Halvoris企业版导库程序",
                            "failed InterBase library gds32.dll not found in the path. Please install InterBase to "
                            "use this functionality"}));
  EXPECT_FALSE(programMutexHeld());
}

// Before the main window and after it no run can be stopped: a signal that ends the process ends
// it, in the start-up's boxes too, as it would have died. The window's own main holds the signals
// from its start, as here.
TEST(WindowStartup, ASignalInTheStartUpsBoxesEndsTheProgram) {
#ifdef _WIN32
  GTEST_SKIP() << "a test cannot send the console's events";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto signalAndWait = [] {
    ::kill(::getpid(), SIGTERM);
    ::sleep(5);
  };
  EXPECT_EXIT(
      {
        holdStopSignals();
        NamedMutex other(kProgramMutexName);
        RecordingToolkit t;
        t.inBox = signalAndWait;
        std::_Exit(runWindowProgram(t));
      },
      testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EXIT(
      {
        holdStopSignals();
        RecordingToolkit t;
        t.inRun = [] { throw std::runtime_error("Access violation"); };
        t.inFailure = signalAndWait;
        std::_Exit(runWindowProgram(t));
      },
      testing::ExitedWithCode(128 + SIGTERM), "");
#endif
}

}  // namespace
}  // namespace halvoris::test
