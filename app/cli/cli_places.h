#pragma once
// Where the tool keeps its files and settings, as the help names them on this platform.

#include <string_view>

namespace halvoris {

// The folder of the safety copies.
std::string_view safetyFolderShown();
// The help's closing lines: the run log, the settings and where more is told, in both languages.
std::string_view placesHelp();

}  // namespace halvoris
