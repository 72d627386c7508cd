/*
 * Passes text through unchanged, since off Windows nothing needs converting.
 */
#include "app/cli/console.h"

namespace halvoris {

void setUpConsole() {}

std::string consoleText(std::string_view mixed) { return std::string(mixed); }

}  // namespace halvoris
