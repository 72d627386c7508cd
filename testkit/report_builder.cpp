#include "testkit/report_builder.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

#include "common/file_time.h"
#include "common/native_path.h"
#include "common/text.h"

namespace halvoris::testkit {

namespace {

std::uint32_t get(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
  return v;
}

void put(std::string& b, std::size_t at, int bytes, std::uint32_t v) {
  for (int i = 0; i < bytes; ++i) b.at(at + static_cast<std::size_t>(i)) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Where the pieces of an archive made by buildReport lie.
struct Layout {
  struct Record {
    std::size_t central;  // central record
    std::size_t local;    // local header
    std::size_t size;     // length of the central record
    std::size_t data;     // first byte of the entry's data
  };
  std::size_t eocd = 0;
  std::size_t cdOffset = 0;
  std::vector<Record> records;
};

Layout layoutOf(const std::string& zip) {
  Layout l;
  l.eocd = zip.rfind(std::string_view("PK\x05\x06", 4));
  if (l.eocd == std::string::npos) throw std::runtime_error("no end record");
  l.cdOffset = get(zip, l.eocd + 16, 4);
  const std::uint32_t count = get(zip, l.eocd + 10, 2);
  std::size_t pos = l.cdOffset;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (zip.compare(pos, 4, "PK\x01\x02", 4) != 0) throw std::runtime_error("bad central record");
    Layout::Record r;
    r.central = pos;
    r.size = 46 + get(zip, pos + 28, 2) + get(zip, pos + 30, 2) + get(zip, pos + 32, 2);
    r.local = get(zip, pos + 42, 4);
    r.data = r.local + 30 + get(zip, r.local + 26, 2) + get(zip, r.local + 28, 2);
    l.records.push_back(r);
    pos += r.size;
  }
  return l;
}

const Layout::Record& recordOf(const Layout& l, int entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= l.records.size()) throw std::out_of_range("no such entry");
  return l.records[static_cast<std::size_t>(entry)];
}

// Patches a field that both the central record and the local header hold.
void patchBoth(std::string& zip, int entry, std::size_t centralAt, std::size_t localAt, int bytes,
               std::uint32_t (*change)(std::uint32_t, std::uint32_t), std::uint32_t arg) {
  const Layout::Record r = recordOf(layoutOf(zip), entry);
  put(zip, r.central + centralAt, bytes, change(get(zip, r.central + centralAt, bytes), arg));
  put(zip, r.local + localAt, bytes, change(get(zip, r.local + localAt, bytes), arg));
}

std::string storedName(const ReportEntry& e) {
  switch (e.nameForm) {
    case NameForm::Cp936:
      return utf8ToCp936(e.name);
    case NameForm::Utf8Flagged:
    case NameForm::Raw:
      return e.name;
  }
  return e.name;
}

// Every entry goes in under a distinct stand-in name of the stored name's length; the real names
// are set in the bytes afterwards, so that duplicates, folder parts and any bytes are possible.
std::string standInName(std::size_t length, std::map<std::size_t, std::size_t>& used) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::size_t n = used[length]++;
  std::string name(length, 'A');
  for (std::size_t i = length; i-- > 0; n /= kAlphabet.size()) name[i] = kAlphabet[n % kAlphabet.size()];
  if (n != 0) throw std::runtime_error("too many entries with names of this length");
  return name;
}

std::string readSource(zip_source_t* src) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_open(src) != 0 || zip_source_stat(src, &st) != 0) throw std::runtime_error("cannot read the archive");
  std::string bytes(st.size, '\0');
  const zip_int64_t n = zip_source_read(src, bytes.data(), bytes.size());
  zip_source_close(src);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) throw std::runtime_error("cannot read the archive");
  return bytes;
}

// The MS-DOS time and date fields of the local clock. They are set in the bytes: libzip keeps entry
// times as time_t, which cannot hold the later ones on 32-bit Windows.
void putDosTime(std::string& zip, const Layout::Record& r, std::int64_t seconds) {
  const LocalClock c = localClockOfSeconds(seconds);
  const auto time = static_cast<std::uint32_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
  const auto date = static_cast<std::uint32_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
  put(zip, r.central + 12, 2, time);
  put(zip, r.central + 14, 2, date);
  put(zip, r.local + 10, 2, time);
  put(zip, r.local + 12, 2, date);
}

}  // namespace

std::int64_t localTime(int year, int month, int day, int hour, int minute, int second) {
  return secondsOfLocalClock({year, month, day, hour, minute, second});
}

std::int64_t defaultEntryTime() { return localTime(2023, 4, 5, 6, 7, 8); }

std::string buildReport(const std::vector<ReportEntry>& entries) {
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!out) throw std::runtime_error("zip_source_buffer_create failed");
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (!za) {
    zip_source_free(out);
    throw std::runtime_error("zip_open_from_source failed");
  }
  auto failWith = [&](const std::string& what) {
    const std::string text = what + ": " + zip_strerror(za);
    zip_discard(za);
    zip_source_free(out);
    throw std::runtime_error(text);
  };

  std::vector<std::string> names;
  std::map<std::size_t, std::size_t> used;
  for (const ReportEntry& e : entries) {
    names.push_back(storedName(e));
    if (names.back().empty()) failWith("an entry needs a name");
    zip_source_t* data = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    if (!data) failWith("zip_source_buffer");
    const zip_int64_t index = zip_file_add(za, standInName(names.back().size(), used).c_str(), data, ZIP_FL_ENC_CP437);
    if (index < 0) {
      zip_source_free(data);
      failWith("zip_file_add");
    }
    const auto i = static_cast<zip_uint64_t>(index);
    const zip_int32_t method = e.method == ZipMethod::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(za, i, method, 0) != 0 ||
        zip_file_set_external_attributes(za, i, 0, e.opsys, e.attributes) != 0)
      failWith("entry settings");
  }
  if (zip_close(za) != 0) failWith("zip_close");
  std::string zip = readSource(out);
  zip_source_free(out);

  const Layout l = layoutOf(zip);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Layout::Record& r = l.records[i];
    zip.replace(r.central + 46, names[i].size(), names[i]);
    zip.replace(r.local + 30, names[i].size(), names[i]);
    putDosTime(zip, r, entries[i].mtime ? entries[i].mtime : defaultEntryTime());
    if (entries[i].nameForm == NameForm::Utf8Flagged) {
      put(zip, r.central + 8, 2, get(zip, r.central + 8, 2) | 0x0800);
      put(zip, r.local + 6, 2, get(zip, r.local + 6, 2) | 0x0800);
    }
  }
  return zip;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(pathFromNative(path), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string cutShort(const std::string& zip, std::size_t keep) { return zip.substr(0, keep); }

std::string withBadCrc(std::string zip, int entry) {
  patchBoth(
      zip, entry, 16, 14, 4, [](std::uint32_t v, std::uint32_t) { return v ^ 1u; }, 0);
  return zip;
}

std::string withFlippedDataByte(std::string zip, int entry, std::size_t at) {
  const Layout::Record r = recordOf(layoutOf(zip), entry);
  zip.at(r.data + at) = static_cast<char>(zip.at(r.data + at) ^ 0x55);
  return zip;
}

std::string withEncryptedFlag(std::string zip, int entry) {
  patchBoth(
      zip, entry, 8, 6, 2, [](std::uint32_t v, std::uint32_t) { return v | 1u; }, 0);
  return zip;
}

std::string withMethod(std::string zip, int entry, std::uint16_t method) {
  patchBoth(
      zip, entry, 10, 8, 2, [](std::uint32_t, std::uint32_t m) { return m; }, method);
  return zip;
}

std::string withStatedSize(std::string zip, int entry, std::uint32_t size) {
  patchBoth(
      zip, entry, 24, 22, 4, [](std::uint32_t, std::uint32_t s) { return s; }, size);
  return zip;
}

std::string withDataRunningOn(std::string zip, int entry, std::uint32_t extra) {
  const Layout::Record r = recordOf(layoutOf(zip), entry);
  const bool stored = get(zip, r.central + 10, 2) == 0;
  patchBoth(
      zip, entry, 20, 18, 4, [](std::uint32_t v, std::uint32_t x) { return v + x; }, extra);
  if (stored)
    patchBoth(
        zip, entry, 24, 22, 4, [](std::uint32_t v, std::uint32_t x) { return v + x; }, extra);
  return zip;
}

std::string withSameLocalHeader(std::string zip, int entry, int target) {
  const Layout l = layoutOf(zip);
  put(zip, recordOf(l, entry).central + 42, 4, static_cast<std::uint32_t>(recordOf(l, target).local));
  return zip;
}

std::string withCentralRecordTwice(std::string zip, int entry) {
  const Layout l = layoutOf(zip);
  const Layout::Record& r = recordOf(l, entry);
  zip.insert(r.central + r.size, zip.substr(r.central, r.size));
  const std::size_t eocd = l.eocd + r.size;
  put(zip, eocd + 8, 2, get(zip, eocd + 8, 2) + 1);
  put(zip, eocd + 10, 2, get(zip, eocd + 10, 2) + 1);
  put(zip, eocd + 12, 4, get(zip, eocd + 12, 4) + static_cast<std::uint32_t>(r.size));
  return zip;
}

std::string firstVolumeOfSplit(const std::string& zip) {
  return std::string("PK\x07\x08", 4) + zip.substr(0, layoutOf(zip).cdOffset);
}

std::string lastVolumeOfSplit(std::string zip) {
  const std::size_t eocd = layoutOf(zip).eocd;
  put(zip, eocd + 4, 2, 1);  // number of this disk
  put(zip, eocd + 6, 2, 1);  // disk where the central directory starts
  return zip;
}

}  // namespace halvoris::testkit
