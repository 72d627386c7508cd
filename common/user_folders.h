#pragma once
// The tool's per-user folders, for what must be writable when the program's own folder is not
// (an installed program): the work folder's fallback and the run log. Each ends in the platform's
// separator and may not exist yet; callers create what they use.

#include <string>

namespace halvoris {

// Off Windows $XDG_CACHE_HOME/halvoris/ (default ~/.cache/halvoris/); on Windows %LOCALAPPDATA%\Halvoris\.
std::string userCacheFolder();

// Off Windows $XDG_STATE_HOME/halvoris/ (default ~/.local/state/halvoris/); on Windows %LOCALAPPDATA%\Halvoris\.
std::string userStateFolder();

}  // namespace halvoris
