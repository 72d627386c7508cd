// XDG base directories (relative values are ignored, as the specification of those variables says).

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "common/user_folders.h"

namespace halvoris {

namespace {

// Tries HOME, then the user's entry in the password database, then /tmp. An empty or relative HOME
// is passed over.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// Trailing slashes are cut before the tool's folder is added: "/var/cache//" gives
// "/var/cache/halvoris/". With the variable unset and HOME=/home/u, the cache folder is
// "/home/u/.cache/halvoris/".
std::string xdgFolder(const char* variable, const char* fallbackUnderHome) {
  std::string base;
  if (const char* v = std::getenv(variable); v && *v == '/')
    base = v;
  else
    base = homeFolder() + "/" + fallbackUnderHome;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/halvoris/";
}

}  // namespace

std::string userCacheFolder() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::string userStateFolder() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }

}  // namespace halvoris
