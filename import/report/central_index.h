#pragma once
// A small index of our own over a ZIP file's central directory: the local-header offset and the
// stored MS-DOS time of every central record. libzip has no call that gives an entry's offset, and
// without it two entries at the same place cannot be told from plain duplicate names; its entry
// time is a time_t, which on 32-bit Windows ends in 2038.

#include <cstdint>
#include <string>
#include <vector>

namespace halvoris {

struct CentralRecord {
  std::uint64_t localHeaderOffset = 0;
  std::uint16_t dosDate = 0, dosTime = 0;
};

// The central records in central-directory order (libzip's entry order); empty when the
// directory cannot be read.
std::vector<CentralRecord> readCentralRecords(const std::string& zipPath);

// The local-header offsets of those records.
std::vector<std::uint64_t> readLocalHeaderOffsets(const std::string& zipPath);

// Whether two central records point at the same local header.
bool hasSharedLocalHeader(std::vector<std::uint64_t> offsets);

}  // namespace halvoris
