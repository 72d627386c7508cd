#pragma once
// Text between the core and the wide Win32 API: the system's own texts are UTF-8, paths and
// data are in the ANSI code page.

#include <string>
#include <string_view>

namespace halvoris {

// UTF-8 to UTF-16; text that is not UTF-8 is taken as the ANSI code page (a path in a detail line).
std::wstring wideFromUtf8(std::string_view text);
std::wstring wideFromAnsi(std::string_view text);
std::string ansiFromWide(std::wstring_view text);
std::string utf8FromWide(std::wstring_view text);

}  // namespace halvoris
