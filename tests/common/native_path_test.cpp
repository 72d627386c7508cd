#include "common/native_path.h"

#include <gtest/gtest.h>

namespace halvoris {
namespace {

// Either slash ends a folder on every platform; a drive's colon does not, and GBK's bytes stay.
TEST(NativePath, FolderAndFileNameSplitAtTheLastSlashOfEitherKind) {
  struct Case {
    std::string path, folder, name;
  };
  const Case cases[] = {
      {"C:\\data\\TB_A.CDS", "C:\\data\\", "TB_A.CDS"},
      {"/home/u/data/TB_A.CDS", "/home/u/data/", "TB_A.CDS"},
      {"C:/data\\sub/TB_A.CDS", "C:/data\\sub/", "TB_A.CDS"},
      {"TB_A.CDS", "", "TB_A.CDS"},
      {"C:TB_A.CDS", "", "C:TB_A.CDS"},
      {"data/", "data/", ""},
      {"", "", ""},
      {"\xD6\xD0\xCE\xC4/\xB1\xED.CDS", "\xD6\xD0\xCE\xC4/", "\xB1\xED.CDS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.path));
    EXPECT_EQ(folderOfPath(c.path), c.folder);
    EXPECT_EQ(fileNameOfPath(c.path), c.name);
    EXPECT_EQ(folderOfPath(c.path) + fileNameOfPath(c.path), c.path);
  }
}

}  // namespace
}  // namespace halvoris
