#pragma once
// Bytes as hex digits, two a byte, lower case: digests and the byte fields of stored records.

#include <string>
#include <string_view>

namespace halvoris {

inline std::string lowerHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

}  // namespace halvoris
