/*
 * Turns an entry's stored bytes into a plain file name without folders. ReportArchive::entry
 * decodes first and asks for the reason only when that yields nothing, which fails the unpacking.
 * It then cuts off the folders and tests the rest; an unusable name merely skips the entry.
 */
#include "import/report/entry_name.h"

#include <array>

#include "common/native_path.h"
#include "common/text.h"

namespace halvoris {

std::optional<std::string> decodeEntryName(std::string_view raw, std::string_view strict) {
  if (raw == strict) return std::string(raw);
  // Checked strictly first: a lenient conversion replaces what does not decode, differently per platform.
  if (!isCp936(raw)) return std::nullopt;
  return cp936ToUtf8(raw);
}

std::string whyNotCp936(std::string_view raw) {
  auto hex = [](unsigned char c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[c >> 4] + kDigits[c & 15];
  };
  // Steps by whole characters, one byte tried before two, so a trail byte is not judged as a
  // character of its own.
  for (std::size_t i = 0; i < raw.size();) {
    if (isCp936(raw.substr(i, 1))) {
      ++i;
      continue;
    }
    const std::string at = "byte " + std::to_string(i + 1) + " of " + std::to_string(raw.size());
    const auto lead = static_cast<unsigned char>(raw[i]);
    // Must come before the two-byte test, since the message below it reads raw[i + 1].
    if (i + 1 == raw.size()) return at + " (" + hex(lead) + ") starts a two-byte character that the name cuts off";
    if (isCp936(raw.substr(i, 2))) {
      i += 2;
      continue;
    }
    return at + " (" + hex(lead) + " " + hex(static_cast<unsigned char>(raw[i + 1])) +
           ") is no code page 936 character; the name has no UTF-8 flag";
  }
  return "it does not decode as code page 936";
}

std::string bareName(std::string_view decoded) {
  // Needs decoded text: in code page 936 a trail byte can equal '\\', in UTF-8 it cannot. "a/b/"
  // gives an empty name.
  const std::size_t cut = decoded.find_last_of("/\\:");
  return std::string(cut == std::string_view::npos ? decoded : decoded.substr(cut + 1));
}

bool isWindowsDeviceName(std::string_view bare) {
  // Cut at the first dot: "nul.tar.gz" leaves "nul", "con .txt" leaves "con " and then "con".
  std::string_view stem = bare.substr(0, bare.find('.'));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.remove_suffix(1);
  const std::string upper = asciiUpper(stem);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view d : kPlain)
    if (upper == d) return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

bool isUsableFileName(std::string_view bare) {
  if (bare.empty() || bare == "." || bare == "..") return false;
  if (fileSystemHasDeviceNames() && isWindowsDeviceName(bare)) return false;
  return true;
}

}  // namespace halvoris
