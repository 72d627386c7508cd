/*
 * Tests the text helpers and Decimal together: trimming, conversion between UTF-8, UTF-16 and code
 * page 936, the check that bytes decode, and the parsing and rounding of decimal numbers. Texts in
 * code page 936 are written as byte escapes, so the expected bytes do not depend on this source's
 * encoding.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "common/value.h"

namespace halvoris {
namespace {

TEST(Text, TrimRemovesControlAndBlankOnlyAtTheEnds) {
  EXPECT_EQ(trimBlanks("  a b\t\r\n"), "a b");
  EXPECT_EQ(trimBlanks("\x01\x1f"), "");
  // Bytes from 0x80 up are negative where char is signed and must not be taken for control
  // characters.
  EXPECT_EQ(trimBlanks("\xD6\xD0 "), "\xD6\xD0");
}

TEST(Text, Cp936RoundTripAndLength) {
  const std::string utf8 = "中文路径";
  const std::string gbk = utf8ToCp936(utf8);
  EXPECT_EQ(gbk.size(), 8u);
  EXPECT_EQ(cp936ToUtf8(gbk), utf8);
  EXPECT_EQ(cp936Length("a中"), 3u);
  EXPECT_EQ(utf8ToCp936("€x"), "\x80x");  // code page 936 holds the euro sign at 0x80
  // The character's four UTF-8 bytes become one question mark, not four.
  EXPECT_EQ(utf8ToCp936("\xF0\x9F\x98\x80"), "?");
  // Low byte first: 2D 4E is U+4E2D, 中.
  EXPECT_EQ(utf16leToCp936(std::string("\x2d\x4e", 2)), "\xD6\xD0");
  EXPECT_EQ(asciiUpper("k0001\xD6\xD0z"), "K0001\xD6\xD0Z");
}

// What decides whether an archive entry's name is refused: every byte must decode.
TEST(Text, Cp936Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"TB_A.cds", true},
      {"\xD6\xD0\xCE\xC4.cds", true},  // 中文
      {"\x80", true},                  // the euro sign
      {"\xFF.cds", false},             // no character
      {"a\x81", false},                // a lead byte cut short
      {"\x81\x20", false},             // a lead byte with no trail byte after it
      {"\xD6\xD0\xFF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(isCp936(c.bytes), c.valid);
  }
}

TEST(Decimal, ParseAndRound) {
  struct Case {
    const char* in;
    const char* canonical;
    int scale2Ok;
    std::int64_t scaled2;
    std::int64_t halfEven;
  };
  // The two roundings treat ties differently. Scaling to 2 places goes away from zero (12.345
  // gives 1235, -12.345 gives -1235), while the whole number goes to the even neighbour (2.5 gives
  // 2, 3.5 gives 4). 2.50001 is past the tie and gives 3.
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
  // Times 100 this is 9223372036854775808, one more than a signed 64-bit integer holds, so scaling
  // reports failure.
  ASSERT_TRUE(Decimal::parse("92233720368547758.08", d));
  std::int64_t v;
  EXPECT_FALSE(d.toScaledInt64(2, v));
  // The smallest value has no positive counterpart in 64 bits, so negating a parsed magnitude
  // would not reach it.
  ASSERT_TRUE(Decimal::parse("-9223372036854775808", d));
  EXPECT_TRUE(d.toInt64HalfEven(v));
  EXPECT_EQ(v, INT64_MIN);
}

}  // namespace
}  // namespace halvoris
