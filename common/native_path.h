#pragma once
// Paths travel through the core as text in the platform's file-name encoding (UTF-8 off Windows,
// the ANSI code page on Windows). A std::filesystem::path must be made and read through these:
// on Windows a path built straight from a std::string takes each byte as one character.

#include <filesystem>
#include <string>

namespace halvoris {

std::filesystem::path pathFromNative(const std::string& text);
std::string nativeFromPath(const std::filesystem::path& path);

// A path text in UTF-8, the encoding of the system's own messages, for placing it in one.
std::string utf8FromNative(const std::string& text);

}  // namespace halvoris
