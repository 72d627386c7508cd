// The toolkit-free test processes of the window's logic: a named-mutex folder and a Firebird
// lock folder of their own, and (unless the start-up itself is under test) the program's date
// and time formats.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/formats.h"
#include "testkit/firebird_fixture.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // Tests hold the editions' mutexes: a folder per process keeps parallel runs apart.
  std::string runtime = (fs::temp_directory_path() / "halvoris-rt-XXXXXX").string();
  if (!::mkdtemp(runtime.data())) return 3;
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Imports write their run log there too, never into the user's own.
  ::setenv("XDG_STATE_HOME", runtime.c_str(), 1);
  halvoris::testkit::usePrivateFirebirdLock();
#ifndef HALVORIS_TEST_STARTUP
  halvoris::ApplyLocaleFormats();
#endif
  ::testing::InitGoogleTest(&argc, argv);
  const int code = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(runtime, ec);
  return code;
}
