#pragma once
// The command line's standard output and error. Off Windows they are written as they are. On
// Windows a console is written in UTF-16, so that Chinese shows on any console code page, and a
// pipe or file gets the bytes it gets off Windows: UTF-8 with LF line ends. Texts of the core that
// are in the ANSI code page there (paths from the command line) become UTF-8 on the way.

#include <string>
#include <string_view>

namespace halvoris {

// Called once at the start of the program, before anything is printed.
void setUpConsole();

// The UTF-8 form of a text in which UTF-8 and the ANSI code page meet: each run that is not UTF-8
// is read in the ANSI code page (off Windows every text is UTF-8 and stays as it is).
std::string consoleText(std::string_view mixed);

}  // namespace halvoris
