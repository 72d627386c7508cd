#include "common/file_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

namespace halvoris {
namespace {

// Now as text and as a broken-down time agree with the local clock that ZIP times are read
// with, to the second (the clock may tick between the calls: then the second try agrees).
TEST(FileTime, NowOnTheLocalClockAgreesWithTheLocalConversion) {
  bool agreed = false;
  for (int attempt = 0; attempt < 2 && !agreed; ++attempt) {
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const std::string text = nowAsLocalText();
    const std::tm now = nowOnLocalClock();
    const LocalClock c = localClockOfSeconds(before);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    agreed = text == expected && now.tm_year + 1900 == c.year && now.tm_mon + 1 == c.month && now.tm_mday == c.day &&
             now.tm_hour == c.hour && now.tm_min == c.minute && now.tm_sec == c.second;
    if (attempt == 1) {
      EXPECT_EQ(text, expected);
      EXPECT_EQ(now.tm_sec, c.second);
    }
  }
  EXPECT_TRUE(agreed);
  EXPECT_EQ(nowAsLocalText("%Y").size(), 4u);
}

}  // namespace
}  // namespace halvoris
