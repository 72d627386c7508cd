#include "import/tablefile/base64.h"

#include <nettle/base64.h>

#include <cstdint>

namespace halvoris::tablefile {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool inAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(out.data(), bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  return out;
}

// Nettle's decoder alone would take vertical tabs and form feeds for blanks and refuses a last
// character whose unused bits are set, which these files' readers have always taken: the form is
// checked here, and nettle decodes the characters without their padding.
std::optional<std::string> base64Decode(std::string_view text) {
  std::string characters;
  characters.reserve(text.size());
  std::size_t padding = 0;
  for (const char c : text) {
    if (isBlank(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (!inAlphabet(c) || padding > 0) return std::nullopt;  // no character after padding
    characters += c;
  }
  if (padding > 2 || (characters.size() + padding) % 4 != 0) return std::nullopt;
  base64_decode_ctx context;
  base64_decode_init(&context);
  std::string out(BASE64_DECODE_LENGTH(characters.size()), '\0');
  std::size_t length = out.size();
  if (!base64_decode_update(&context, &length, reinterpret_cast<std::uint8_t*>(out.data()), characters.size(),
                            characters.data()))
    return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace halvoris::tablefile
