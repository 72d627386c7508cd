/*
 * Tests that a named mutex is seen by other processes and by other objects in the same one, and
 * that its name is free again after a close or a kill. The fixture gives each test a temporary
 * folder through XDG_RUNTIME_DIR, and startHolder runs a second program that keeps a name until it
 * is killed. Off Windows, a parameterized suite on the same fixture also checks which folder
 * privateFolder picks: the candidate, the fallback or none.
 */
#include "common/named_mutex.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "common/native_path.h"
#include "testkit/platform.h"

namespace halvoris {
namespace {

class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::makeTempFolder("halvoris-mutex-");
    // This has to come before the first mutex of a test, so that its lock files land in the test's
    // own folder and not beside those of a running tool.
    testkit::setEnv("XDG_RUNTIME_DIR", dir_.string());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Another process that holds the mutex until it is killed.
  std::unique_ptr<testkit::ChildProcess> startHolder(const char* name) {
    const std::filesystem::path ready = dir_ / "ready";
    // A file left by an earlier holder would end the wait below before the new one has answered.
    std::filesystem::remove(ready);
    testkit::ProgramRun run;
    run.program = testkit::currentProgram().parent_path() / HALVORIS_MUTEX_HOLDER;
    run.args = {name, nativeFromPath(ready)};
    auto holder = std::make_unique<testkit::ChildProcess>(run);
    // Waits up to about 10 seconds. The holder writes its answer under another name and renames
    // it, so once the file exists it is complete. If it never comes, the answer stays empty and
    // the check below fails.
    for (int i = 0; i < 1000 && !std::filesystem::exists(ready); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string answer;
    std::ifstream(ready) >> answer;
    EXPECT_EQ(answer, "y");
    return holder;
  }

  std::filesystem::path dir_;
};

TEST_F(NamedMutexTest, SecondHolderSeesTheFirstUntilItIsKilled) {
  {
    // The inner scope closes this mutex before the holder starts; otherwise the holder would find
    // the name taken and answer "n".
    NamedMutex free("MORV_Ovindale");
    EXPECT_FALSE(free.alreadyExisted());
  }
  auto holder = startHolder("MORV_Ovindale");
  {
    NamedMutex m("MORV_Ovindale");
    // A name held elsewhere still gives a valid mutex; only alreadyExisted() tells the two cases
    // apart.
    EXPECT_TRUE(m.valid());
    EXPECT_TRUE(m.alreadyExisted());
    NamedMutex other("MORV_Lorvane");
    EXPECT_FALSE(other.alreadyExisted());
  }
  // The holder gets no chance to clean up, so the name has to come free through the end of its
  // process alone.
  holder->kill();
  NamedMutex after("MORV_Ovindale");
  EXPECT_FALSE(after.alreadyExisted());
}

TEST_F(NamedMutexTest, ClosingFreesTheNameWithinTheProcessToo) {
  auto first = std::make_unique<NamedMutex>("Brennick");
  EXPECT_FALSE(first->alreadyExisted());
  EXPECT_TRUE(NamedMutex("Brennick").alreadyExisted());
  first->release();
  first->close();
  // A second close must do no harm, and the name must be free although the object still lives.
  first->close();
  EXPECT_FALSE(NamedMutex("Brennick").alreadyExisted());
}

#ifndef _WIN32
// The lock files' folder when no session gives one (off Windows, where named mutexes are lock
// files): a name in the shared /tmp that anyone could have made first is used only when it is
// this user's alone.
namespace fs = std::filesystem;

// One state of the candidate folder and the choice expected from it. The label also becomes part
// of the test's name, so it must be unique and hold only letters, digits and underscores.
struct FolderCase {
  const char* label;
  std::function<void(fs::path& candidate, const fs::path& root)> arrange;  // may point it elsewhere
  bool candidateUsed;
  bool fallbackBroken = false;  // the fallback is a link too
};

// Lets GoogleTest show the label in messages instead of the struct's raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }

class PrivateFolder : public NamedMutexTest, public ::testing::WithParamInterface<FolderCase> {};

// Another user's folder: as root one can be made; otherwise the root folder is one.
void makeForeign(fs::path& candidate, const fs::path&) {
  if (::geteuid() == 0) {
    fs::create_directory(candidate);
    ASSERT_EQ(::chown(candidate.c_str(), 65534, 65534), 0);
    // The mode is that of a private folder, so the owner is the only reason left to refuse it.
    fs::permissions(candidate, fs::perms::owner_all);
  } else {
    candidate = "/";
  }
}

TEST_P(PrivateFolder, TakesOnlyAFolderOfTheUsersOwn) {
  const FolderCase& c = GetParam();
  fs::path candidate = dir_ / "tmp" / "halvoris-1000";
  const fs::path fallback = dir_ / "home" / ".cache" / "halvoris" / "run";
  // Only the parent is made, leaving the candidate itself to the case. The fallback's path does
  // not exist at all unless it is to be broken, so privateFolder must create every level of it.
  fs::create_directories(candidate.parent_path());
  c.arrange(candidate, dir_);
  if (c.fallbackBroken) {
    fs::create_directories(fallback.parent_path());
    fs::create_directory(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", fallback);
  }

  const std::string got = privateFolder(candidate.string(), fallback.string());
  // Read after arrange, which may have changed the candidate; with both folders unusable the
  // answer is an empty string.
  const std::string want = c.fallbackBroken ? "" : c.candidateUsed ? candidate.string() : fallback.string();
  EXPECT_EQ(got, want);
  if (!got.empty()) {
    struct stat st {};
    // lstat does not follow links, so a link to a proper folder would fail the next check.
    ASSERT_EQ(::lstat(got.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    // 022 masks the write bits of group and others: mode 0700 leaves 0, 0777 leaves 022.
    EXPECT_EQ(st.st_mode & 022, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateFolder,
    ::testing::Values(FolderCase{"missing_is_made", [](fs::path&, const fs::path&) {}, true},
                      FolderCase{"own_private_folder",
                                 [](fs::path& c, const fs::path&) {
                                   fs::create_directory(c);
                                   fs::permissions(c, fs::perms::owner_all);
                                 },
                                 true},
                      FolderCase{"another_users_folder", makeForeign, false},
                      FolderCase{"writable_by_everyone",
                                 [](fs::path& c, const fs::path&) {
                                   fs::create_directory(c);
                                   fs::permissions(c, fs::perms::all);
                                 },
                                 false},
                      FolderCase{"link_to_an_own_folder",
                                 [](fs::path& c, const fs::path& root) {
                                   // The target would pass by itself, so the link is what gets it
                                   // refused.
                                   fs::create_directory(root / "mine");
                                   fs::permissions(root / "mine", fs::perms::owner_all);
                                   fs::create_directory_symlink(root / "mine", c);
                                 },
                                 false},
                      FolderCase{"a_file", [](fs::path& c, const fs::path&) { std::ofstream(c) << "x"; }, false},
                      FolderCase{"neither_usable",
                                 [](fs::path& c, const fs::path&) {
                                   fs::create_directory(c);
                                   fs::permissions(c, fs::perms::all);
                                 },
                                 false, true}),
    [](const auto& info) { return std::string(info.param.label); });
#endif

}  // namespace
}  // namespace halvoris
