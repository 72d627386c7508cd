// The embedded engine's lock folder: one of the user's own unless FIREBIRD_LOCK names one.
#ifndef _WIN32

#include "data/client/embedded_engine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace halvoris::db {
namespace {

namespace fs = std::filesystem;

struct LockCase {
  const char* label;
  // An empty string is a case of its own: the variable exists then, yet the private folder is
  // still expected, as when it is not set.
  std::optional<std::string> given;  // FIREBIRD_LOCK before; nullopt: not set
  bool privateFolder;                // else the given value stays
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.label; }

// Each case runs with a fresh XDG_RUNTIME_DIR, so a folder found below it can come only from the
// call under test. FIREBIRD_LOCK is saved before and restored after, because other tests in the
// process may start the engine with it.
class EmbeddedEngineLock : public ::testing::TestWithParam<LockCase> {
 protected:
  void SetUp() override {
    if (const char* v = getenv("FIREBIRD_LOCK")) saved_ = v;
    std::string pattern = (fs::temp_directory_path() / "halvoris-runtime-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs the string's own
    // writable buffer, and the name is copied to runtime_ only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    runtime_ = pattern;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    // An empty optional means the variable did not exist before, which differs from an empty
    // value, so it is removed instead of set to "".
    if (saved_)
      setenv("FIREBIRD_LOCK", saved_->c_str(), 1);
    else
      unsetenv("FIREBIRD_LOCK");
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(runtime_);
  }
  std::optional<std::string> saved_;
  std::string runtime_;
};

TEST_P(EmbeddedEngineLock, FolderOfTheUsersOwnUnlessOneIsGiven) {
  const LockCase& c = GetParam();
  if (c.given)
    setenv("FIREBIRD_LOCK", c.given->c_str(), 1);
  else
    unsetenv("FIREBIRD_LOCK");
  prepareEmbeddedEngine();
  prepareEmbeddedEngine();  // a second load of the library changes nothing
  const char* now = getenv("FIREBIRD_LOCK");
  ASSERT_NE(now, nullptr);
  const std::string own = runtime_ + "/halvoris-firebird";
  if (!c.privateFolder) {
    EXPECT_EQ(now, *c.given);
    // With a folder given, the private one must not even be created.
    EXPECT_FALSE(fs::exists(own));
    return;
  }
  EXPECT_EQ(now, own);
  struct stat st {};
  ASSERT_EQ(stat(own.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits, leaving the permissions: read, write and search for the
  // owner, nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "others must not reach the lock files";
  EXPECT_EQ(st.st_uid, geteuid());
}

INSTANTIATE_TEST_SUITE_P(Cases, EmbeddedEngineLock,
                         ::testing::Values(LockCase{"not_set", std::nullopt, true}, LockCase{"empty", "", true},
                                           LockCase{"given", "/srv/firebird-lock", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace halvoris::db

#endif
