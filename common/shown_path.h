#pragma once
// How a path is shown to the user: in detail lines, the run log and the report's own lines.

#include <string>

namespace halvoris {

// A path in the platform's file-name encoding as UTF-8 text (the same bytes off Windows; the
// ANSI code page converted on Windows).
std::string shownPath(const std::string& nativePath);

}  // namespace halvoris
