#pragma once
// Case of ASCII letters only, byte by byte, whatever the locale: GBK's bytes and every other byte
// stay as they are. Inline, so that the test kit's stand-in client library, which links nothing of
// the core, uses the same rules.

#include <cstddef>
#include <string>
#include <string_view>

namespace halvoris {

constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

inline std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

// Whether the texts are equal once their ASCII letters are of one case (names of tables, columns,
// files and registry keys, which the system compares so).
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace halvoris
