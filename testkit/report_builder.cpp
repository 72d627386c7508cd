#include "testkit/report_builder.h"

#include <zip.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/file_time.h"
#include "common/little_endian.h"
#include "common/native_path.h"
#include "common/text.h"

namespace halvoris::testkit {

namespace {

// Two bytes are read as a 16-bit field; every other width is read as 32 bits.
std::uint32_t get(const std::string& b, std::size_t at, int bytes) { return bytes == 2 ? get16(b, at) : get32(b, at); }

// Writes little-endian, as ZIP fields are: 0x0102 in two bytes becomes 02 01. Fields are
// overwritten, never added, and at() throws when one would reach past the end.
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
  // Start of the central directory as the archive states it, from the Zip64 end record if there is
  // one.
  std::size_t cdOffset = 0;
  std::vector<Record> records;
};

std::uint64_t get64(const std::string& b, std::size_t at) {
  // The upper half is widened before the shift; shifting it as 32 bits would lose it.
  return get(b, at, 4) | (static_cast<std::uint64_t>(get(b, at + 4, 4)) << 32);
}

void put64(std::string& b, std::size_t at, std::uint64_t v) {
  put(b, at, 4, static_cast<std::uint32_t>(v));
  put(b, at + 4, 4, static_cast<std::uint32_t>(v >> 32));
}

// The Zip64 end record that a locator right before the end record points at.
std::optional<std::size_t> zip64EndOf(const std::string& zip, std::size_t eocd) {
  // The locator is 20 bytes long and ends where the end record begins. It holds the Zip64 record's
  // position at offset 8.
  if (eocd < 20 || zip.compare(eocd - 20, 4, "PK\x06\x07", 4) != 0) return std::nullopt;
  return static_cast<std::size_t>(get64(zip, eocd - 20 + 8));
}

Layout layoutOf(const std::string& zip) {
  Layout l;
  // Searched from the back, because the end record follows the entries and the directory.
  l.eocd = zip.rfind(std::string_view("PK\x05\x06", 4));
  if (l.eocd == std::string::npos) throw std::runtime_error("no end record");
  l.cdOffset = get(zip, l.eocd + 16, 4);
  std::uint64_t count = get(zip, l.eocd + 10, 2);
  // The Zip64 values win whatever the classic fields say, so layoutOf() also reads archives from
  // withZip64EndRecord() whose classic record is wrong.
  if (const std::optional<std::size_t> end64 = zip64EndOf(zip, l.eocd)) {
    count = get64(zip, *end64 + 32);
    l.cdOffset = static_cast<std::size_t>(get64(zip, *end64 + 48));
  }
  std::size_t pos = l.cdOffset;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (zip.compare(pos, 4, "PK\x01\x02", 4) != 0) throw std::runtime_error("bad central record");
    Layout::Record r;
    r.central = pos;
    // 46 fixed bytes, then name, extra field and comment: a record with only a 5-byte name is 51
    // bytes long, and the next one starts right after it.
    r.size = 46 + get(zip, pos + 28, 2) + get(zip, pos + 30, 2) + get(zip, pos + 32, 2);
    r.local = get(zip, pos + 42, 4);
    // Uses the local header's own lengths, since its extra field may differ from the central
    // record's, as it does after relaidOut() adds one.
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
  // Copied, not referenced: the Layout is a temporary that is gone after this statement.
  const Layout::Record r = recordOf(layoutOf(zip), entry);
  // `change` gets the old value and `arg`, and runs on each copy of the field separately, so a
  // relative change keeps any difference between them.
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
  // Counts the names already given out for this length and writes that number in base 62. With two
  // letters, 0 gives "AA", 1 gives "AB" and 62 gives "BA".
  std::size_t n = used[length]++;
  std::string name(length, 'A');
  for (std::size_t i = length; i-- > 0; n /= kAlphabet.size()) name[i] = kAlphabet[n % kAlphabet.size()];
  // A remainder means the number did not fit: one letter is enough for 62 entries, and the 63rd
  // throws.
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
  // A short read counts as a failure too, so the caller never gets an archive padded with zeros.
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) throw std::runtime_error("cannot read the archive");
  return bytes;
}

// The MS-DOS time and date fields of the local clock. They are set in the bytes: libzip keeps entry
// times as time_t, which cannot hold the later ones on 32-bit Windows.
void putDosTime(std::string& zip, const Layout::Record& r, std::int64_t seconds) {
  const LocalClock c = localClockOfSeconds(seconds);
  // Hours, minutes and seconds take 5, 6 and 5 bits, so seconds are kept in steps of two: 06:07:08
  // gives 0x30E4, and 06:07:09 gives the same.
  const auto time = static_cast<std::uint32_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
  // Years count from 1980 in 7 bits: 5 April 2023 is (43 << 9) | (4 << 5) | 5 = 0x5685. Earlier
  // years have no form here.
  const auto date = static_cast<std::uint32_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
  put(zip, r.central + 12, 2, time);
  put(zip, r.central + 14, 2, date);
  put(zip, r.local + 10, 2, time);
  put(zip, r.local + 12, 2, date);
}

// The fields a local header (from offset 8) and a central record (from offset 10) have in
// common: deflated, a fixed time and date, the CRC and both sizes.
void putEntryFields(std::string& h, std::size_t at, std::uint32_t crc, std::uint32_t compressed, std::uint32_t size) {
  put(h, at, 2, 8);
  put(h, at + 2, 2, 0x3000);
  put(h, at + 4, 2, 0x5685);
  put(h, at + 6, 4, crc);
  put(h, at + 10, 4, compressed);
  put(h, at + 14, 4, size);
}

// A stored, not final deflate block's header: the `length` bytes after it are taken as they are.
std::string storedBlockHeader(std::size_t length) {
  std::string quote(5, '\0');
  put(quote, 1, 2, static_cast<std::uint32_t>(length));
  put(quote, 3, 2, ~static_cast<std::uint32_t>(length) & 0xFFFF);
  return quote;
}

}  // namespace

std::int64_t localTime(int year, int month, int day, int hour, int minute, int second) {
  return secondsOfLocalClock({year, month, day, hour, minute, second});
}

std::int64_t defaultEntryTime() { return localTime(2023, 4, 5, 6, 7, 8); }

std::string buildReport(const std::vector<ReportEntry>& entries) {
  // Without entries the result is a bare end record of 22 bytes with all counts zero, made without
  // libzip.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!out) throw std::runtime_error("zip_source_buffer_create failed");
  // The archive handle takes over one reference and drops it when closed or discarded. This second
  // one keeps the buffer alive for readSource() afterwards.
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (!za) {
    zip_source_free(out);
    throw std::runtime_error("zip_open_from_source failed");
  }
  auto failWith = [&](const std::string& what) {
    // The message is copied first, because its text belongs to `za` and goes away with
    // zip_discard().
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
    // The 0 leaves the bytes with the caller. libzip reads them only in zip_close(), so `entries`
    // must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    if (!data) failWith("zip_source_buffer");
    const zip_int64_t index = zip_file_add(za, standInName(names.back().size(), used).c_str(), data, ZIP_FL_ENC_CP437);
    if (index < 0) {
      // libzip takes over the source only when the entry was added; after a failure it is still
      // ours to free.
      zip_source_free(data);
      failWith("zip_file_add");
    }
    const auto i = static_cast<zip_uint64_t>(index);
    const zip_int32_t method = e.method == ZipMethod::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(za, i, method, 0) != 0 ||
        zip_file_set_external_attributes(za, i, 0, e.opsys, e.attributes) != 0)
      failWith("entry settings");
  }
  // Here libzip compresses and writes everything. A failed close leaves `za` open, so failWith()
  // can still ask for the error and discard it.
  if (zip_close(za) != 0) failWith("zip_close");
  std::string zip = readSource(out);
  zip_source_free(out);

  // Records come in the order in which the entries were added, so index i means the same in both
  // lists. One Layout serves the whole loop because no patch below changes a length.
  const Layout l = layoutOf(zip);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Layout::Record& r = l.records[i];
    zip.replace(r.central + 46, names[i].size(), names[i]);
    zip.replace(r.local + 30, names[i].size(), names[i]);
    // An mtime of 0 stands for "not given" and selects the default time.
    putDosTime(zip, r, entries[i].mtime ? entries[i].mtime : defaultEntryTime());
    if (entries[i].nameForm == NameForm::Utf8Flagged) {
      // Flag bit 11 declares the name to be UTF-8. It sits at offset 8 in the central record and
      // at 6 in the local header.
      put(zip, r.central + 8, 2, get(zip, r.central + 8, 2) | 0x0800);
      put(zip, r.local + 6, 2, get(zip, r.local + 6, 2) | 0x0800);
    }
  }
  return zip;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(pathFromNative(path), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then is still seen by the check below.
  f.close();
  if (!f) throw std::runtime_error("cannot write " + path);
}

// A `keep` beyond the end gives the whole archive.
std::string cutShort(const std::string& zip, std::size_t keep) { return zip.substr(0, keep); }

std::string withBadCrc(std::string zip, int entry) {
  // Flipping one bit always gives a different checksum, and both headers still agree on it; the
  // data stay as they were.
  patchBoth(
      zip, entry, 16, 14, 4, [](std::uint32_t v, std::uint32_t) { return v ^ 1u; }, 0);
  return zip;
}

std::string withFlippedDataByte(std::string zip, int entry, std::size_t at) {
  const Layout::Record r = recordOf(layoutOf(zip), entry);
  // `at` counts from the entry's first data byte, after compression if there is any. XOR with a
  // nonzero value is sure to change the byte.
  zip.at(r.data + at) = static_cast<char>(zip.at(r.data + at) ^ 0x55);
  return zip;
}

std::string withEncryptedFlag(std::string zip, int entry) {
  // Only flag bit 0 is set in both headers; the data are not encrypted.
  patchBoth(
      zip, entry, 8, 6, 2, [](std::uint32_t v, std::uint32_t) { return v | 1u; }, 0);
  return zip;
}

std::string withMethod(std::string zip, int entry, std::uint16_t method) {
  // Only the stated method changes; the data keep the form they were written in.
  patchBoth(
      zip, entry, 10, 8, 2, [](std::uint32_t, std::uint32_t m) { return m; }, method);
  return zip;
}

std::string withStatedSize(std::string zip, int entry, std::uint32_t size) {
  // Changes the uncompressed size alone; the compressed size and the data stay.
  patchBoth(
      zip, entry, 24, 22, 4, [](std::uint32_t, std::uint32_t s) { return s; }, size);
  return zip;
}

std::string withDataRunningOn(std::string zip, int entry, std::uint32_t extra) {
  const Layout::Record r = recordOf(layoutOf(zip), entry);
  const bool stored = get(zip, r.central + 10, 2) == 0;
  patchBoth(
      zip, entry, 20, 18, 4, [](std::uint32_t v, std::uint32_t x) { return v + x; }, extra);
  // A stored entry has equal sizes, so both grow together to stay consistent: 10 bytes with an
  // `extra` of 5 are stated as 15 and 15. For a deflated entry only the compressed size grows. No
  // bytes are added, so the stated data reach into whatever follows.
  if (stored)
    patchBoth(
        zip, entry, 24, 22, 4, [](std::uint32_t v, std::uint32_t x) { return v + x; }, extra);
  return zip;
}

std::string withSameLocalHeader(std::string zip, int entry, int target) {
  const Layout l = layoutOf(zip);
  // Both central records now lead to the target's local header, while the entry's own header and
  // data stay in the file with nothing pointing at them.
  put(zip, recordOf(l, entry).central + 42, 4, static_cast<std::uint32_t>(recordOf(l, target).local));
  return zip;
}

std::string withCentralRecordTwice(std::string zip, int entry) {
  const Layout l = layoutOf(zip);
  const Layout::Record& r = recordOf(l, entry);
  // The copy goes right behind the original. Local headers lie before the directory, so their
  // offsets still hold; only the end record moves, by the length of the copy.
  zip.insert(r.central + r.size, zip.substr(r.central, r.size));
  const std::size_t eocd = l.eocd + r.size;
  put(zip, eocd + 8, 2, get(zip, eocd + 8, 2) + 1);
  put(zip, eocd + 10, 2, get(zip, eocd + 10, 2) + 1);
  put(zip, eocd + 12, 4, get(zip, eocd + 12, 4) + static_cast<std::uint32_t>(r.size));
  return zip;
}

std::string firstVolumeOfSplit(const std::string& zip) {
  // The split-archive signature, then everything up to the central directory, which is left out.
  return std::string("PK\x07\x08", 4) + zip.substr(0, layoutOf(zip).cdOffset);
}

std::string lastVolumeOfSplit(std::string zip) {
  const std::size_t eocd = layoutOf(zip).eocd;
  // Disks count from 0, so 1 names the second volume.
  put(zip, eocd + 4, 2, 1);  // number of this disk
  put(zip, eocd + 6, 2, 1);  // disk where the central directory starts
  return zip;
}

std::uint32_t crc32Of(const std::string& bytes, std::uint32_t crc) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // The reflected CRC-32 polynomial, applied once for each of the byte's eight bits.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Undoes the final inversion of an earlier result, so a checksum can be continued: crc32Of(b,
  // crc32Of(a)) equals crc32Of(a + b). It starts fresh from 0.
  crc = ~crc;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string relaidOut(const std::string& zip, const Relayout& how) {
  const Layout l = layoutOf(zip);
  std::string out, directory;
  for (const Layout::Record& r : l.records) {
    std::string central = zip.substr(r.central, r.size);
    std::string local = zip.substr(r.local, r.data - r.local);
    // Taken from the central record, which keeps the true values when the local fields are blanked
    // below.
    const std::uint32_t crc = get(central, 16, 4), compressed = get(central, 20, 4), size = get(central, 24, 4);
    // The local header is appended at the current end of `out`, so that is its new offset.
    put(central, 42, 4, static_cast<std::uint32_t>(out.size()));
    if (how.dataDescriptors) {
      // Flag bit 3 says that checksum and sizes follow the data in a descriptor.
      put(central, 8, 2, get(central, 8, 2) | 0x08);
      put(local, 6, 2, get(local, 6, 2) | 0x08);
      put(local, 14, 4, how.localCrc ? crc : 0);
      put(local, 18, 4, 0);
      put(local, 22, 4, 0);
    }
    if (how.zip64LocalExtra) {
      std::string extra(20, '\0');
      // The Zip64 extra field: id 1, a length of 16, then the uncompressed and the compressed size
      // in 8 bytes each, 20 bytes in all. With descriptors the two sizes stay zero.
      put(extra, 0, 2, 0x0001);
      put(extra, 2, 2, 16);
      if (!how.dataDescriptors) {
        put64(extra, 4, size);
        put64(extra, 12, compressed);
      }
      local += extra;
      put(local, 28, 2, get(local, 28, 2) + 20);
      put(local, 4, 2, 45);
      // Says that the real sizes are in the extra field. This must come after the descriptor step,
      // which sets the same two fields to zero.
      put(local, 18, 4, 0xFFFFFFFF);
      put(local, 22, 4, 0xFFFFFFFF);
    }
    out += local;
    out += zip.substr(r.data, compressed);
    if (how.dataDescriptors) {
      // Checksum and two sizes: 4 + 4 + 4 = 12 bytes, or 4 + 8 + 8 = 20 with Zip64. Here the
      // compressed size comes first, the reverse of the extra field.
      std::string descriptor(how.zip64LocalExtra ? 20 : 12, '\0');
      put(descriptor, 0, 4, crc);
      if (how.zip64LocalExtra) {
        put64(descriptor, 4, compressed);
        put64(descriptor, 12, size);
      } else {
        put(descriptor, 4, 4, compressed);
        put(descriptor, 8, 4, size);
      }
      if (how.descriptorSignature) out += std::string("PK\x07\x08", 4);
      out += descriptor;
    }
    directory += central;
  }
  std::string end = zip.substr(l.eocd);
  // The number of entries is unchanged, so only the directory's size and offset need new values.
  put(end, 12, 4, static_cast<std::uint32_t>(directory.size()));
  put(end, 16, 4, static_cast<std::uint32_t>(out.size()));
  return out + directory + end;
}

std::string withBytesAfter(std::string zip, const std::string& bytes) { return zip + bytes; }

std::string withComment(std::string zip, const std::string& comment, std::uint16_t statedLength) {
  const std::size_t eocd = layoutOf(zip).eocd;
  // Cuts the end record to its 22 fixed bytes, dropping an earlier comment. `statedLength` is
  // written as given and may differ from the real length of `comment`.
  zip.resize(eocd + 22);
  put(zip, eocd + 20, 2, statedLength);
  return zip + comment;
}

std::string withBytesInFront(const std::string& zip, const std::string& bytes, bool offsetsCountThem) {
  std::string out = bytes + zip;
  // The stated offsets then still count from the start of the old archive and are too small by the
  // length of `bytes`.
  if (!offsetsCountThem) return out;
  const Layout l = layoutOf(zip);
  const auto shift = static_cast<std::uint32_t>(bytes.size());
  for (const Layout::Record& r : l.records)
    put(out, bytes.size() + r.central + 42, 4, get(out, bytes.size() + r.central + 42, 4) + shift);
  const std::size_t eocd = bytes.size() + l.eocd;
  if (const std::optional<std::size_t> end64 = zip64EndOf(zip, l.eocd)) {
    put64(out, eocd - 20 + 8, *end64 + shift);
    put64(out, bytes.size() + *end64 + 48, get64(out, bytes.size() + *end64 + 48) + shift);
  }
  // 0xFFFFFFFF is no offset but the sign that the Zip64 record holds it, so it must not be
  // shifted.
  if (get(out, eocd + 16, 4) != 0xFFFFFFFF) put(out, eocd + 16, 4, get(out, eocd + 16, 4) + shift);
  return out;
}

std::string withZip64EndRecord(std::string zip, bool brokenClassic) {
  const Layout l = layoutOf(zip);
  const std::uint32_t count = get(zip, l.eocd + 10, 2), size = get(zip, l.eocd + 12, 4);
  std::string end64(56, '\0'), locator(20, '\0');
  put(end64, 0, 4, 0x06064b50);
  // The stated size leaves out the signature and this field itself: 56 - 12 = 44.
  put64(end64, 4, 44);
  put(end64, 12, 2, 45);
  put(end64, 14, 2, 45);
  put64(end64, 24, count);
  put64(end64, 32, count);
  put64(end64, 40, size);
  put64(end64, 48, l.cdOffset);
  put(locator, 0, 4, 0x07064b50);
  // The Zip64 record is inserted where the classic end record stood, so that old position is its
  // offset.
  put64(locator, 8, l.eocd);
  put(locator, 16, 4, 1);
  std::string end = zip.substr(l.eocd);
  if (brokenClassic) {
    // Plausible but wrong numbers, with no marker pointing to Zip64: 2 entries are stated as 5.
    // Only the Zip64 record tells the truth.
    put(end, 8, 2, count + 3);
    put(end, 10, 2, count + 3);
    put(end, 12, 4, size + 7);
    put(end, 16, 4, static_cast<std::uint32_t>(l.cdOffset) + 9);
  } else {
    // The largest values tell a reader to take the real ones from the Zip64 record.
    put(end, 8, 2, 0xFFFF);
    put(end, 10, 2, 0xFFFF);
    put(end, 12, 4, 0xFFFFFFFF);
    put(end, 16, 4, 0xFFFFFFFF);
  }
  return zip.substr(0, l.eocd) + end64 + locator + end;
}

std::string joined(const std::string& first, const std::string& second) {
  const Layout a = layoutOf(first), b = layoutOf(second);
  const auto shift = static_cast<std::uint32_t>(a.cdOffset);
  std::string directory = first.substr(a.cdOffset, a.eocd - a.cdOffset);
  for (const Layout::Record& r : b.records) {
    std::string central = second.substr(r.central, r.size);
    // The second archive's entries land behind the first one's, so their offsets grow by the
    // length of the first entry area. The first archive's records need no change.
    put(central, 42, 4, get(central, 42, 4) + shift);
    directory += central;
  }
  std::string end = first.substr(a.eocd, 22);
  const auto count = static_cast<std::uint32_t>(a.records.size() + b.records.size());
  put(end, 8, 2, count);
  put(end, 10, 2, count);
  put(end, 12, 4, static_cast<std::uint32_t>(directory.size()));
  put(end, 16, 4, static_cast<std::uint32_t>(a.cdOffset + b.cdOffset));
  // Only the 22 fixed bytes were taken over, so a comment length from the first archive must not
  // remain.
  put(end, 20, 2, 0);
  return first.substr(0, a.cdOffset) + second.substr(0, b.cdOffset) + directory + end;
}

std::string overlappingEntries(int count, std::size_t sharedSize) {
  if (count < 1) throw std::invalid_argument("overlappingEntries needs an entry");
  // The shared stream: libzip deflates the zeros once.
  const std::string zeros(sharedSize, '\0');
  const std::string one = buildReport({{"k", zeros}});
  const Layout::Record k = layoutOf(one).records.front();
  const std::string kernel = one.substr(k.data, get(one, k.central + 20, 4));

  // From the last entry back: each entry's data are the local headers after it, then the zeros.
  const auto n = static_cast<std::size_t>(count);
  std::vector<std::string> headers(n);
  std::vector<std::uint32_t> crcs(n), compressed(n), sizes(n);
  std::string tailData = zeros, tailStream = kernel;
  for (std::size_t i = n; i-- > 0;) {
    std::string name = "TB_" + std::to_string(1000 + i).substr(1) + ".cds";
    crcs[i] = crc32Of(tailData);
    compressed[i] = static_cast<std::uint32_t>(tailStream.size());
    sizes[i] = static_cast<std::uint32_t>(tailData.size());
    std::string h(30, '\0');
    put(h, 0, 4, 0x04034b50);
    put(h, 4, 2, 20);
    putEntryFields(h, 8, crcs[i], compressed[i], sizes[i]);
    put(h, 26, 2, static_cast<std::uint32_t>(name.size()));
    headers[i] = h + name;
    // The entry before this one quotes this header in a stored block.
    tailData = headers[i] + tailData;
    tailStream = storedBlockHeader(headers[i].size()) + headers[i] + tailStream;
  }
  std::string out, directory;
  for (std::size_t i = 0; i < n; ++i) {
    std::string c(46, '\0');
    put(c, 0, 4, 0x02014b50);
    put(c, 4, 2, 20);
    put(c, 6, 2, 20);
    putEntryFields(c, 10, crcs[i], compressed[i], sizes[i]);
    put(c, 28, 2, static_cast<std::uint32_t>(headers[i].size() - 30));
    put(c, 42, 4, static_cast<std::uint32_t>(out.size()));
    directory += c + headers[i].substr(30);
    out += headers[i];
    if (i + 1 < n) out += storedBlockHeader(headers[i + 1].size());
  }
  out += kernel;
  std::string end(22, '\0');
  put(end, 0, 4, 0x06054b50);
  put(end, 8, 2, static_cast<std::uint32_t>(n));
  put(end, 10, 2, static_cast<std::uint32_t>(n));
  put(end, 12, 4, static_cast<std::uint32_t>(directory.size()));
  put(end, 16, 4, static_cast<std::uint32_t>(out.size()));
  return out + directory + end;
}

}  // namespace halvoris::testkit
