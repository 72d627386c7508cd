#pragma once
// Standard base64 (RFC 4648 alphabet, '=' padding): XML table files carry binary BLOBs in it,
// and the dump command prints binary values with it.

#include <optional>
#include <string>
#include <string_view>

namespace halvoris::tablefile {

std::string base64Encode(std::string_view bytes);
// Empty optional on anything but well-formed base64; whitespace between groups is allowed.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace halvoris::tablefile
