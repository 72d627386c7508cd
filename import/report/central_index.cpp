#include "import/report/central_index.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "common/little_endian.h"
#include "common/native_path.h"

namespace halvoris {

namespace {

class File {
 public:
  explicit File(const std::string& path) {
    std::error_code ec;
    size_ = std::filesystem::file_size(pathFromNative(path), ec);
    if (ec) size_ = 0;
    in_.open(pathFromNative(path), std::ios::binary);
  }
  bool ok() const { return static_cast<bool>(in_) && size_ > 0; }
  std::uint64_t size() const { return size_; }

  bool read(std::uint64_t at, std::uint64_t count, std::string& out) {
    if (at > size_ || count > size_ - at) return false;
    out.assign(static_cast<std::size_t>(count), '\0');
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at));
    in_.read(out.data(), static_cast<std::streamsize>(count));
    return static_cast<std::uint64_t>(in_.gcount()) == count;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kRecordSize = 46;
constexpr std::size_t kLocalSize = 30;
// libzip looks for the end record in this many bytes at the end of the file (a comment's longest,
// the end record, a Zip64 locator), leaving room for the locator when it reads that much.
constexpr std::uint64_t kSearchSize = 0x10000 + kEndSize + kLocatorSize;

constexpr std::string_view kEndMagic("PK\x05\x06", 4);
constexpr std::string_view kLocatorMagic("PK\x06\x07", 4);
constexpr std::string_view kEnd64Magic("PK\x06\x06", 4);
constexpr std::string_view kRecordMagic("PK\x01\x02", 4);
constexpr std::string_view kLocalMagic("PK\x03\x04", 4);

// One central record at `pos` of the directory's bytes; nothing when it does not fit or lacks a
// field that its Zip64 extra should hold.
std::optional<CentralRecord> parseRecord(std::string_view cd, std::size_t& pos) {
  if (cd.size() - pos < kRecordSize || cd.substr(pos, 4) != kRecordMagic) return std::nullopt;
  const std::size_t nameLen = get16(cd, pos + 28), extraLen = get16(cd, pos + 30), commentLen = get16(cd, pos + 32);
  const std::size_t nameAt = pos + kRecordSize, extraAt = nameAt + nameLen;
  if (cd.size() - nameAt < nameLen + extraLen + commentLen) return std::nullopt;
  CentralRecord r;
  r.dosTime = get16(cd, pos + 12);
  r.dosDate = get16(cd, pos + 14);
  r.crc = get32(cd, pos + 16);
  r.compressedSize = get32(cd, pos + 20);
  r.size = get32(cd, pos + 24);
  r.localHeaderOffset = get32(cd, pos + 42);
  r.name = std::string(cd.substr(nameAt, nameLen));
  // The Zip64 extra holds, in this order, only the fields that are all ones in the record.
  std::uint64_t* wide[] = {&r.size, &r.compressedSize, &r.localHeaderOffset};
  const bool needsZip64 = std::any_of(std::begin(wide), std::end(wide), [](auto* f) { return *f == 0xFFFFFFFF; });
  if (needsZip64) {
    bool found = false;
    for (std::size_t e = extraAt; !found && extraAt + extraLen - e >= 4;) {
      const std::size_t id = get16(cd, e), len = get16(cd, e + 2);
      if (extraAt + extraLen - (e + 4) < len) break;
      if (id == 0x0001) {
        std::size_t at = e + 4;
        found = true;
        for (std::uint64_t* f : wide) {
          if (*f != 0xFFFFFFFF) continue;
          if (e + 4 + len - at < 8) return std::nullopt;
          *f = get64(cd, at);
          at += 8;
        }
      }
      e += 4 + len;
    }
    if (!found) return std::nullopt;
  }
  pos = extraAt + extraLen + commentLen;
  return r;
}

// The records of a directory of `size` bytes at file position `at`. A classic end record counts
// entries modulo 65536 when a writer avoids Zip64 (Info-ZIP does), which libzip accepts too.
std::optional<std::vector<CentralRecord>> readRecords(File& f, std::uint64_t at, std::uint64_t size,
                                                      std::uint64_t entries, bool zip64) {
  std::string cd;
  if (!f.read(at, size, cd)) return std::nullopt;
  std::vector<CentralRecord> records;
  std::size_t pos = 0;
  while (pos < cd.size()) {
    if (records.size() == entries) {
      if (zip64 || cd.size() - pos < kRecordSize) return std::nullopt;
      entries += 0x10000;
    }
    std::optional<CentralRecord> r = parseRecord(cd, pos);
    if (!r) return std::nullopt;
    records.push_back(std::move(*r));
  }
  if (records.size() != entries) return std::nullopt;
  return records;
}

// libzip's measure of a directory when two end records lead to one: how far its entries span,
// or -1 when an entry lies outside the space before the directory.
std::int64_t span(const CentralIndex& index) {
  if (index.records.empty()) return 0;
  std::uint64_t min = index.records.front().localHeaderOffset, max = min;
  for (const CentralRecord& r : index.records) {
    min = std::min(min, r.localHeaderOffset);
    max = std::max(max, r.localHeaderOffset + r.compressedSize + r.name.size() + kLocalSize);
    if (min > index.directoryOffset || max > index.directoryOffset) return -1;
  }
  return static_cast<std::int64_t>(max - min);
}

// The directory that the end record at file position `at` leads to.
CentralIndex readAt(File& f, std::uint64_t at) {
  CentralIndex index;
  index.problem = CentralIndex::Problem::NoEndRecord;
  std::string end;
  if (!f.read(at, kEndSize, end)) return index;
  if (get32(end, 4) != 0) {
    index.problem = CentralIndex::Problem::MultiVolume;
    return index;
  }
  std::uint64_t entries = get16(end, 10), size = get32(end, 12), offset = get32(end, 16);
  if (get16(end, 8) != entries || get16(end, 20) > f.size() - at - kEndSize) return index;
  std::uint64_t endAt = at;  // the directory ends before this
  std::optional<std::uint64_t> start;
  std::string locator;
  const bool zip64 = at >= kLocatorSize && f.read(at - kLocatorSize, kLocatorSize, locator) &&
                     std::string_view(locator).substr(0, 4) == kLocatorMagic;
  if (zip64) {
    // As libzip: the Zip64 end record rules, whatever the classic one says.
    if (get32(locator, 4) != 0 || get32(locator, 16) > 1) {
      index.problem = CentralIndex::Problem::MultiVolume;
      return index;
    }
    const std::uint64_t stated = get64(locator, 8), locatorAt = at - kLocatorSize;
    std::string end64;
    std::uint64_t end64At = stated;
    if (stated > locatorAt || locatorAt - stated < kEnd64Size || !f.read(stated, kEnd64Size, end64) ||
        std::string_view(end64).substr(0, 4) != kEnd64Magic) {
      // Bytes in front that the offsets do not count: the record stands right before its locator.
      if (locatorAt < kEnd64Size) return index;
      end64At = locatorAt - kEnd64Size;
      if (end64At < stated || !f.read(end64At, kEnd64Size, end64) ||
          std::string_view(end64).substr(0, 4) != kEnd64Magic)
        return index;
    }
    if (get32(end64, 16) != 0 || get32(end64, 20) != 0) {
      index.problem = CentralIndex::Problem::MultiVolume;
      return index;
    }
    entries = get64(end64, 32);
    if (get64(end64, 24) != entries) return index;
    size = get64(end64, 40);
    offset = get64(end64, 48);
    endAt = end64At;
    start = end64At - stated;
  }
  if (size > endAt || offset > endAt - size) return index;
  // The directory where the offsets say, else after bytes in front that they do not count.
  std::vector<std::uint64_t> starts{start.value_or(0)};
  if (!start && endAt - size - offset > 0) starts.push_back(endAt - size - offset);
  for (std::uint64_t s : starts) {
    if (s > endAt - size - offset) continue;
    if (std::optional<std::vector<CentralRecord>> records = readRecords(f, s + offset, size, entries, zip64)) {
      index.problem = CentralIndex::Problem::None;
      index.start = s;
      index.directoryOffset = offset;
      index.records = std::move(*records);
      return index;
    }
  }
  return index;
}

}  // namespace

CentralIndex readCentralIndex(const std::string& zipPath) {
  File f(zipPath);
  CentralIndex none;
  none.problem = CentralIndex::Problem::NoEndRecord;
  if (!f.ok() || f.size() < kEndSize) return none;
  const std::uint64_t searchAt = f.size() - std::min(f.size(), kSearchSize);
  std::string tail;
  if (!f.read(searchAt, f.size() - searchAt, tail)) return none;

  // libzip takes the first end record that leads to a directory; when a later one does too, the
  // one whose entries span most (the earlier on a tie).
  std::optional<CentralIndex> chosen;
  std::int64_t best = -1;
  bool multiVolume = false;
  const std::size_t first = tail.size() >= kSearchSize ? kLocatorSize : 0;
  for (std::size_t at = tail.find(kEndMagic, first); at != std::string::npos && tail.size() - at >= kEndSize;
       at = tail.find(kEndMagic, at + 1)) {
    CentralIndex candidate = readAt(f, searchAt + at);
    if (candidate.problem == CentralIndex::Problem::MultiVolume) multiVolume = true;
    if (candidate.problem != CentralIndex::Problem::None) continue;
    if (!chosen) {
      chosen = std::move(candidate);
      best = 0;
      continue;
    }
    if (best <= 0) best = span(*chosen);
    const std::int64_t a = span(candidate);
    if (best < a) {
      chosen = std::move(candidate);
      best = a;
    }
  }
  if (chosen && best >= 0) return *chosen;
  if (multiVolume) none.problem = CentralIndex::Problem::MultiVolume;
  return none;
}

LayoutFault checkLayout(const std::string& zipPath, const CentralIndex& index) {
  File f(zipPath);
  const std::uint64_t directoryAt = index.start + index.directoryOffset;
  struct Span {
    std::uint64_t begin, end;
    std::size_t entry;
  };
  std::vector<Span> spans;
  std::string header;
  for (std::size_t i = 0; i < index.records.size(); ++i) {
    const CentralRecord& r = index.records[i];
    if (r.localHeaderOffset > f.size() - index.start) return {LayoutFault::Kind::NoLocalHeader, i, i};
    const std::uint64_t at = index.start + r.localHeaderOffset;
    if (at >= directoryAt) return {LayoutFault::Kind::OverlapsDirectory, i, i};
    if (!f.read(at, kLocalSize, header) || std::string_view(header).substr(0, 4) != kLocalMagic)
      return {LayoutFault::Kind::NoLocalHeader, i, i};
    // Where libzip reads the data: after the local header's own name and extra field.
    const std::uint64_t dataAt = at + kLocalSize + get16(header, 26) + get16(header, 28);
    if (dataAt > f.size() || r.compressedSize > f.size() - dataAt) return {LayoutFault::Kind::OutsideFile, i, i};
    const std::uint64_t dataEnd = dataAt + r.compressedSize;
    if (dataEnd > directoryAt) return {LayoutFault::Kind::OverlapsDirectory, i, i};
    spans.push_back({at, dataEnd, i});
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.begin != b.begin ? a.begin < b.begin : a.entry < b.entry; });
  for (std::size_t k = 1; k < spans.size(); ++k) {
    const Span &before = spans[k - 1], &here = spans[k];
    if (here.begin == before.begin) return {LayoutFault::Kind::SamePlace, here.entry, before.entry};
    if (here.begin < before.end) return {LayoutFault::Kind::OverlapsEntry, here.entry, before.entry};
  }
  return {};
}

}  // namespace halvoris
