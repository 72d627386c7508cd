/*
 * Builds the archive by appending: beginEntry puts a local header into buffer_, write adds the
 * entry's bytes, and flush sends the buffer to the file. The CRC and sizes are not known when a
 * header is made, so endEntry goes back to fill them in, and finish sets the central directory
 * behind the entries from the kept list. written_ counts buffered bytes too, so offsets taken from
 * it hold before a flush. The file position rests at the end between calls, which flush relies on.
 */
#include "import/report/zip_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "common/file_time.h"
#include "common/little_endian.h"
#include "common/native_path.h"

namespace halvoris {

namespace {

// Bytes of an entry's start kept for overwrite(): a table file's header and field list.
constexpr std::size_t kHeadBytes = 64 * 1024;
constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

// zlib takes the length as a uInt, so longer input is summed in pieces of at most 1 GiB, each
// going on from the CRC so far. Empty input gives `crc` back.
std::uint32_t crcOf(std::uint32_t crc, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    crc = static_cast<std::uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n));
    bytes.remove_prefix(n);
  }
  return crc;
}

}  // namespace

ZipWriter::ZipWriter(const std::string& path) : path_(path) {
  out_.open(pathFromNative(path), std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot create " + utf8FromNative(path) + ": " + std::strerror(errno));
  const std::tm t = nowOnLocalClock();
  // DOS time counts seconds in steps of two: 13:45:31 becomes 13 * 2048 + 45 * 32 + 15 = 28079.
  dosTime_ = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  dosDate_ = static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  buffer_.reserve(kBufferBytes);
}

ZipWriter::~ZipWriter() = default;

// A stream stays failed after an error, so one call covers a whole run of seeks and writes.
// Callers zero errno first, or an older error could be named as the cause.
void ZipWriter::check(const char* what) {
  if (!out_)
    throw std::runtime_error(std::string("cannot ") + what + " " + utf8FromNative(path_) + ": " +
                             (errno ? std::strerror(errno) : "write error"));
}

void ZipWriter::flush() {
  if (buffer_.empty()) return;
  errno = 0;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  check("write");
  buffer_.clear();
}

void ZipWriter::beginEntry(std::string_view name) {
  if (open_) endEntry();
  // The end record holds the entry count in 16 bits and the central directory holds an offset in
  // 32, so neither may grow past its field.
  if (entries_.size() >= 0xFFFF || written_ > kMax32) throw std::runtime_error("the archive grows too large");
  Entry e;
  e.name = std::string(name);
  e.offset = written_;
  std::string h;
  put32(h, 0x04034b50);
  put16(h, 20);  // version needed: 2.0
  put16(h, 0);   // flags
  put16(h, 0);   // stored
  put16(h, dosTime_);
  put16(h, dosDate_);
  put32(h, 0);  // CRC and sizes, set when the entry ends
  put32(h, 0);
  put32(h, 0);
  put16(h, static_cast<std::uint32_t>(e.name.size()));
  put16(h, 0);
  h += e.name;
  entries_.push_back(std::move(e));
  open_ = true;
  head_.clear();
  tailCrc_ = static_cast<std::uint32_t>(::crc32(0, nullptr, 0));
  tailSize_ = 0;
  buffer_ += h;
  written_ += h.size();
}

void ZipWriter::write(std::string_view bytes) {
  if (!open_) throw std::logic_error("ZipWriter::write outside an entry");
  std::size_t n = 0;
  // head_ takes the first 65536 bytes, the tail's CRC the rest: with 65000 held, a write of 1000
  // gives 536 to the head and 464 to the tail.
  if (head_.size() < kHeadBytes) {
    n = std::min(bytes.size(), kHeadBytes - head_.size());
    head_.append(bytes.substr(0, n));
  }
  if (n < bytes.size()) {
    tailCrc_ = crcOf(tailCrc_, bytes.substr(n));
    tailSize_ += bytes.size() - n;
  }
  buffer_.append(bytes);
  written_ += bytes.size();
  if (buffer_.size() >= kBufferBytes) flush();
}

void ZipWriter::overwrite(std::uint64_t offset, std::string_view bytes) {
  if (!open_ || offset + bytes.size() > head_.size())
    throw std::logic_error("ZipWriter::overwrite beyond the entry's first bytes");
  head_.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
  const Entry& e = entries_.back();
  // The local header is 30 fixed bytes and the name: for a 5-byte name in an entry at 0, byte 0 of
  // its data is at 35.
  const std::uint64_t at = e.offset + 30 + e.name.size() + offset;
  // Buffered bytes go out first; otherwise the old ones could still be waiting and the place to
  // change might not be in the file yet.
  flush();
  errno = 0;
  out_.seekp(static_cast<std::streamoff>(at));
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out_.seekp(0, std::ios::end);
  check("write");
}

void ZipWriter::endEntry() {
  Entry& e = entries_.back();
  open_ = false;
  e.size = head_.size() + tailSize_;
  if (e.size > kMax32) throw std::runtime_error("entry " + e.name + " is larger than 4 GB");
  // The head is summed only now because overwrite may have changed it; crc32_combine joins its sum
  // to the tail's without the tail's bytes.
  const auto headCrc = crcOf(static_cast<std::uint32_t>(::crc32(0, nullptr, 0)), head_);
  e.crc = tailSize_ == 0
              ? headCrc
              : static_cast<std::uint32_t>(::crc32_combine(headCrc, tailCrc_, static_cast<z_off_t>(tailSize_)));
  std::string fields;
  put32(fields, e.crc);
  put32(fields, static_cast<std::uint32_t>(e.size));
  put32(fields, static_cast<std::uint32_t>(e.size));
  flush();
  errno = 0;
  // The CRC stands at 14, after the 4-byte signature and five 2-byte fields, and the two sizes
  // follow it.
  out_.seekp(static_cast<std::streamoff>(e.offset + 14));
  out_.write(fields.data(), static_cast<std::streamsize>(fields.size()));
  out_.seekp(0, std::ios::end);
  check("write");
  head_.clear();
}

void ZipWriter::finish() {
  if (open_) endEntry();
  if (written_ > kMax32) throw std::runtime_error("the archive grows too large");
  std::string cd;
  for (const Entry& e : entries_) {
    put32(cd, 0x02014b50);
    put16(cd, 20);  // made by: MS-DOS, 2.0
    put16(cd, 20);
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, dosTime_);
    put16(cd, dosDate_);
    put32(cd, e.crc);
    put32(cd, static_cast<std::uint32_t>(e.size));
    put32(cd, static_cast<std::uint32_t>(e.size));
    put16(cd, static_cast<std::uint32_t>(e.name.size()));
    put16(cd, 0);     // extra
    put16(cd, 0);     // comment
    put16(cd, 0);     // disk
    put16(cd, 0);     // internal attributes
    put32(cd, 0x20);  // the archive attribute, as the editions' archives carry
    put32(cd, static_cast<std::uint32_t>(e.offset));
    cd += e.name;
  }
  std::string end;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint32_t>(entries_.size()));
  put16(end, static_cast<std::uint32_t>(entries_.size()));
  put32(end, static_cast<std::uint32_t>(cd.size()));
  // written_ is still the central directory's start here; it is raised only after the end record
  // is built.
  put32(end, static_cast<std::uint32_t>(written_));
  put16(end, 0);
  buffer_ += cd + end;
  written_ += cd.size() + end.size();
  flush();
  errno = 0;
  out_.close();
  check("close");
}

}  // namespace halvoris
