// Which client library is loaded: the names in order, or the one HALVORIS_FBCLIENT gives, by paths
// with Chinese folder names too. A library that is found but is no client is named in the error,
// which shows where the search stopped; no client library needs to be installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/native_path.h"
#include "data/client/client_library.h"
#include "testkit/platform.h"

namespace halvoris::db {
namespace {

namespace fs = std::filesystem;

const fs::path& emptyLibrary() {
  static const fs::path p = testkit::currentProgram().parent_path() / HALVORIS_EMPTY_LIBRARY;
  return p;
}

// The error of loading from `candidates`, or "" when a client library loaded.
std::string loadError(const std::vector<std::string>& candidates) {
  try {
    ClientLibrary lib(candidates);
    return "";
  } catch (const ClientLibraryError& e) {
    return e.what();
  }
}

std::string lacking(const std::string& name) {
  return "InterBase library " + name + " lacks the entry point isc_attach_database";
}

class LibrarySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded libraries stay loaded (and, on Windows, their files locked) until the process ends,
    // so each test copies into a folder of its own that is not removed.
    folder_ = testkit::makeTempFolder("halvoris-lib-") / fs::path(u8"客户端 库");
    fs::create_directories(folder_);
  }
  void TearDown() override { testkit::unsetEnv("HALVORIS_FBCLIENT"); }

  std::string copyAs(const std::string& name) const {
    fs::copy_file(emptyLibrary(), folder_ / name);
    return nativeFromPath(folder_ / name);
  }

  fs::path folder_;
};

TEST_F(LibrarySearch, TheFirstNameThatLoadsIsTaken) {
  const std::string found = copyAs("second.lib");
  const std::string missing = nativeFromPath(folder_ / "first.lib");
  EXPECT_EQ(loadError({missing, found}), lacking(found));
  EXPECT_EQ(loadError({found, missing}), lacking(found));
  EXPECT_EQ(loadError({missing}),
            "InterBase library gds32.dll not found in the path. Please install InterBase to use this functionality");
}

TEST_F(LibrarySearch, TheEnvironmentNamesTheOnlyCandidate) {
  const std::string forced = copyAs("forced.lib");
  testkit::setEnv("HALVORIS_FBCLIENT", forced);
  EXPECT_EQ(ClientLibrary::defaultCandidates(), std::vector<std::string>{forced});
  EXPECT_EQ(loadError(ClientLibrary::defaultCandidates()), lacking(forced));
}

// The platform's own names through the loader's search path (gds32.dll, then fbclient.dll on
// Windows), where the search path can be set while the program runs.
TEST_F(LibrarySearch, TheDefaultNamesAreSearchedInTheirOrder) {
  if (!testkit::librarySearchFollowsPath()) GTEST_SKIP() << "the loader's search path is fixed at start here";
  const std::vector<std::string> names = ClientLibrary::defaultCandidates();
  ASSERT_EQ(names.size(), 2u);
  testkit::prependLibrarySearchPath(folder_);
  copyAs(names[1]);
  EXPECT_EQ(loadError(names), lacking(names[1]));

  // A second folder, searched first, that holds the first name.
  folder_ = testkit::makeTempFolder("halvoris-lib-");
  testkit::prependLibrarySearchPath(folder_);
  copyAs(names[0]);
  EXPECT_EQ(loadError(names), lacking(names[0]));
}

}  // namespace
}  // namespace halvoris::db
