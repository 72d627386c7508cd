#pragma once
// Writes a ZIP archive of stored (uncompressed) entries as a stream: an entry's bytes go to the
// file as they come, so an archive of any size takes little memory. Bytes already written into
// the open entry can be changed in place (a table file's row count, known at its end).

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace halvoris {

class ZipWriter {
 public:
  // Creates (or replaces) the archive at `path`, in the platform's file-name encoding; throws
  // std::runtime_error naming the file and the system's reason when it cannot.
  explicit ZipWriter(const std::string& path);
  ~ZipWriter();  // an archive not finished is left incomplete; the caller removes it
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // `name`: ASCII, stored without the UTF-8 flag. Ends the entry before it, if any.
  void beginEntry(std::string_view name);
  void write(std::string_view bytes);
  // Replaces bytes of the open entry at `offset` (counted from the entry's start).
  void overwrite(std::uint64_t offset, std::string_view bytes);
  // Ends the last entry, writes the central directory and closes the file; throws on any failure.
  void finish();

 private:
  struct Entry {
    std::string name;
    std::uint64_t offset = 0;  // of the local header
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
  };
  void endEntry();
  void flush();
  void check(const char* what);

  std::string path_;
  std::ofstream out_;
  std::string buffer_;
  std::uint64_t written_ = 0;  // bytes of the archive so far, buffered ones included
  std::vector<Entry> entries_;
  bool open_ = false;
  // The open entry's first bytes (a copy: they are written at once), for overwrite() and the CRC.
  std::string head_;
  std::uint32_t tailCrc_ = 0;  // of the bytes after head_
  std::uint64_t tailSize_ = 0;
  std::uint16_t dosTime_ = 0, dosDate_ = 0;
};

}  // namespace halvoris
