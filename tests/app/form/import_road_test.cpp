// The import button's name test of the report file: the first letter of the part after the last
// '\' or ':' (and, off Windows, '/', the path separator there) names the kind.
#include "app/form/import_road.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/folders.h"
#include "common/kinds.h"

namespace halvoris::test {
namespace {

struct NameCase {
  int kind;
  std::string name;
  bool fits;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << "kind " << c.kind << " \"" << c.name << '"'; }

class ReportNameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(ReportNameRule, FirstLetterOfTheBareName) {
  EXPECT_EQ(reportNameFits(*Kind::fromNumber(GetParam().kind), GetParam().name), GetParam().fits);
}

constexpr bool kSlashSeparates = kPathSeparator == '/';

INSTANTIATE_TEST_SUITE_P(
    Names, ReportNameRule,
    ::testing::Values(NameCase{1, "K0001.dat", true}, NameCase{1, "k0001.dat", true}, NameCase{1, "A0001.dat", true},
                      NameCase{1, "a.dat", true}, NameCase{3, "P0001.dat", true}, NameCase{3, "A0001.dat", false},
                      NameCase{1, "", false}, NameCase{1, "1K.dat", false}, NameCase{1, "报表K.dat", false},
                      NameCase{1, "C:\\上报 数据\\K0001.dat", true}, NameCase{1, "C:\\K0001\\x.dat", false},
                      NameCase{1, "D:K0001.dat", true}, NameCase{1, "K:x.dat", false}, NameCase{1, "C:\\data\\", false},
                      NameCase{1, "\\\\server\\share\\K1.dat", true},
                      NameCase{1, "C:\\data/K0001.dat", kSlashSeparates},
                      NameCase{1, "/data/x/K1.dat", kSlashSeparates}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The refusal names every letter the name may begin with, and no other.
TEST(ReportNameRule, TheRefusalNamesTheLettersThatFit) {
  const std::pair<Kind, std::string> cases[] = {
      {Kind::Dev, "规则: 开发企业的上报文件名以字母 K 或 A 开头（不分大小写）。"},
      {Kind::Appr, "规则: 估价机构的上报文件名以字母 P 开头（不分大小写）。"},
      {Kind::Demol, "规则: 拆迁企业的上报文件名以字母 C 开头（不分大小写）。"},
  };
  for (const auto& [kind, rule] : cases) {
    const Detail d = reportNameDetail(kind, "x.dat");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1], rule);
  }
}

}  // namespace
}  // namespace halvoris::test
