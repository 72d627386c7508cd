#pragma once
// How a stored entry name becomes a file name in the work folder.

#include <optional>
#include <string>
#include <string_view>

namespace halvoris {

// `raw` is the name as stored, `strict` the name as libzip gives it when it keeps only names it
// knows to be UTF-8 (others it converts from CP437). Equal means ASCII or known UTF-8; otherwise
// the stored bytes are code page 936. Returns the name in UTF-8, or nothing when it does not decode.
std::optional<std::string> decodeEntryName(std::string_view raw, std::string_view strict);

// Why stored bytes are no code page 936 text: which byte, at which place, fails.
std::string whyNotCp936(std::string_view raw);

// The text after the last '/', '\' or ':' of a decoded name.
std::string bareName(std::string_view decoded);

// A Windows device name (CON, NUL, COM1, ...), with or without an extension, in any case, with
// trailing blanks or dots: opening such a name there reaches the device, not a file.
bool isWindowsDeviceName(std::string_view bare);

// Whether a bare name can be written as a file of the work folder: not empty, "." or "..", and
// on Windows no device name.
bool isUsableFileName(std::string_view bare);

}  // namespace halvoris
