#pragma once
// Opening a ZIP file by a path in the platform's file-name encoding. libzip's own zip_open takes
// UTF-8 on Windows, where the core's paths are in the ANSI code page. And the platform's limits
// on the files that the entries become.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace halvoris {

// As zip_open: the archive, or nullptr with `error` set to libzip's code. libzip sees the file
// from `start` on, so that an archive behind bytes its offsets do not count can be read.
zip_t* openZipFile(const std::string& path, int flags, int& error, std::uint64_t start = 0);

// Whether a file could not be created at `target` (with `error`, the errno of the failure)
// because its name or path is longer than the file system takes.
bool nameTooLong(const std::filesystem::path& target, int error);

}  // namespace halvoris
