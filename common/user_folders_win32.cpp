// %LOCALAPPDATA% through the shell's known folders (the variable can be missing in services).

#include <shlobj.h>
#include <windows.h>

#include "common/text_win32.h"
#include "common/user_folders.h"

namespace halvoris {

namespace {

// The folder in the ANSI code page, the encoding of the other paths of the core.
std::string localAppDataHalvoris() {
  std::string base;
  PWSTR wide = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &wide)) && wide) base = ansiFromWide(wide);
  CoTaskMemFree(wide);
  if (base.empty()) {
    char buf[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", buf, sizeof buf);
    if (n > 0 && n < sizeof buf) base.assign(buf, n);
  }
  if (base.empty()) {
    char buf[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof buf, buf);
    base.assign(buf, n < sizeof buf ? n : 0);
  }
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  return base + "\\Halvoris\\";
}

}  // namespace

std::string userCacheFolder() { return localAppDataHalvoris(); }
std::string userStateFolder() { return localAppDataHalvoris(); }

}  // namespace halvoris
