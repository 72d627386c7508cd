// Folder clearing: every file goes, at every depth; folders stay; links are not followed; a file
// that cannot be deleted stays without an error.

#include "common/folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <filesystem>
#include <fstream>
#include <set>

namespace halvoris::testing {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p, const std::string& content = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// Everything under `top`, relative, folders marked with a trailing '/'.
std::set<std::string> listing(const fs::path& top) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const bool folder = it->symlink_status().type() == fs::file_type::directory;
    out.insert(fs::relative(it->path(), top).string() + (folder ? "/" : ""));
  }
  return out;
}

// Sets or clears the immutable flag, which stops even root from deleting a file.
bool setImmutable(const fs::path& p, bool on) {
#ifdef __linux__
  const int fd = ::open(p.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
#else
  (void)p;
  (void)on;
  return false;
#endif
}

class ClearFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = fs::temp_directory_path() / ("halvoris-folders-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(root_);
    work_ = root_ / "OvindaleTemp";
    outside_ = root_ / "outside";
    fs::create_directories(work_);
    touch(outside_ / "keep.cds", "outside");
  }
  void TearDown() override {
    std::error_code ec;
    for (const fs::path& p : pinned_) setImmutable(p, false);
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  fs::path root_, work_, outside_;
  std::vector<fs::path> pinned_;
};

class ClearFolderPaths : public ClearFolderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClearFolderPaths, DeletesFilesAtEveryDepthAndKeepsFolders) {
  touch(work_ / "TB_A.cds");
  touch(work_ / ".hidden");
  touch(work_ / "sub" / "TB_B.cds");
  touch(work_ / "sub" / "deeper" / "TB_C.cds");
  fs::create_directories(work_ / "empty");
  ClearFolder(work_.string() + (GetParam() ? "/" : ""));
  EXPECT_EQ(listing(work_), (std::set<std::string>{"empty/", "sub/", "sub/deeper/"}));
  EXPECT_EQ(listing(outside_), (std::set<std::string>{"keep.cds"}));
}

INSTANTIATE_TEST_SUITE_P(TrailingSeparator, ClearFolderPaths, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "with" : "without"; });

TEST_F(ClearFolderTest, MissingFolderDoesNothing) {
  ClearFolder((root_ / "nothing").string());
  ClearFolder((root_ / "nothing").string() + "/");
  ClearFolder("");
  EXPECT_TRUE(fs::exists(outside_ / "keep.cds"));
}

TEST_F(ClearFolderTest, LinksAreDeletedNotFollowed) {
  fs::create_directory_symlink(outside_, work_ / "linked-folder");
  fs::create_symlink(outside_ / "keep.cds", work_ / "linked-file.cds");
  ClearFolder(work_.string());
  EXPECT_TRUE(fs::is_empty(work_));
  EXPECT_EQ(listing(outside_), (std::set<std::string>{"keep.cds"}));
}

// Read-only is the file's attribute on Windows, where it stops the deletion. On POSIX it guards
// only the content: deleting is governed by the folder's permission, so the file goes, as the
// platform's own tools (rm -f) do, for root and other users alike. We keep each platform's way.
TEST_F(ClearFolderTest, ReadOnlyFileFollowsThePlatform) {
  touch(work_ / "TB_RO.cds");
  fs::permissions(work_ / "TB_RO.cds", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ClearFolder(work_.string());
#ifdef _WIN32
  EXPECT_TRUE(fs::exists(work_ / "TB_RO.cds"));
#else
  EXPECT_FALSE(fs::exists(work_ / "TB_RO.cds"));
#endif
}

TEST_F(ClearFolderTest, FileThatCannotBeDeletedStaysAndTheRestGoes) {
  touch(work_ / "TB_A.cds");
  touch(work_ / "pinned" / "TB_STUCK.cds");
  touch(work_ / "z" / "TB_Z.cds");
  // As root only the immutable flag stops a deletion; for other users a folder without write bits does.
  if (setImmutable(work_ / "pinned" / "TB_STUCK.cds", true)) {
    pinned_.push_back(work_ / "pinned" / "TB_STUCK.cds");
  } else if (geteuid() != 0) {
    fs::permissions(work_ / "pinned", fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    GTEST_SKIP() << "no way to make a file undeletable here";
  }
  ClearFolder(work_.string());
  EXPECT_EQ(listing(work_), (std::set<std::string>{"pinned/", "pinned/TB_STUCK.cds", "z/"}));
}

TEST_F(ClearFolderTest, RemoveEmptyFolderRemovesOnlyEmptyFolders) {
  touch(work_ / "full" / "TB_A.cds");
  fs::create_directories(work_ / "empty");
  touch(work_ / "file.cds");
  RemoveEmptyFolder((work_ / "empty").string() + "/");
  RemoveEmptyFolder((work_ / "full").string());
  RemoveEmptyFolder((work_ / "file.cds").string());
  RemoveEmptyFolder((work_ / "missing").string());
  EXPECT_EQ(listing(work_), (std::set<std::string>{"file.cds", "full/", "full/TB_A.cds"}));
}

// A report's names are found without regard to case, as on Windows.
TEST_F(ClearFolderTest, FileInFolderMatchesTheNameInAnyCase) {
  touch(work_ / "WYCORPBASICINFO.CDS");
  touch(work_ / "wybadrecord.cds");
  touch(work_ / "TB_YR_INVEST.cds");
  touch(work_ / "tb_project.cds");
  touch(work_ / "数据.cds");
  fs::create_directories(work_ / "TB_USER_INFO.cds");  // a folder is no table file
  const std::string folder = work_.string() + "/";
  struct Case {
    const char* name;
    const char* found;
  };
  const Case cases[] = {
      {"WYCorpBasicInfo.cds", "WYCORPBASICINFO.CDS"},
      {"WYBadRecord.cds", "wybadrecord.cds"},
      {"TB_PROJECT.cds", "tb_project.cds"},
      {"TB_YR_INVEST.cds", "TB_YR_INVEST.cds"},
      {"数据.CDS", "数据.cds"},
      {"TB_USER_INFO.cds", "TB_USER_INFO.cds"},  // missing stays missing
      {"absent.cds", "absent.cds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileInFolder(folder, c.name), folder + c.found);
  }
}

}  // namespace
}  // namespace halvoris::testing
