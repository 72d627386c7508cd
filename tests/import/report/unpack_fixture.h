#pragma once
// A throw-away folder per test: the program's folder app/ with the work folder in it, and the
// report beside it in in/. Everything else under the root is watched to prove that an unpacking
// writes nothing outside the work folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "common/folders.h"
#include "common/native_path.h"
#include "import/report/unpack.h"

namespace halvoris::testing {

namespace fs = std::filesystem;

// Files by name with their contents.
using Files = std::map<std::string, std::string>;

class UnpackFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Path texts as the core takes them, in the platform's file-name encoding.
  std::string appDir() const { return nativeFromPath(root_ / "app") + kPathSeparator; }
  std::string workFolder() const { return appDir() + "OvindaleTemp" + kPathSeparator; }
  std::string reportPath() const { return nativeFromPath(root_ / "in" / "report.dat"); }
  const fs::path& root() const { return root_; }

  // Writes the report's bytes and unpacks them, checking that nothing outside the work folder changed.
  UnpackOutcome unpack(const std::string& reportBytes, const std::function<void()>& letMessagesThrough = {});

  // The regular files of the work folder (no subfolders).
  Files workFiles() const;

  // Every path under the root outside the work folder, with the size and content of files.
  std::set<std::string> outsideListing() const;

 private:
  fs::path root_;
};

std::string readFile(const fs::path& p);

}  // namespace halvoris::testing
