#pragma once
// Text helpers. Data and paths that the system counts in bytes are code page 936 (GBK);
// the system's own texts are UTF-8.

#include <string>
#include <string_view>

#include "common/ascii_case.h"  // asciiUpper, asciiLower, equalsIgnoringAsciiCase

namespace halvoris {

// Removes leading and trailing bytes of code 32 or less; inner blanks stay. Safe on GBK,
// whose trail bytes are never below 0x40.
std::string trimBlanks(std::string_view s);

// Conversions between UTF-8 and code page 936. Characters that code page 936 cannot hold
// become '?', as the Windows conversion does; invalid input bytes become U+FFFD / '?'.
std::string utf8ToCp936(std::string_view utf8);
std::string cp936ToUtf8(std::string_view cp936);
std::string utf16leToCp936(std::string_view utf16le);
std::string utf16leToUtf8(std::string_view utf16le);
std::string utf8ToUtf16le(std::string_view utf8);

// Whether the bytes are a complete, valid code-page-936 text.
bool isCp936(std::string_view bytes);

// Length in bytes of the code-page-936 form of a UTF-8 text.
std::size_t cp936Length(std::string_view utf8);

}  // namespace halvoris
