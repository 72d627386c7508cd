/*
 * Asks the system for the running program's path and cuts it after the last separator, with one
 * branch per platform.
 */
#include "common/app_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <vector>

namespace halvoris {

std::string executableDir() {
#ifdef _WIN32
  std::vector<char> buf(MAX_PATH * 4);
  const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  std::string path(buf.data(), n);
  return path.substr(0, path.find_last_of("\\:") + 1);
#else
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  // readlink writes no terminating zero, so the length comes from its result.
  std::string path(buf.data(), static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
#endif
}

}  // namespace halvoris
