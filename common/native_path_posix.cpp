// Off Windows a path's bytes are its name: nothing to convert.

#include "common/native_path.h"

namespace halvoris {

std::filesystem::path pathFromNative(const std::string& text) { return std::filesystem::path(text); }
std::string nativeFromPath(const std::filesystem::path& path) { return path.native(); }
std::string utf8FromNative(const std::string& text) { return text; }

std::string_view fileNameDelimiters() { return "\\:/"; }
bool startsWithDrive(std::string_view) { return false; }
bool rootedWithoutColon(std::string_view path) { return !path.empty() && path[0] == '/'; }
bool fileSystemHasDeviceNames() { return false; }

}  // namespace halvoris
