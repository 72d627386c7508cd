#pragma once
// A small index of our own over a ZIP file's central directory: the local-header offset of every
// central record. libzip has no call that gives an entry's offset, and without it two entries at
// the same place cannot be told from plain duplicate names.

#include <cstdint>
#include <string>
#include <vector>

namespace halvoris {

// The local-header offsets in central-directory order; empty when the directory cannot be read.
std::vector<std::uint64_t> readLocalHeaderOffsets(const std::string& zipPath);

// Whether two central records point at the same local header.
bool hasSharedLocalHeader(std::vector<std::uint64_t> offsets);

}  // namespace halvoris
