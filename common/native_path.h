#pragma once
// Paths travel through the core as text in the platform's file-name encoding (UTF-8 off Windows,
// the ANSI code page on Windows). A std::filesystem::path must be made and read through these:
// on Windows a path built straight from a std::string takes each byte as one character.

#include <filesystem>
#include <string>
#include <string_view>

namespace halvoris {

std::filesystem::path pathFromNative(const std::string& text);
std::string nativeFromPath(const std::filesystem::path& path);

// A path text in UTF-8, the encoding of the system's own messages, for placing it in one.
std::string utf8FromNative(const std::string& text);

// The characters that end a folder in the paths the core builds and is given: both slashes, on
// every platform (Windows takes either; a path may have come from there).
inline constexpr std::string_view kFolderSeparators = "/\\";
// The folder of a path with its last separator ("" when the path has none), and what follows it.
inline std::string folderOfPath(std::string_view path) {
  const std::size_t sep = path.find_last_of(kFolderSeparators);
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}
inline std::string fileNameOfPath(std::string_view path) {
  const std::size_t sep = path.find_last_of(kFolderSeparators);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

// How the platform reads a path's text, where the core has to tell without opening anything.

// The characters after which a path's file name starts: "\\:" on Windows, "\\:/" elsewhere.
std::string_view fileNameDelimiters();
// "X:..." with X not a colon: a drive on Windows. Off Windows no path starts with a drive.
bool startsWithDrive(std::string_view path);
// A path that names its root without a colon ("/..." off Windows); on Windows a complete local
// path has a drive's colon, so none does.
bool rootedWithoutColon(std::string_view path);
// Whether the file system takes some bare names as devices (CON, NUL, COM1, ... on Windows).
bool fileSystemHasDeviceNames();

}  // namespace halvoris
