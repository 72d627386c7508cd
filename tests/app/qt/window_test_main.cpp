// The test processes of the window: the application object as the program sets it up, on the
// offscreen platform, with a named-mutex folder and a Firebird lock folder of their own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/form/stop_signals.h"
#include "app/qt/application.h"
#include "common/formats.h"
#include "testkit/firebird_fixture.h"
#include "tests/app/qt/window_fixture.h"

namespace halvoris::test {

testkit::RecordingDialogs& applicationDialogs() {
  static testkit::RecordingDialogs dialogs;
  return dialogs;
}

}  // namespace halvoris::test

int main(int argc, char** argv) {
  // As the program does: before the application object starts its threads.
  halvoris::holdStopSignals();
  namespace fs = std::filesystem;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Tests hold the editions' mutexes: a folder per process keeps parallel runs apart.
  std::string runtime = (fs::temp_directory_path() / "halvoris-rt-XXXXXX").string();
  if (!::mkdtemp(runtime.data())) return 3;
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Imports write their run log there too, never into the user's own.
  ::setenv("XDG_STATE_HOME", runtime.c_str(), 1);
  halvoris::testkit::usePrivateFirebirdLock();

  int code = 0;
  {
    halvoris::qt::TApplication app(argc, argv, halvoris::test::applicationDialogs());
    halvoris::qt::useDesignedLook();
    halvoris::ApplyLocaleFormats();
    ::testing::InitGoogleTest(&argc, argv);
    code = RUN_ALL_TESTS();
  }
  std::error_code ec;
  fs::remove_all(runtime, ec);
  return code;
}
