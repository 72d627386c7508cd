#pragma once
// The process's locale, set once at start-up by each program.

namespace halvoris {

// Off Windows the database client converts file names from the character set of LC_CTYPE to
// UTF-8, and the embedded engine back again: in the "C" locale every non-ASCII path fails. So
// LC_CTYPE follows the user's locale when that is UTF-8 and is C.UTF-8 otherwise, since paths here
// are UTF-8 whatever the locale says. Every other category stays "C", so that numbers are written
// and read with a '.' whatever the user's locale. On Windows the client takes the ANSI code page
// and nothing needs setting.
void setUpProcessLocale();

}  // namespace halvoris
