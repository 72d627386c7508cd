#include "import/report/central_index.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "common/native_path.h"

namespace halvoris {

namespace {

std::uint64_t le(std::string_view b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

bool readAt(std::ifstream& in, std::uint64_t at, std::size_t count, std::string& out) {
  out.assign(count, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(at));
  in.read(out.data(), static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(in.gcount()) == count;
}

constexpr std::size_t kEocdSize = 22;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kCentralRecordSize = 46;

}  // namespace

std::vector<CentralRecord> readCentralRecords(const std::string& zipPath) {
  std::error_code ec;
  const std::uint64_t fileSize = std::filesystem::file_size(pathFromNative(zipPath), ec);
  if (ec || fileSize < kEocdSize) return {};
  std::ifstream in(pathFromNative(zipPath), std::ios::binary);
  if (!in) return {};

  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEocdSize + kMaxComment));
  const std::uint64_t tailStart = fileSize - tailSize;
  std::string tail;
  if (!readAt(in, tailStart, tailSize, tail)) return {};
  const std::size_t eocd = tail.rfind(std::string_view("PK\x05\x06", 4), tailSize - kEocdSize);
  if (eocd == std::string::npos) return {};

  std::uint64_t entries = le(tail, eocd + 10, 2);
  std::uint64_t cdSize = le(tail, eocd + 12, 4);
  std::uint64_t cdOffset = le(tail, eocd + 16, 4);
  if (entries == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
    // Zip64: the locator stands right before the end record and points at the Zip64 end record.
    const std::uint64_t eocdAt = tailStart + eocd;
    std::string locator, end64;
    if (eocdAt < 20 || !readAt(in, eocdAt - 20, 20, locator) || locator.compare(0, 4, "PK\x06\x07", 4) != 0) return {};
    const std::uint64_t end64At = le(locator, 8, 8);
    if (end64At > fileSize || !readAt(in, end64At, 56, end64) || end64.compare(0, 4, "PK\x06\x06", 4) != 0) return {};
    entries = le(end64, 32, 8);
    cdSize = le(end64, 40, 8);
    cdOffset = le(end64, 48, 8);
  }
  if (cdOffset > fileSize || cdSize > fileSize - cdOffset) return {};

  std::string cd;
  if (!readAt(in, cdOffset, static_cast<std::size_t>(cdSize), cd)) return {};
  std::vector<CentralRecord> records;
  std::size_t pos = 0;
  while (records.size() < entries && pos + kCentralRecordSize <= cd.size() &&
         cd.compare(pos, 4, "PK\x01\x02", 4) == 0) {
    const std::size_t nameLen = le(cd, pos + 28, 2), extraLen = le(cd, pos + 30, 2), commentLen = le(cd, pos + 32, 2);
    const std::size_t extraAt = pos + kCentralRecordSize + nameLen;
    if (extraAt + extraLen + commentLen > cd.size()) break;
    std::uint64_t offset = le(cd, pos + 42, 4);
    if (offset == 0xFFFFFFFF) {
      // The Zip64 extra holds, in this order, only the fields that are 0xFFFFFFFF in the record.
      std::size_t skip = (le(cd, pos + 24, 4) == 0xFFFFFFFF ? 8 : 0) + (le(cd, pos + 20, 4) == 0xFFFFFFFF ? 8 : 0);
      for (std::size_t e = extraAt; e + 4 <= extraAt + extraLen;) {
        const std::size_t id = le(cd, e, 2), len = le(cd, e + 2, 2);
        if (e + 4 + len > extraAt + extraLen) break;
        if (id == 0x0001 && skip + 8 <= len) {
          offset = le(cd, e + 4 + skip, 8);
          break;
        }
        e += 4 + len;
      }
    }
    records.push_back(
        {offset, static_cast<std::uint16_t>(le(cd, pos + 14, 2)), static_cast<std::uint16_t>(le(cd, pos + 12, 2))});
    pos = extraAt + extraLen + commentLen;
  }
  return records;
}

std::vector<std::uint64_t> readLocalHeaderOffsets(const std::string& zipPath) {
  std::vector<std::uint64_t> offsets;
  for (const CentralRecord& r : readCentralRecords(zipPath)) offsets.push_back(r.localHeaderOffset);
  return offsets;
}

bool hasSharedLocalHeader(std::vector<std::uint64_t> offsets) {
  std::sort(offsets.begin(), offsets.end());
  return std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end();
}

}  // namespace halvoris
