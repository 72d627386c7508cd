#pragma once
// Where the tool keeps its files and settings, as the help names them on this platform, and how
// this platform's shell takes a word back.

#include <string>
#include <string_view>

namespace halvoris {

// The folder of the safety copies.
std::string_view safetyFolderShown();
// The help's closing lines: the run log, the settings and where more is told, in both languages.
std::string_view placesHelp();
// `text` quoted as one word of a command line the user runs in the platform's shell.
std::string shellWord(std::string_view text);

}  // namespace halvoris
