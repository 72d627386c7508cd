#pragma once
// Builds ZIP report files for tests and the demo, and the damaged forms that real reports can
// take. The archives are written by libzip; names, flags and damage are then set in the bytes.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace halvoris::testkit {

enum class ZipMethod { Stored, Deflated };

// How an entry's name is stored: converted to code page 936 without the UTF-8 flag (what the
// editions write), as UTF-8 with the flag set, or as the given bytes without the flag.
enum class NameForm { Cp936, Utf8Flagged, Raw };

inline constexpr std::uint8_t kOpsysDos = 0;
inline constexpr std::uint8_t kOpsysUnix = 3;
inline constexpr std::uint32_t kDosReadOnly = 0x01;
inline constexpr std::uint32_t kDosArchive = 0x20;

struct ReportEntry {
  std::string name;  // UTF-8, or the stored bytes for NameForm::Raw; never empty
  std::string data;
  ZipMethod method = ZipMethod::Deflated;
  NameForm nameForm = NameForm::Cp936;
  std::uint8_t opsys = kOpsysDos;  // MS-DOS: `attributes` is the attribute byte; Unix: mode << 16
  std::uint32_t attributes = kDosArchive;
  std::int64_t mtime = 0;  // seconds since 1970; 0: defaultEntryTime()
};

// A local wall-clock time, as the format stores it (even seconds survive exactly), in seconds
// since 1970: 64 bits, since the format reaches 2107.
std::int64_t localTime(int year, int month, int day, int hour, int minute, int second);
// 2023-04-05 06:07:08 local time.
std::int64_t defaultEntryTime();

// The archive's bytes. No entries gives the 22-byte archive that holds only the end record.
std::string buildReport(const std::vector<ReportEntry>& entries);

// Writes bytes to a file, replacing it; throws std::runtime_error on failure.
void writeBytes(const std::string& path, const std::string& bytes);

// Damaged forms of an archive made by buildReport. `entry` counts from 0 in archive order.
std::string cutShort(const std::string& zip, std::size_t keep);
std::string withBadCrc(std::string zip, int entry);                              // stored CRC off by one bit
std::string withFlippedDataByte(std::string zip, int entry, std::size_t at);     // a data byte changed
std::string withEncryptedFlag(std::string zip, int entry);                       // the encryption bit set
std::string withMethod(std::string zip, int entry, std::uint16_t method);        // e.g. 6 (imploded)
std::string withStatedSize(std::string zip, int entry, std::uint32_t size);      // uncompressed size lies
std::string withDataRunningOn(std::string zip, int entry, std::uint32_t extra);  // compressed size too big
std::string withSameLocalHeader(std::string zip, int entry, int target);         // central record points at another
std::string withCentralRecordTwice(std::string zip, int entry);                  // the same central record listed twice
std::string firstVolumeOfSplit(const std::string& zip);  // spanning marker, no central directory
std::string lastVolumeOfSplit(std::string zip);          // end record on disk 1

// ---- valid archives as other writers lay them out ----
// The second road of the builder: the archive libzip wrote, laid out again entry by entry.

struct Relayout {
  // Bit 3 set; the local header carries zero sizes (and a zero CRC unless `localCrc`), a data
  // descriptor after the data carries them (what Java's writer and some systems' archivers do).
  bool dataDescriptors = false;
  bool descriptorSignature = true;  // the descriptor starts with PK 07 08
  bool localCrc = false;
  // A Zip64 extra field in the local header only, the local sizes all ones (version 4.5 needed).
  bool zip64LocalExtra = false;
};
std::string relaidOut(const std::string& zip, const Relayout& how);

std::string withBytesAfter(std::string zip, const std::string& bytes);  // after the end record and its comment
// The end record's comment; `statedLength` may differ from the comment's length (bytes after it).
std::string withComment(std::string zip, const std::string& comment, std::uint16_t statedLength);
// Bytes in front (a self-extracting stub, the PK00 marker); the offsets count them or not.
std::string withBytesInFront(const std::string& zip, const std::string& bytes, bool offsetsCountThem);
// A Zip64 end record and its locator before the classic end record, which holds all ones (as
// written for Zip64) or, broken, counts and offsets that are plainly wrong.
std::string withZip64EndRecord(std::string zip, bool brokenClassic);

// ---- archives built to harm ----

// `count` entries, each with its own local header, whose deflated data all end in one shared
// stream that inflates to `sharedSize` zero bytes: the data of each entry quote, as stored
// blocks, the local headers of the entries after it. The stated sizes are honest, every CRC is
// right, and the archive is small, while the entries add up to count × sharedSize bytes.
std::string overlappingEntries(int count, std::size_t sharedSize);

// One archive of the entries of both, `first`'s before `second`'s; each keeps its own layout.
std::string joined(const std::string& first, const std::string& second);

// The CRC-32 of the format.
std::uint32_t crc32Of(const std::string& bytes, std::uint32_t crc = 0);

}  // namespace halvoris::testkit
