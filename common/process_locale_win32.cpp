#include <clocale>

#include "common/process_locale.h"

namespace halvoris {

// The client converts file names from the ANSI code page, which the C runtime's locale does not
// change; numbers keep the "C" locale's '.'.
void setUpProcessLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace halvoris
