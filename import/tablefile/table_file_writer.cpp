/*
 * Turns field definitions and row cells into the bytes of a binary table file: a fixed header, the
 * field descriptors, the dataset attributes, then the rows. The constructor settles one type word
 * per field, and that word drives the descriptor as well as the widths and length prefixes of the
 * values, so rows can be encoded before the head exists. Rows and dataset attributes are kept as
 * finished byte strings, in the order they were added, and bytes() puts the head in front of them.
 * A caller that streams rows uses head() and encodeRow() instead, and must add its dataset
 * attributes before calling head().
 */
#include "import/tablefile/table_file_writer.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "common/little_endian.h"
#include "common/native_path.h"
#include "common/text.h"

namespace halvoris::tablefile {

namespace {

// A type word has the kind in its upper half and a byte count in its lower half: the declared
// width of a fixed value, or the width of the length prefix.
constexpr std::uint32_t kStringType = 0x00490002;  // ZSTRING with a 2-byte length prefix
constexpr std::uint32_t kUInt16Type = 0x00020002;

void putDouble(std::string& out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  put64(out, bits);
}
// A one-byte prefix takes lengths up to 255, a two-byte prefix up to 65535. The check comes before
// the first append, so a length that does not fit leaves out as it was.
void putPrefix(std::string& out, std::uint32_t prefix, std::size_t len) {
  if (prefix < 4 && len >= (std::size_t{1} << (8 * prefix)))
    throw std::invalid_argument("value of " + std::to_string(len) + " bytes is too long for its length prefix");
  if (prefix == 1)
    out += static_cast<char>(len);
  else if (prefix == 2)
    put16(out, static_cast<std::uint32_t>(len));
  else
    put32(out, static_cast<std::uint32_t>(len));
}

// Adds no length of its own for the value: the caller must already have put in whatever prefix or
// count the type word calls for.
std::string attribute(std::string_view name, std::uint32_t typeWord, std::string_view value) {
  std::string out;
  out += static_cast<char>(name.size());
  out += name;
  put32(out, typeWord);
  out += value;
  return out;
}
std::string u16Attribute(std::string_view name, int v) {
  std::string value;
  put16(value, static_cast<std::uint32_t>(v));
  return attribute(name, kUInt16Type, value);
}
// "Text" becomes the length 5, its four letters and a NUL.
std::string stringAttribute(std::string_view name, std::string_view s) {
  std::string value;
  put16(value, static_cast<std::uint32_t>(s.size() + 1));  // the length counts a trailing NUL
  value += s;
  value += '\0';
  return attribute(name, kStringType, value);
}

// A type word given by the caller wins and is used unchecked; otherwise the word follows from the
// type and, for strings, BCD and fixed bytes, from the declared size.
std::uint32_t typeWordOf(const CdsField& f) {
  if (f.typeWord != 0) return f.typeWord;
  const auto size = static_cast<std::uint32_t>(f.size);
  switch (f.type) {
    case FieldType::Int8:
      return 0x00010001;
    case FieldType::Int16:
      return 0x00010002;
    case FieldType::Int32:
      return 0x00010004;
    case FieldType::Int64:
      return 0x00010008;
    case FieldType::UInt8:
      return 0x00020001;
    case FieldType::UInt16:
      return 0x00020002;
    case FieldType::UInt32:
      return 0x00020004;
    case FieldType::UInt64:
      return 0x00020008;
    case FieldType::Bool:
      return 0x00030002;
    case FieldType::Single:
      return 0x001B0004;
    case FieldType::Double:
      return 0x00040008;
    case FieldType::Extended:
      return 0x0004000A;
    case FieldType::Bcd:
    case FieldType::FmtBcd: {
      // Delphi declares 2 + the even number of bytes that hold the digits; 18 are stored anyway.
      std::uint32_t bytes = (size + 1) / 2;
      // Precision 5 needs 3 bytes, made even as 4, so the lower half is 6; precision 18 needs 9,
      // made 10, giving 12.
      bytes += bytes % 2;
      return (f.type == FieldType::Bcd ? 0x00050000u : 0x00120000u) | (2 + bytes);
    }
    case FieldType::Date:
      return 0x00060004;
    case FieldType::Time:
      return 0x00070004;
    case FieldType::DateTime:
      return 0x00080008;
    case FieldType::SqlTimestamp:
      return 0x00110010;
    case FieldType::SqlTimestampOffset:
      return 0x00240014;
    case FieldType::String:
      // The declared width picks the prefix, and putPrefix later holds the actual value to it: a
      // field of width 10 still takes 255 bytes, and 256 throw.
      return size < 255 ? 0x00490001 : 0x00490002;
    case FieldType::WideString:
      // The size counts characters but the prefix counts bytes: 127 characters make 254 bytes and
      // a one-byte prefix, 128 make 256 and need two.
      return 2 * size < 255 ? 0x004A0001 : 0x004A0002;
    case FieldType::Bytes:
      // Fixed byte strings carry no prefix, so their length lives in the type word; the mask keeps
      // it out of the kind. encodeValue pads values to this length.
      return 0x000B0000 | (size & 0xFFFF);
    case FieldType::VarBytes:
      return 0x004B0002;
    case FieldType::Blob:
    case FieldType::Memo:
    case FieldType::WideMemo:
      // The three BLOB types share this word, so a reader can tell them apart by the SUBTYPE
      // attribute alone, which descriptor() fills in.
      return 0x004B0004;
  }
  return 0;
}

// Lays out the name, the type word, the flags, the number of attributes and the attributes. They
// are collected first because their count goes before them. The name's length is one byte, hence
// the limit of 255.
std::string descriptor(const CdsField& f, std::uint32_t typeWord) {
  if (f.name.empty() || f.name.size() > 255) throw std::invalid_argument("field names take 1 to 255 bytes");
  std::vector<std::string> attrs;
  std::string subtype = f.subtype;
  // A caller that sets its own type word gets no default subtype, so the descriptor holds just
  // what was asked for.
  if (subtype.empty() && f.typeWord == 0) {
    if (f.type == FieldType::Blob) subtype = "Binary";
    if (f.type == FieldType::Memo) subtype = "Text";
    if (f.type == FieldType::WideMemo) subtype = "WideText";
  }
  if (!subtype.empty()) attrs.push_back(stringAttribute("SUBTYPE", subtype));
  switch (f.type) {
    case FieldType::String:
    case FieldType::VarBytes:
      attrs.push_back(u16Attribute("WIDTH", f.size));
      break;
    case FieldType::WideString:
      attrs.push_back(u16Attribute("WIDTH", 2 * f.size));  // wide widths count bytes
      break;
    case FieldType::Bcd:
    case FieldType::FmtBcd:
      attrs.push_back(u16Attribute("WIDTH", f.size));
      attrs.push_back(u16Attribute("DECIMALS", f.scale));
      break;
    case FieldType::Blob:
    case FieldType::Memo:
    case FieldType::WideMemo:
      if (f.size > 0) attrs.push_back(u16Attribute("WIDTH", f.size));
      break;
    // The remaining types are fully described by the type word and need no WIDTH.
    default:
      break;
  }
  if (!f.fullName.empty()) attrs.push_back(stringAttribute("FIELDNAME", f.fullName));
  std::string out;
  out += static_cast<char>(f.name.size());
  out += f.name;
  put32(out, typeWord);
  put16(out, f.attributes);
  put16(out, static_cast<std::uint32_t>(attrs.size()));
  for (const auto& a : attrs) out += a;
  return out;
}

// Goes through UTF-8 and decodes that by hand, taking the sequence length from the lead byte. E4
// B8 AD gives U+4E2D, stored as 2D 4E. It expects well-formed UTF-8 and does not check
// continuation bytes.
std::string utf16le(std::string_view cp936) {
  const std::string u8 = cp936ToUtf8(cp936);
  std::string out;
  for (std::size_t i = 0; i < u8.size();) {
    const auto c = static_cast<unsigned char>(u8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < u8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(u8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(n);
    if (cp >= 0x10000) {
      // Code points above U+FFFF take a surrogate pair: U+1F600 leaves 0xF600, which splits into
      // D83D and DE00.
      cp -= 0x10000;
      put16(out, 0xD800 | (cp >> 10));
      put16(out, 0xDC00 | (cp & 0x3FF));
    } else {
      put16(out, cp);
    }
  }
  return out;
}

// Writes 8 bytes of mantissa, then 2 of sign and exponent. Zero skips the branches and keeps just
// its sign, which signbit sees even for -0.0.
void putExtended(std::string& out, double d) {
  std::uint64_t mantissa = 0;
  std::uint32_t se = std::signbit(d) ? 0x8000 : 0;
  const double a = std::fabs(d);
  if (std::isnan(a)) {
    mantissa = 0xC000000000000000ull;
    se |= 0x7FFF;
  } else if (std::isinf(a)) {
    mantissa = 0x8000000000000000ull;
    se |= 0x7FFF;
  } else if (a != 0) {
    int e;
    const double frac = std::frexp(a, &e);  // a = frac * 2^e, frac in [0.5, 1)
    // The x87 mantissa stores its leading one, and scaling by 2^64 puts that at bit 63. For 1.0,
    // frac is 0.5 and e is 1, so the mantissa is 0x8000000000000000 and the exponent 16383.
    mantissa = static_cast<std::uint64_t>(std::ldexp(frac, 64));
    se |= static_cast<std::uint32_t>(e - 1 + 16383);
  }
  put64(out, mantissa);
  put16(out, se);
}

// One byte for the digit count, one for the sign and decimals, 16 for the digits, two per byte,
// which sets the limit of 32. -12.34 gives 04 82 12 34 and zeros. The decimals come from the
// value's own text, not from the field's scale.
std::string bcd(const Decimal& d) {
  std::string t = d.negative() ? d.text.substr(1) : d.text;
  const auto dot = t.find('.');
  const unsigned places = dot == std::string::npos ? 0 : static_cast<unsigned>(t.size() - dot - 1);
  if (dot != std::string::npos) t.erase(dot, 1);
  if (t.size() > 32) throw std::invalid_argument("BCD value with more than 32 digits");
  std::string out(18, '\0');
  out[0] = static_cast<char>(t.size());
  out[1] = static_cast<char>((d.negative() ? 0x80 : 0) | places);
  for (std::size_t i = 0; i < t.size(); ++i) {
    const int digit = t[i] - '0';
    out[2 + i / 2] = static_cast<char>(out[2 + i / 2] | (i % 2 == 0 ? digit << 4 : digit));
  }
  return out;
}

// Throws instead of letting the narrowing casts in encodeValue drop high bits. Both bounds are
// allowed values.
std::int64_t checkedInt(const Value& v, std::int64_t lo, std::int64_t hi) {
  const std::int64_t i = v.asInt();
  if (i < lo || i > hi) throw std::invalid_argument("integer " + std::to_string(i) + " out of the field's range");
  return i;
}

// For variable-length types the lower half of the type word is the prefix width, for Bytes the
// whole length; the other types ignore it. encodeRow calls this for cells that hold a value, so
// NULL does not arrive here.
void encodeValue(std::string& out, const CdsField& f, std::uint32_t typeWord, const Value& v) {
  const std::uint32_t prefix = typeWord & 0xFFFF;
  switch (f.type) {
    case FieldType::Int8:
      out += static_cast<char>(checkedInt(v, -128, 127));
      break;
    case FieldType::Int16:
      put16(out, static_cast<std::uint32_t>(checkedInt(v, -32768, 32767)));
      break;
    case FieldType::Int32:
      put32(out, static_cast<std::uint32_t>(checkedInt(v, INT32_MIN, INT32_MAX)));
      break;
    case FieldType::Int64:
      put64(out, static_cast<std::uint64_t>(v.asInt()));
      break;
    case FieldType::UInt8:
      out += static_cast<char>(checkedInt(v, 0, 255));
      break;
    case FieldType::UInt16:
      put16(out, static_cast<std::uint32_t>(checkedInt(v, 0, 65535)));
      break;
    case FieldType::UInt32:
      put32(out, static_cast<std::uint32_t>(checkedInt(v, 0, UINT32_MAX)));
      break;
    case FieldType::UInt64:
      // Numbers above INT64_MAX, such as 9223372036854775808, do not fit a signed integer and come
      // in as Decimal.
      put64(out, v.type() == Value::Type::Decimal ? std::stoull(v.asDecimal().text)
                                                  : static_cast<std::uint64_t>(checkedInt(v, 0, INT64_MAX)));
      break;
    case FieldType::Bool:
      put16(out, v.asBool() ? 1 : 0);
      break;
    case FieldType::Single: {
      const float fl = static_cast<float>(v.asDouble());
      std::uint32_t bits;
      std::memcpy(&bits, &fl, 4);
      put32(out, bits);
      break;
    }
    case FieldType::Double:
      putDouble(out, v.asDouble());
      break;
    case FieldType::Extended:
      putExtended(out, v.asDouble());
      break;
    case FieldType::Bcd:
    case FieldType::FmtBcd:
      out += bcd(v.asDecimal());
      break;
    case FieldType::Date:
      put32(out, static_cast<std::uint32_t>(v.asDate().dayNumber));
      break;
    case FieldType::Time:
      // Ticks are tenths of a millisecond: noon is 432000000 ticks and is stored as 43200000.
      put32(out, static_cast<std::uint32_t>(v.asTime().ticks / 10));
      break;
    case FieldType::DateTime: {
      const DateTime dt = v.asDateTime();
      // Milliseconds in one double, the days multiplied as floating point so that they cannot
      // overflow an integer. Day 1 at 06:00 gives 86400000 + 21600000 = 108000000.
      putDouble(out, static_cast<double>(dt.date.dayNumber) * 86400000.0 + dt.time.ticks / 10);
      break;
    }
    case FieldType::SqlTimestamp:
    case FieldType::SqlTimestampOffset: {
      const DateTime dt = v.asDateTime();
      int y, m, d;
      dt.date.toYmd(y, m, d);
      const int ms = dt.time.ticks / 10;
      // 45296789 ms splits into 12, 34 and 56, with 789 left for the four bytes that follow. Six
      // 2-byte parts and those four make the 16 bytes the type word declares.
      for (const int part : {y, m, d, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60})
        put16(out, static_cast<std::uint32_t>(part));
      put32(out, static_cast<std::uint32_t>(ms % 1000));
      if (f.type == FieldType::SqlTimestampOffset) put32(out, 0);  // time zone +00:00
      break;
    }
    case FieldType::String: {
      const std::string& s = v.asBytes();
      // An empty string goes in as a single NUL, as the client dataset writes it.
      putPrefix(out, prefix, s.empty() ? 1 : s.size());
      out += s.empty() ? std::string(1, '\0') : s;
      break;
    }
    case FieldType::WideString:
    case FieldType::WideMemo: {
      // The prefix counts bytes, so two characters of the basic plane give a length of 4.
      const std::string w = utf16le(v.asBytes());
      putPrefix(out, prefix, w.size());
      out += w;
      break;
    }
    case FieldType::Bytes: {
      std::string s = v.asBytes();
      // Nothing separates the values of a row, so a fixed field must fill its exact length or the
      // values after it would shift. Short input is padded with NULs, longer input is refused.
      if (s.size() > static_cast<std::size_t>(prefix)) throw std::invalid_argument("too many bytes for a fixed field");
      s.resize(prefix, '\0');
      out += s;
      break;
    }
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Memo:
      putPrefix(out, prefix, v.asBytes().size());
      out += v.asBytes();
      break;
  }
}

}  // namespace

// typeWords_[i] belongs to fields_[i]; head() and encodeRow() rely on the two lists staying in
// step.
TableFileWriter::TableFileWriter(std::vector<CdsField> fields) : fields_(std::move(fields)) {
  for (const auto& f : fields_) typeWords_.push_back(typeWordOf(f));
}

// Encodes at once, so a bad value throws here and the row is not added.
TableFileWriter& TableFileWriter::addRow(std::vector<Cell> cells, std::uint8_t status) {
  rows_.push_back(encodeRow(cells, status));
  return *this;
}

// The array starts with the count of its numbers, not of its entries: two entries give 6, then 24
// bytes.
TableFileWriter& TableFileWriter::changeLog(std::vector<ChangeLogEntry> entries) {
  std::string value;
  put32(value, static_cast<std::uint32_t>(3 * entries.size()));
  for (const auto& e : entries)
    for (const std::uint32_t n : e) put32(value, n);
  return datasetAttribute("CHANGE_LOG", 0x00820004, value);  // array of u32
}

TableFileWriter& TableFileWriter::lcid(std::int32_t lcid) {
  std::string value;
  put32(value, static_cast<std::uint32_t>(lcid));
  return datasetAttribute("LCID", 0x00010004, value);
}

// Appends without looking for an earlier attribute of the same name, so calling changeLog() or
// lcid() twice writes two.
TableFileWriter& TableFileWriter::datasetAttribute(std::string name, std::uint32_t typeWord, std::string value) {
  datasetAttributes_.push_back(attribute(name, typeWord, value));
  return *this;
}

TableFileWriter& TableFileWriter::withoutDataOffset() {
  dataOffset_ = false;
  return *this;
}

// The metadata is built first because the header before it needs its size and the version the
// field types call for.
std::string TableFileWriter::head(std::uint32_t rowCount) const {
  std::string meta;
  bool version2 = false;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    meta += descriptor(fields_[i], typeWords_[i]);
    // The mask removes the 0x40 bit of the length-prefixed kinds: 0x49 to 0x4B become 9 to 11 and
    // stay in version 1, while Single (0x1B), FmtBcd (0x12) or the SQL timestamps raise it to 2.
    version2 = version2 || ((typeWords_[i] >> 16) & 0x3F) > 11;
  }
  put16(meta, static_cast<std::uint32_t>(datasetAttributes_.size()));
  for (const auto& a : datasetAttributes_) meta += a;

  std::string out;
  put32(out, 0xBDE01996);
  put16(out, version2 ? 2 : 1);
  put16(out, 0);
  put32(out, 24);
  put16(out, static_cast<std::uint32_t>(fields_.size()));
  // The fields before this one take 4 + 2 + 2 + 4 + 2 = 14 bytes, which is kRowCountOffset; the
  // two must change together.
  put32(out, rowCount);
  const std::size_t end = 24 + meta.size();
  // The header has 16 bits for this offset. Metadata ending beyond 65535 leaves it 0, with the
  // flag word 1 instead of 3.
  const bool offset = dataOffset_ && end <= 0xFFFF;
  put32(out, offset ? 3 : 1);
  put16(out, offset ? static_cast<std::uint32_t>(end) : 0);
  return out + meta;
}

// A row is its status byte, two flag bits per field, then the values in field order. NULL and
// unchanged cells have flags but no value bytes.
std::string TableFileWriter::encodeRow(const std::vector<Cell>& cells, std::uint8_t status) const {
  if (cells.size() != fields_.size())
    throw std::invalid_argument("row with " + std::to_string(cells.size()) + " values for " +
                                std::to_string(fields_.size()) + " fields");
  std::string out;
  out += static_cast<char>(status);
  const std::size_t bitmap = out.size();
  // Four fields share a byte, rounded up: five fields take two bytes.
  out.append((fields_.size() + 3) / 4, '\0');
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    const int bits = c.kind() == Cell::Kind::Null ? 1 : c.kind() == Cell::Kind::NotChanged ? 2 : 0;
    // The first field of a group sits in the lowest bits, so a NULL at index 5 sets 0x04 in the
    // second flag byte.
    out[bitmap + i / 4] = static_cast<char>(out[bitmap + i / 4] | (bits << (2 * (i % 4))));
    // Raw bytes keep flag 0 and so count as a present value; they go in unchecked, for the caller
    // to match to the field's layout.
    if (c.kind() == Cell::Kind::Raw) out += c.rawBytes();
    if (c.kind() == Cell::Kind::Value) encodeValue(out, fields_[i], typeWords_[i], c.value());
  }
  return out;
}

std::string TableFileWriter::bytes() const {
  std::string out = head(static_cast<std::uint32_t>(rows_.size()));
  for (const auto& r : rows_) out += r;
  return out;
}

void TableFileWriter::save(const std::string& path) const {
  std::ofstream f(pathFromNative(path), std::ios::binary | std::ios::trunc);
  const std::string b = bytes();
  f.write(b.data(), static_cast<std::streamsize>(b.size()));
  // A failed open or write leaves the stream in a failed state, so this one check after flushing
  // covers them too.
  if (!f.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace halvoris::tablefile
