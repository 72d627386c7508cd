/*
 * Checks how dates and times become text and are read back under the program's own formats. The
 * fixture applies those formats before each test, so the expected strings do not depend on the
 * machine's locale. The tests go from the settings to text made from fixed values, then to parsing
 * good and bad input.
 */
#include "common/formats.h"

#include <gtest/gtest.h>

namespace halvoris {
namespace {

class Formats : public ::testing::Test {
 protected:
  void SetUp() override { ApplyLocaleFormats(); }
};

TEST_F(Formats, TheSixSettings) {
  const LocaleFormats& f = localeFormats();
  EXPECT_EQ(f.dateSeparator, '-');
  EXPECT_EQ(f.shortDateFormat, "yyyy-MM-dd");
  // Text in single quotes is copied as it stands, and a lone M or d adds no zero: 3月7日, against
  // 03-07 in the short form.
  EXPECT_EQ(f.longDateFormat, "yyyy'年'M'月'd'日'");
  EXPECT_EQ(f.timeSeparator, ':');
  EXPECT_EQ(f.shortTimeFormat, "HH:mm:ss");
  EXPECT_EQ(f.longTimeFormat, "HH:mm:ss");
}

TEST_F(Formats, SeventhOfMarch2005) {
  const Date d = Date::fromYmd(2005, 3, 7);
  EXPECT_EQ(formatDate(d), "2005-03-07");
  EXPECT_EQ(formatLongDate(d), "2005年3月7日");
  EXPECT_EQ(formatTime(Time::fromHms(8, 5, 9)), "08:05:09");
  EXPECT_EQ(formatWithPattern(localeFormats().shortTimeFormat, {d, Time::fromHms(8, 5, 9)}), "08:05:09");
  EXPECT_EQ(formatDateTime({d, Time::fromHms(23, 59, 1)}), "2005-03-07 23:59:01");
  EXPECT_EQ(parseDate("2005-03-07"), d);
}

TEST_F(Formats, ReadingBack) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Missing leading zeros are accepted; a wrong separator or order, empty text and days not in the
  // calendar are refused.
  const Case dates[] = {{"2005-03-07", true},  {"2005-3-7", true},    {"2024-02-29", true}, {"2023-02-29", false},
                        {"2005/03/07", false}, {"07-03-2005", false}, {"", false},          {"2005-13-01", false}};
  for (const Case& c : dates) EXPECT_EQ(parseDate(c.text).has_value(), c.ok) << c.text;
  EXPECT_EQ(parseTime("08:05:09"), Time::fromHms(8, 5, 9));
  // The fraction is a decimal part of the second, so .5 is 500 milliseconds.
  EXPECT_EQ(parseTime("23:59:59.5"), Time::fromHms(23, 59, 59, 500));
  EXPECT_FALSE(parseTime("25:00:00"));
  EXPECT_EQ(parseDateTime("2005-03-07 08:05:09"), (DateTime{Date::fromYmd(2005, 3, 7), Time::fromHms(8, 5, 9)}));
}

}  // namespace
}  // namespace halvoris
