// The design's table that both windows draw from: the order the controls are made in, and the
// radio group's arithmetic at the design's DPI and scaled.

#include "app/form/form_design.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <vector>

namespace halvoris::test {
namespace {

using namespace design;

TEST(FormDesign, EveryControlIsMadeOnceAndAfterItsParent) {
  std::set<Control> made;
  for (Control c : kCreationOrder) {
    const Placement& p = placement(c);
    EXPECT_TRUE(p.onWindow || made.count(p.parent)) << p.name << " comes before its parent";
    EXPECT_TRUE(made.insert(c).second) << p.name << " is made twice";
  }
  EXPECT_EQ(made.size(), static_cast<std::size_t>(kControlCount));
}

TEST(FormDesign, EveryControlLiesInsideItsParent) {
  for (int i = 0; i < kControlCount; ++i) {
    const Placement& p = placement(static_cast<Control>(i));
    const Rect outer = p.onWindow ? Rect{0, 0, kClientWidth, kClientHeight} : placement(p.parent).rect;
    EXPECT_GE(p.rect.x, 0) << p.name;
    EXPECT_GE(p.rect.y, 0) << p.name;
    EXPECT_LE(p.rect.x + p.rect.width, outer.width) << p.name;
    EXPECT_LE(p.rect.y + p.rect.height, outer.height) << p.name;
  }
}

struct RadioCase {
  const char* name;
  int count, columns, groupWidth, groupHeight, textHeight, dpi;
  std::vector<Rect> items;
};
void PrintTo(const RadioCase& c, std::ostream* os) { *os << c.name; }

class RadioItems : public ::testing::TestWithParam<RadioCase> {};

TEST_P(RadioItems, LieInColumnsOfEqualWidthBelowTheCaption) {
  const RadioCase& c = GetParam();
  std::vector<Rect> items;
  for (int i = 0; i < c.count; ++i)
    items.push_back(radioItemRect(i, c.count, c.columns, c.groupWidth, c.groupHeight, c.textHeight, c.dpi));
  ASSERT_EQ(items.size(), c.items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].x, c.items[i].x) << "item " << i;
    EXPECT_EQ(items[i].y, c.items[i].y) << "item " << i;
    EXPECT_EQ(items[i].width, c.items[i].width) << "item " << i;
    EXPECT_EQ(items[i].height, c.items[i].height) << "item " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, RadioItems,
    ::testing::Values(
        // The window's own group: five kinds in five columns, 500 x 53 with a 12-pixel caption line.
        RadioCase{"Designed",
                  5,
                  5,
                  500,
                  53,
                  12,
                  96,
                  {{8, 13, 98, 36}, {106, 13, 98, 36}, {204, 13, 98, 36}, {302, 13, 98, 36}, {400, 13, 98, 36}}},
        // At twice the DPI the margins double with the group.
        RadioCase{"TwiceTheDpi",
                  5,
                  5,
                  1000,
                  106,
                  24,
                  192,
                  {{16, 25, 196, 72}, {212, 25, 196, 72}, {408, 25, 196, 72}, {604, 25, 196, 72}, {800, 25, 196, 72}}},
        // Five in two columns: three rows, the room left over split above and below.
        RadioCase{"TwoColumns",
                  5,
                  2,
                  210,
                  64,
                  12,
                  96,
                  {{8, 14, 100, 15}, {8, 29, 100, 15}, {8, 44, 100, 15}, {108, 14, 100, 15}, {108, 29, 100, 15}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoris::test
