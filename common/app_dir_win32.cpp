/*
 * Cuts the running module's own path after its last backslash or colon, so the separator stays.
 */
#include <windows.h>

#include <vector>

#include "common/app_dir.h"

namespace halvoris {

std::string executableDir() {
  std::vector<char> buf(MAX_PATH * 4);
  const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  std::string path(buf.data(), n);
  return path.substr(0, path.find_last_of("\\:") + 1);
}

}  // namespace halvoris
