// Windows paths are wide; the core's texts are in the ANSI code page.

#include "common/native_path.h"
#include "common/text_win32.h"

namespace halvoris {

std::filesystem::path pathFromNative(const std::string& text) { return std::filesystem::path(wideFromAnsi(text)); }

std::string nativeFromPath(const std::filesystem::path& path) { return ansiFromWide(path.native()); }

std::string utf8FromNative(const std::string& text) {
  const std::u8string utf8 = pathFromNative(text).u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string_view fileNameDelimiters() { return "\\:"; }
bool startsWithDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':' && path[0] != ':'; }
bool rootedWithoutColon(std::string_view) { return false; }
bool fileSystemHasDeviceNames() { return true; }

}  // namespace halvoris
