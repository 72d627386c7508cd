// Base64 as XML table files carry binary fields in it: what decodes, to what, and what is refused
// (a refused value makes the row's field a bad value, never a guess).
#include "import/tablefile/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace halvoris::tablefile {
namespace {

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xFF\xEF", 3), "AP/v"},
      {"\xFB\xFF", "+/8="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64Encode(c.bytes), c.text);
    EXPECT_EQ(base64Decode(c.text), c.bytes);
  }
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (std::size_t n = 250; n <= every.size(); ++n)
    EXPECT_EQ(base64Decode(base64Encode(every.substr(0, n))), every.substr(0, n));
}

TEST(Base64, DecodesAcrossBlanksAndRefusesAnythingElse) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"QUJD", "ABC"},
      {" QU\tJD\r\n", "ABC"},  // line breaks and blanks between characters, as XML writers wrap
      {"QQ= =", "A"},
      {"QR==", "A"},  // the last character's unused bits are not looked at
      {"QUJ=", "AB"},
      {"Q", std::nullopt},
      {"QQ", std::nullopt},  // padding left off
      {"QQ=", std::nullopt},
      {"QUJ", std::nullopt},
      {"QQ===", std::nullopt},
      {"====", std::nullopt},
      {"QQ==QQ==", std::nullopt},  // data after padding
      {"Q=Q=", std::nullopt},
      {"QU\vJD", std::nullopt},  // a vertical tab or a form feed is no blank here
      {"QU\fJD", std::nullopt},
      {"QUJ_", std::nullopt},  // the URL alphabet's characters
      {"QUJ-", std::nullopt},
      {"QUJ\x80", std::nullopt},
      {"QU.D", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(base64Decode(c.text), c.bytes);
  }
  EXPECT_EQ(base64Decode(std::string("QU\0D", 4)), std::nullopt);  // a NUL inside
}

}  // namespace
}  // namespace halvoris::tablefile
