#pragma once
// A file's last-write time in whole seconds. The C runtime's own calls (and std::filesystem's,
// which use them) end in 2038 on 32-bit Windows, while times stored in ZIP archives reach 2107.

#include <ctime>
#include <filesystem>

namespace halvoris {

// False when the time cannot be set.
bool setLastWriteTime(const std::filesystem::path& file, std::time_t time);

// -1 when the time cannot be read.
std::time_t lastWriteTime(const std::filesystem::path& file);

}  // namespace halvoris
