#pragma once

#include <string>

namespace halvoris {

// The folder of the running executable, ending in the platform's separator.
std::string executableDir();

}  // namespace halvoris
