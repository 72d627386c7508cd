#include "common/work_folder.h"

#include <filesystem>
#include <system_error>

#include "common/native_path.h"
#include "common/user_folders.h"

namespace fs = std::filesystem;

namespace halvoris {

namespace {

// Permission bits do not tell (root, ACLs, read-only mounts, Windows' own rules), so try it: a
// folder is made and removed again. mkdir never follows a link of that name, so nothing outside is
// touched, and no file is ever written.
bool canCreateEntriesIn(const std::string& folder) {
  const fs::path dir = pathFromNative(folder);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return false;
  const fs::path probe = dir / ".halvoris-write-probe";
  fs::remove(probe, ec);  // a leftover of a killed run; a non-empty folder of that name stays and fails below
  const bool made = fs::create_directory(probe, ec) && !ec;
  fs::remove(probe, ec);
  return made;
}

}  // namespace

std::string workFolderFor(const std::string& appDir) {
  const std::string own = appDir + "OvindaleTemp";
  if (canCreateEntriesIn(own)) return own;
  return userCacheFolder() + "OvindaleTemp";
}

}  // namespace halvoris
