#include "common/text.h"

#include <gtest/gtest.h>

#include "common/utf8.h"

namespace halvoris {
namespace {

TEST(Text, TrimRemovesControlAndBlankOnlyAtTheEnds) {
  EXPECT_EQ(trimBlanks("  a b\t\r\n"), "a b");
  EXPECT_EQ(trimBlanks("\x01\x1f"), "");
  EXPECT_EQ(trimBlanks("\xD6\xD0 "), "\xD6\xD0");
}

TEST(Text, Cp936RoundTripAndLength) {
  const std::string utf8 = "中文路径";
  const std::string gbk = utf8ToCp936(utf8);
  EXPECT_EQ(gbk.size(), 8u);
  EXPECT_EQ(cp936ToUtf8(gbk), utf8);
  EXPECT_EQ(cp936Length("a中"), 3u);
  EXPECT_EQ(utf8ToCp936("€x"), "\x80x");  // code page 936 holds the euro sign at 0x80
  EXPECT_EQ(utf8ToCp936("\xF0\x9F\x98\x80"), "?");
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

// Names compare so in the system: only A to Z and a to z meet; GBK's bytes, whose trail bytes
// take letters' codes, and Latin-1 letters, which a locale's tolower would change, stay apart.
TEST(Text, AsciiCaseLeavesEveryOtherByte) {
  EXPECT_EQ(asciiLower("TB_Project.CDS"), "tb_project.cds");
  EXPECT_EQ(asciiLower("\xD6\xD0Z\xC4"), "\xD6\xD0z\xC4");
  EXPECT_EQ(asciiUpper("\xE4@[`{"), "\xE4@[`{");  // the bytes beside the letters' ranges
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"tb_project.cds", "TB_PROJECT.CDS", true},
      {"GEN_K", "gen_k", true},
      {"", "", true},
      {"TB_A", "TB_A ", false},        // a blank more
      {"\xC4", "\xE4", false},         // Latin-1's A umlaut is no ASCII letter
      {"\xB2\x41", "\xB2\x61", true},  // a trail byte with a letter's code is compared as one
      {"@", "`", false},               // 0x40 and 0x60 differ by the case bit but are no letters
      {"[", "{", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
    EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal);
    EXPECT_EQ(equalsIgnoringAsciiCase(c.b, c.a), c.equal);
  }
}

// Texts of the core mix UTF-8 and GBK; only well-formed UTF-8 passes for UTF-8, so that GBK bytes
// that happen to look like a UTF-8 lead and trail are read as GBK.
TEST(Text, Utf8IsTheWellFormedKindOnly) {
  struct Case {
    std::string text;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文
      {"\xF0\x9F\x98\x80", true},          // four bytes
      {"\xD6\xD0\xCE\xC4", false},         // 中文 in GBK
      {"\xC0\xAF", false},                 // overlong
      {"\xE0\x80\xAF", false},             // overlong
      {"\xED\xA0\x80", false},             // a surrogate
      {"\xF4\x90\x80\x80", false},         // past U+10FFFF
      {"\xE4\xB8", false},                 // cut off
      {"\x80", false},                     // a trail byte alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(isUtf8(c.text), c.utf8);
  }
  EXPECT_EQ(utf8SequenceLength("a\xE4\xB8\xAD"
                               "b",
                               1),
            3u);
  EXPECT_EQ(utf8SequenceLength("a\xE4\xB8\xAD"
                               "b",
                               0),
            0u);  // ASCII is no sequence
}

}  // namespace
}  // namespace halvoris
