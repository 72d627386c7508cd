/*
 * Trims text by its byte codes, and measures its code-page-936 length by converting it and
 * counting the bytes.
 */
#include "common/text.h"

namespace halvoris {

std::string trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

std::size_t cp936Length(std::string_view utf8) { return utf8ToCp936(utf8).size(); }

}  // namespace halvoris
