/*
 * Cuts the target of /proc/self/exe after its last slash; an unreadable link gives the current
 * folder.
 */
#include <unistd.h>

#include <vector>

#include "common/app_dir.h"

namespace halvoris {

std::string executableDir() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  std::string path(buf.data(), static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace halvoris
