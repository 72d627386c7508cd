#pragma once
// A report data file opened for reading, with every check the unpacking makes: the spanning
// marker, our own reading of the layout, libzip's reading of the same directory, the names, the
// encryption and methods, and each entry's stated length and CRC. The unpacking writes the
// entries into the work folder through it; the dump command reads them in memory. Only this folder
// speaks to libzip: its types are named here, never used outside.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/report/central_index.h"
#include "import/report/unpack.h"

struct zip;
struct zip_file;

namespace halvoris {

// What every reading of a report throws: a code of the closed list and its detail.
struct UnpackFailure {
  UnpackError error;
  std::string detail;
  int systemError = 0;  // the errno of a failed write, when there is one
};

[[noreturn]] void failUnpack(UnpackError error, std::string detail = {});

// An entry that becomes a file: its name decoded and the stat checks passed.
struct ArchiveEntry {
  std::uint64_t index = 0;
  std::string name;      // the stored name in UTF-8, folders included
  std::string bareName;  // what the unpacking names its file
  std::uint64_t size = 0;
};

// An entry's bytes, block by block. `read` gives 0 at the end, after the length and the CRC are
// checked; a failure throws with the entry's name in its detail.
class EntryStream {
 public:
  std::size_t read(char* buffer, std::size_t size);
  // Releases libzip's reader; its verdict (a CRC failure found late) throws as `read` does.
  void close();

 private:
  friend class ReportArchive;
  struct Closer {
    void operator()(zip_file* file) const;
  };
  EntryStream(zip_file* file, const ArchiveEntry& entry) : file_(file), name_(entry.name), size_(entry.size) {}

  std::unique_ptr<zip_file, Closer> file_;
  std::string name_;
  std::uint64_t size_ = 0, total_ = 0;
};

class ReportArchive {
 public:
  // Opens the report at `path` (platform file-name encoding); a zero-byte file is an archive
  // without entries. Throws UnpackFailure.
  explicit ReportArchive(const std::string& path);

  std::size_t count() const { return records_.size(); }
  // The central records, in entry order.
  const std::vector<CentralRecord>& records() const { return records_; }
  zip* handle() const { return archive_.get(); }

  // Entry `index`, or nothing when it names no file (a folder entry and the like).
  std::optional<ArchiveEntry> entry(std::uint64_t index) const;
  EntryStream open(const ArchiveEntry& entry) const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  std::unique_ptr<zip, Closer> archive_;
  std::vector<CentralRecord> records_;
};

// Whether the file at `path` begins as a ZIP archive does: with an entry's local header, or with
// the end record of an archive without entries. Nothing else of it is checked.
bool startsAsZipArchive(const std::string& path);

}  // namespace halvoris
