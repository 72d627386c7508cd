// Folder clearing: every file goes, at every depth; folders stay; links are not followed; a file
// that cannot be deleted stays without an error.

#include "common/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/native_path.h"
#include "common/text.h"
#include "testkit/platform.h"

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
    out.insert(fs::relative(it->path(), top).generic_string() + (folder ? "/" : ""));
  }
  return out;
}

class ClearFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = testkit::makeTempFolder("halvoris-folders-");
    // a Chinese folder name on the way: the core's path texts are in the platform's encoding
    work_ = root_ / fs::path(u8"导库") / "OvindaleTemp";
    outside_ = root_ / "outside";
    fs::create_directories(work_);
    touch(outside_ / "keep.cds", "outside");
  }
  void TearDown() override {
    std::error_code ec;
    for (const fs::path& p : pinned_) testkit::pinFile(p, false);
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
  touch(work_ / fs::path(u8"国家.cds"));
  touch(work_ / "sub" / "deeper" / "TB_C.cds");
  fs::create_directories(work_ / "empty");
  ClearFolder(nativeFromPath(work_) + (GetParam() ? "/" : ""));
  EXPECT_EQ(listing(work_), (std::set<std::string>{"empty/", "sub/", "sub/deeper/"}));
  EXPECT_EQ(listing(outside_), (std::set<std::string>{"keep.cds"}));
}

INSTANTIATE_TEST_SUITE_P(TrailingSeparator, ClearFolderPaths, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "with" : "without"; });

TEST_F(ClearFolderTest, MissingFolderDoesNothing) {
  ClearFolder(nativeFromPath(root_ / "nothing"));
  ClearFolder(nativeFromPath(root_ / "nothing") + "/");
  ClearFolder("");
  EXPECT_TRUE(fs::exists(outside_ / "keep.cds"));
}

TEST_F(ClearFolderTest, LinksAreDeletedNotFollowed) {
  std::error_code ec;
  fs::create_directory_symlink(outside_, work_ / "linked-folder", ec);
  if (!ec) fs::create_symlink(outside_ / "keep.cds", work_ / "linked-file.cds", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  ClearFolder(nativeFromPath(work_));
  EXPECT_TRUE(fs::is_empty(work_));
  EXPECT_EQ(listing(outside_), (std::set<std::string>{"keep.cds"}));
}

// Read-only is the file's attribute on Windows, where it stops the deletion. On POSIX it guards
// only the content: deleting is governed by the folder's permission, so the file goes, as the
// platform's own tools (rm -f) do, for root and other users alike. We keep each platform's way.
TEST_F(ClearFolderTest, ReadOnlyFileFollowsThePlatform) {
  touch(work_ / "TB_RO.cds");
  fs::permissions(work_ / "TB_RO.cds", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ClearFolder(nativeFromPath(work_));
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
  // Pinned (immutable off Windows, held open on Windows), or for other users than root a folder
  // without write bits.
  if (testkit::pinFile(work_ / "pinned" / "TB_STUCK.cds", true)) {
    pinned_.push_back(work_ / "pinned" / "TB_STUCK.cds");
  } else if (testkit::permissionsBind()) {
    fs::permissions(work_ / "pinned", fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    GTEST_SKIP() << "no way to make a file undeletable here";
  }
  ClearFolder(nativeFromPath(work_));
  EXPECT_EQ(listing(work_), (std::set<std::string>{"pinned/", "pinned/TB_STUCK.cds", "z/"}));
}

TEST_F(ClearFolderTest, RemoveEmptyFolderRemovesOnlyEmptyFolders) {
  touch(work_ / "full" / "TB_A.cds");
  fs::create_directories(work_ / "empty");
  touch(work_ / "file.cds");
  removeEmptyFolder(nativeFromPath(work_ / "empty") + "/");
  removeEmptyFolder(nativeFromPath(work_ / "full"));
  removeEmptyFolder(nativeFromPath(work_ / "file.cds"));
  removeEmptyFolder(nativeFromPath(work_ / "missing"));
  EXPECT_EQ(listing(work_), (std::set<std::string>{"file.cds", "full/", "full/TB_A.cds"}));
}

// A report's names are found without regard to case, as on Windows.
TEST_F(ClearFolderTest, FileInFolderMatchesTheNameInAnyCase) {
  touch(work_ / "WYCORPBASICINFO.CDS");
  touch(work_ / "wybadrecord.cds");
  touch(work_ / "TB_YR_INVEST.cds");
  touch(work_ / "tb_project.cds");
  touch(work_ / fs::path(u8"数据.cds"));
  fs::create_directories(work_ / "TB_USER_INFO.cds");  // a folder is no table file
  const std::string folder = nativeFromPath(work_) + kPathSeparator;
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
    const std::string got = fileInFolder(folder, testkit::nativeText(c.name));
    // Windows' own file names match without regard to case, so there the name as asked may stand.
    EXPECT_EQ(asciiUpper(got), asciiUpper(folder + testkit::nativeText(c.found)));
    const bool isFile = std::string_view(c.found) != "TB_USER_INFO.cds" && std::string_view(c.found) != "absent.cds";
    EXPECT_EQ(fs::is_regular_file(pathFromNative(got)), isFile);
  }
}

}  // namespace
}  // namespace halvoris::testing
