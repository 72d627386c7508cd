#pragma once
// Opening a ZIP file by a path in the platform's file-name encoding. libzip's own zip_open takes
// UTF-8 on Windows, where the core's paths are in the ANSI code page.

#include <zip.h>

#include <string>

namespace halvoris {

// As zip_open: the archive, or nullptr with `error` set to libzip's code.
zip_t* openZipFile(const std::string& path, int flags, int& error);

}  // namespace halvoris
