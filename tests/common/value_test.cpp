#include "common/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

#include "testkit/platform.h"

namespace halvoris {
namespace {

TEST(Decimal, ParseAndRound) {
  struct Case {
    const char* in;
    const char* canonical;
    int scale2Ok;
    std::int64_t scaled2;
    std::int64_t halfEven;
  };
  const Case cases[] = {
      {"12.345", "12.345", 1, 1235, 12}, {"-12.345", "-12.345", 1, -1235, -12}, {"2.5", "2.5", 1, 250, 2},
      {"3.5", "3.5", 1, 350, 4},         {"-2.5", "-2.5", 1, -250, -2},         {"007", "7", 1, 700, 7},
      {"-0.00", "0.00", 1, 0, 0},        {"2.50001", "2.50001", 1, 250, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Decimal d;
    ASSERT_TRUE(Decimal::parse(c.in, d));
    EXPECT_EQ(d.text, c.canonical);
    std::int64_t v = 0;
    EXPECT_TRUE(d.toScaledInt64(2, v));
    EXPECT_EQ(v, c.scaled2);
    EXPECT_TRUE(d.toInt64HalfEven(v));
    EXPECT_EQ(v, c.halfEven);
  }
  Decimal d;
  for (const char* bad : {"", "-", "1e5", "1.2.3", " 1", "abc"}) EXPECT_FALSE(Decimal::parse(bad, d)) << bad;
  ASSERT_TRUE(Decimal::parse("92233720368547758.08", d));
  std::int64_t v;
  EXPECT_FALSE(d.toScaledInt64(2, v));
  ASSERT_TRUE(Decimal::parse("-9223372036854775808", d));
  EXPECT_TRUE(d.toInt64HalfEven(v));
  EXPECT_EQ(v, INT64_MIN);
}

TEST(DayNumbers, MatchTheTableFilesEpoch) {
  EXPECT_EQ(Date::fromYmd(1, 1, 1).dayNumber, 1);
  EXPECT_EQ(Date::fromYmd(1970, 1, 1).dayNumber, 719163);
  EXPECT_EQ(Date::fromYmd(1996, 6, 15).dayNumber, 728825);
  int y, m, d;
  Date{728326}.toYmd(y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 19950202);
}

// A table file's day number is any 32-bit value: its date is shown (the dump, text columns) and
// written back the same whatever its year.
TEST(DayNumbers, EveryDayNumberHasItsDate) {
  struct Case {
    std::int32_t day;
    int year, month, date;
  };
  const Case cases[] = {
      {std::numeric_limits<std::int32_t>::min(), -5879610, 6, 22},
      {-438296, -1200, 12, 26},
      {-1, 0, 12, 30},
      {0, 0, 12, 31},
      {60, 1, 3, 1},
      {146097, 400, 12, 31},  // one 400-year cycle of the calendar
      {146098, 401, 1, 1},
      {730179, 2000, 2, 29},  // a leap day of a century that is a multiple of 400
      {3652059, 9999, 12, 31},
      {11967900, 32767, 12, 31},
      {11967901, 32768, 1, 1},
      {std::numeric_limits<std::int32_t>::max(), 5879611, 7, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    int y = 0, m = 0, d = 0;
    Date{c.day}.toYmd(y, m, d);
    EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({c.year, c.month, c.date}));
    EXPECT_EQ(Date::fromYmd(c.year, c.month, c.date).dayNumber, c.day);
  }
  // Days past a month's end run on into the next month; day 0 is the last of the month before.
  EXPECT_EQ(Date::fromYmd(2023, 2, 31), Date::fromYmd(2023, 3, 3));
  EXPECT_EQ(Date::fromYmd(2024, 3, 0), Date::fromYmd(2024, 2, 29));
  EXPECT_EQ(Date::fromYmd(1900, 3, 0), Date::fromYmd(1900, 2, 28));  // 1900 was no leap year
}

// The date of an import's derived rows: the local date, which is not UTC's for 8 hours of the day
// in China.
TEST(Today, IsTheLocalDate) {
  testkit::useChinaTimeZone();
  constexpr std::int64_t kDaysTo1970 = 719163, kChinaOffset = 8 * 3600;
  const std::int64_t before = std::time(nullptr);
  const Date day = today();
  const std::int64_t after = std::time(nullptr);
  const auto localDay = [&](std::int64_t seconds) { return kDaysTo1970 + (seconds + kChinaOffset) / 86400; };
  EXPECT_TRUE(day.dayNumber == localDay(before) || day.dayNumber == localDay(after)) << day.isoText();
}

}  // namespace
}  // namespace halvoris
