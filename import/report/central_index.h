#pragma once
// A reading of our own of a ZIP file's layout: the end record, the central directory and the
// place of every entry's local header and data. libzip 1.7.3 gives no entry's offset, its
// consistency check (ZIP_CHECKCONS) refuses archives that every other reader takes (bytes after
// the end record, local headers that differ from the central records in harmless fields), and
// neither road sees entries whose data overlap. So libzip opens the archive without that check,
// and these checks keep what it would have guarded: every entry's data lie in a place of their
// own, before the central directory, and libzip reads the same directory as we do.

#include <cstdint>
#include <string>
#include <vector>

namespace halvoris {

struct CentralRecord {
  std::uint64_t localHeaderOffset = 0;  // from the archive's start (see CentralIndex::start)
  std::uint64_t compressedSize = 0, size = 0;
  std::uint32_t crc = 0;
  std::uint16_t dosDate = 0, dosTime = 0;
  std::string name;  // the stored bytes
};

struct CentralIndex {
  enum class Problem {
    None,
    NoEndRecord,  // no end record that leads to a central directory
    MultiVolume,  // the end record names another disk
  };
  Problem problem = Problem::None;
  // Where the archive starts in the file: 0, or the length of bytes in front of it (a
  // self-extracting stub) when its offsets do not count them.
  std::uint64_t start = 0;
  std::uint64_t directoryOffset = 0;   // from `start`
  std::vector<CentralRecord> records;  // in central-directory order (libzip's entry order)
};

// The end record chosen as libzip chooses it (the first in the file's last 64 KiB that leads to a
// readable directory; of several, the one whose entries span most), with a Zip64 end record
// where a locator stands before it, and the directory's records.
CentralIndex readCentralIndex(const std::string& zipPath);

// What is wrong with where the entries lie, or nothing.
struct LayoutFault {
  enum class Kind {
    None,
    NoLocalHeader,      // no local header where a central record points
    OutsideFile,        // an entry's data reach past the end of the file
    SamePlace,          // two central records point at one local header
    OverlapsEntry,      // an entry's header or data lie inside another entry's
    OverlapsDirectory,  // an entry's data reach into the central directory
  };
  Kind kind = Kind::None;
  std::size_t entry = 0, other = 0;  // indexes into the records
};

// Reads every entry's local header: each entry's header and data must lie in a span of their
// own, inside the file and before the central directory.
LayoutFault checkLayout(const std::string& zipPath, const CentralIndex& index);

}  // namespace halvoris
