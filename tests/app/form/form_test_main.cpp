// The toolkit-free test processes of the window's logic: (off Windows) a named-mutex folder and a
// Firebird lock folder of their own, and, unless the start-up itself is under test, the program's
// date and time formats.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/formats.h"
#include "testkit/platform.h"
#ifndef _WIN32
#include "testkit/firebird_fixture.h"
#endif

int main(int argc, char** argv) {
  // Tests hold the editions' mutexes: a folder per process keeps parallel runs apart (on Windows
  // the mutexes are the session's, and the tests take turns).
  const std::filesystem::path runtime = halvoris::testkit::makeTempFolder("halvoris-rt-");
  halvoris::testkit::setEnv("XDG_RUNTIME_DIR", runtime.string());
  // Imports write their run log there too, never into the user's own.
  halvoris::testkit::setEnv("XDG_STATE_HOME", runtime.string());
#ifndef _WIN32
  halvoris::testkit::usePrivateFirebirdLock();
#endif
#ifndef HALVORIS_TEST_STARTUP
  halvoris::ApplyLocaleFormats();
#endif
  ::testing::InitGoogleTest(&argc, argv);
  const int code = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
  return code;
}
