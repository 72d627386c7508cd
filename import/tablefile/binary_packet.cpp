// The binary data packet: a 24-byte header, field descriptors with their attributes, dataset
// attributes, then the rows (status byte, two-bit blank flags per field, the values present).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "common/little_endian.h"
#include "common/text.h"
#include "import/tablefile/packet.h"

namespace halvoris::tablefile::detail {

namespace {

// Decodes a packet held whole in memory. Constructing it parses the header, field descriptors and
// dataset attributes through a bounds-checked cursor, then walks each row once to check its extent
// and note where it starts. Reading a value later walks that row again to find each field's state
// and offset, keeps both for further reads of the same row, and turns the stored bytes into a
// Value. Structural damage therefore surfaces at construction, a malformed value only when it is
// decoded. The remembered row changes inside const methods, so one packet needs outside locking if
// threads share it.
constexpr std::uint32_t kMagic = 0xBDE01996;
// A type word holds a size in its low 16 bits, a type code in the six bits above, and these flags
// higher up. 0x00490001 is code 9 with kVarying and size 1: a string behind a one-byte length
// prefix.
constexpr std::uint32_t kVarying = 0x00400000;
constexpr std::uint32_t kArray = 0x00800000;
constexpr std::uint32_t kPseudo = 0x01000000;
constexpr std::uint32_t kEmbedded = 0x04000000;
// The kProp bits belong to the header's property word, not to type words.
constexpr std::uint32_t kPropMetadata = 0x1;
constexpr std::uint32_t kPropDataOffset = 0x2;
constexpr std::uint32_t kPropXmlRows = 0x8000;
// Set in a BLOB's length prefix, so the length of a BLOB that is present stays below 2^31.
constexpr std::uint32_t kBlobNotFetched = 0x80000000;
// One byte of precision, one of sign and decimal places, and 16 bytes of two digits each, hence
// the limit of 32 digits in decimalFromBcd.
constexpr std::size_t kBcdBytes = 18;  // an FMTBcd record, whatever the size bits say

// The caller must have checked that n bytes are there and that n is 1, 2 or 4; any other n would
// be read as four bytes.
std::uint32_t lePrefix(const unsigned char* p, std::uint32_t n) { return n == 1 ? p[0] : n == 2 ? get16(p) : get32(p); }

std::string hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Reads the metadata part with bounds checks; every failure is a truncated packet.
class Cursor {
 public:
  // pos must not exceed size, or the unsigned subtraction in left() would wrap and disable the
  // bounds checks.
  Cursor(const unsigned char* data, std::size_t size, std::size_t pos) : d_(data), size_(size), pos_(pos) {}
  std::size_t pos() const { return pos_; }
  std::size_t left() const { return size_ - pos_; }
  const unsigned char* take(std::size_t n, const char* what) {
    // Comparing with what is left, rather than adding n to the position, cannot overflow however
    // large a length the file claims.
    if (n > left())
      throw TableFileError(std::string("truncated packet: ") + what + " runs past the end of the file at offset " +
                           std::to_string(pos_));
    const unsigned char* p = d_ + pos_;
    pos_ += n;
    return p;
  }
  std::uint8_t u8(const char* what) { return *take(1, what); }
  std::uint16_t u16(const char* what) { return get16(take(2, what)); }
  std::uint32_t u32(const char* what) { return get32(take(4, what)); }

 private:
  const unsigned char* d_;
  std::size_t size_;
  std::size_t pos_;
};

// An attribute ("optional parameter") of a field or of the dataset, kept as its stored bytes.
struct Attribute {
  // Name and value are views into the packet's bytes; whatever must outlive parsing is copied out
  // of them.
  std::string_view name;
  std::uint32_t typeWord = 0;
  std::string_view value;   // without a length prefix; for arrays the elements
  std::uint32_t count = 0;  // array elements
};

// Consumes exactly one attribute, also one whose name nobody uses, because the next begins right
// behind it. The low 16 bits of the type word mean the element size for an array, the prefix size
// for a varying value, and otherwise the value's own size.
Attribute readAttribute(Cursor& in) {
  Attribute a;
  const std::uint8_t n = in.u8("attribute name");
  a.name = {reinterpret_cast<const char*>(in.take(n, "attribute name")), n};
  a.typeWord = in.u32("attribute type");
  const std::uint32_t code = (a.typeWord >> 16) & 0x3F;
  const std::uint32_t size = a.typeWord & 0xFFFF;
  std::size_t bytes = 0;
  if (a.typeWord & kArray) {
    if (a.typeWord & kVarying)
      throw TableFileError("attribute " + std::string(a.name) +
                           " is an array of varying values, which is not supported");
    a.count = in.u32("attribute array");
    // Dividing keeps the check free of overflow where size_t has 32 bits. Size 0 is let through
    // because it takes no bytes and cannot be a divisor.
    if (size != 0 && a.count > in.left() / size)
      throw TableFileError("truncated packet: attribute " + std::string(a.name) + " runs past the end of the file");
    bytes = static_cast<std::size_t>(a.count) * size;
  } else if (a.typeWord & kVarying) {
    if (size != 1 && size != 2 && size != 4)
      throw TableFileError("attribute " + std::string(a.name) + " has an invalid length prefix size");
    bytes = lePrefix(in.take(size, "attribute value"), size);
  } else {
    bytes = code == 5 || code == 18 ? kBcdBytes : size;
  }
  a.value = {reinterpret_cast<const char*>(in.take(bytes, "attribute value")), bytes};
  return a;
}

// Reads codes 1 (signed) and 2 (unsigned) in 1, 2 or 4 bytes: the byte 0xFF gives -1 under code 1
// and 255 under code 2. Anything else gives nothing, which callers treat like a missing attribute.
std::optional<std::int64_t> attributeInteger(const Attribute& a) {
  const std::uint32_t code = (a.typeWord >> 16) & 0x3F;
  const std::size_t size = a.typeWord & 0xFFFF;
  if ((a.typeWord & (kVarying | kArray)) || (code != 1 && code != 2) || a.value.size() != size) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(a.value.data());
  switch (size) {
    case 1:
      return code == 1 ? static_cast<std::int8_t>(p[0]) : p[0];
    case 2:
      return code == 1 ? static_cast<std::int16_t>(get16(p)) : get16(p);
    case 4:
      // Without the 64-bit cast both branches would take an unsigned 32-bit type, and -1 would
      // come out as 4294967295.
      return code == 1 ? static_cast<std::int32_t>(get32(p)) : static_cast<std::int64_t>(get32(p));
    default:
      return std::nullopt;
  }
}

// A value made only of NULs becomes empty, so a blank FIELDNAME does not replace the name in the
// descriptor.
std::string attributeString(const Attribute& a) {
  std::string_view v = a.value;
  while (!v.empty() && v.back() == '\0') v.remove_suffix(1);
  return std::string(v);
}

// True when any byte is nonzero, whatever the attribute's type or width; an empty value is false.
bool attributeTrue(const Attribute& a) { return a.value.find_first_not_of('\0') != std::string_view::npos; }

bool isTextSubtype(std::string_view s) { return s == "Text" || s == "Formatted" || s == "HMemo"; }

// How a field's values sit in a row.
struct Slot {
  std::uint32_t code = 0;
  bool prefixed = false;
  std::uint32_t size = 0;  // fixed byte size, or the size of the length prefix
  bool blob = false;       // a 4-byte-prefixed BLOB, whose length may say "not fetched"
};

// Owns the file's bytes; rows are kept as offsets into them and decoded on demand. slots_ runs
// parallel to the inherited fields, so one index serves both.
class BinaryPacket final : public Packet {
 public:
  explicit BinaryPacket(std::string bytes) : bytes_(std::move(bytes)) { parse(); }

  std::size_t rowCount() const override { return rowOffsets_.size(); }
  // The row's first byte as stored, which needs no walk through its fields.
  std::uint8_t status(std::size_t row) const override { return data()[rowOffsets_[row]]; }

  // Neither index is checked: row must be below rowCount() and field must be a valid index into
  // fields.
  SlotState state(std::size_t row, int field) const override {
    prepare(row);
    return states_[static_cast<std::size_t>(field)];
  }

  // Ask only for a field whose state is Present. walkRow records no offset for the others, so
  // their entry in offsets_ may still be that of an earlier row.
  Value decode(std::size_t row, int field) const override {
    prepare(row);
    return decodeAt(offsets_[static_cast<std::size_t>(field)], field);
  }

 private:
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(bytes_.data()); }

  void parse();
  Field readField(Cursor& in, int index, Slot& slot);
  template <bool kRecord>
  std::size_t walkRow(std::size_t pos, std::size_t row, SlotState* states, std::size_t* offsets) const;
  // Reading a row field by field costs one walk, while jumping between rows costs one per jump.
  // The walk repeats one that parse() completed on the same unchanged bytes.
  void prepare(std::size_t row) const {
    if (row == preparedRow_) return;
    walkRow<true>(rowOffsets_[row], row, states_.data(), offsets_.data());
    preparedRow_ = row;
  }
  Value decodeAt(std::size_t off, int field) const;
  [[noreturn]] void badValue(int field, const std::string& why) const {
    throw TableFileError(fieldLabel(fields[static_cast<std::size_t>(field)]) + ": " + why);
  }

  std::string bytes_;
  std::vector<Slot> slots_;
  std::size_t bitmapBytes_ = 0;
  std::vector<std::size_t> rowOffsets_;
  // The largest size_t stands for "no row yet", so the first access always walks.
  mutable std::size_t preparedRow_ = static_cast<std::size_t>(-1);
  mutable std::vector<SlotState> states_;
  mutable std::vector<std::size_t> offsets_;
};

// The order is fixed by the format: the descriptors give the slots and the size of the blank
// flags, and without both no row can be walked.
void BinaryPacket::parse() {
  const std::size_t size = bytes_.size();
  Cursor in(data(), size, 0);
  if (size < 24)
    throw TableFileError("truncated packet: the header needs 24 bytes, the file has " + std::to_string(size));
  // The header reads from here add up to the 24 bytes checked above: 4 + 2 + 2 + 4 + 2 + 4 + 4 +
  // 2.
  if (in.u32("magic") != kMagic) throw TableFileError("not a data packet");
  const std::uint16_t major = in.u16("version");
  // Read only to move the cursor past it.
  in.u16("version");
  if (major < 1 || major > 3) throw TableFileError("unsupported packet version " + std::to_string(major));
  const std::uint32_t headerSize = in.u32("header");
  const std::uint16_t columns = in.u16("header");
  const std::uint32_t rows = in.u32("header");
  const std::uint32_t props = in.u32("header");
  const std::uint16_t dataOffset = in.u16("header");
  if (props & kPropXmlRows) throw TableFileError("packets with rows in XML form are not supported");
  if (!(props & kPropMetadata)) throw TableFileError("the packet has no metadata");
  if (headerSize < 24 || headerSize > size)
    throw TableFileError("inconsistent packet: header size " + std::to_string(headerSize));

  // Metadata starts where the header says it ends, so extra bytes in a header longer than 24 are
  // skipped. The check above keeps this start inside the file.
  Cursor meta(data(), size, headerSize);
  // A descriptor takes at least 9 bytes beside its name (1 + 4 + 2 + 2), so the reservation stays
  // within what the file could hold: at most 100 fields for 900 bytes.
  fields.reserve(std::min<std::size_t>(columns, size / 9));
  slots_.reserve(fields.capacity());
  for (int i = 0; i < columns; ++i) {
    Slot slot;
    fields.push_back(readField(meta, i, slot));
    slots_.push_back(slot);
  }
  const std::uint16_t datasetAttributes = meta.u16("dataset attributes");
  for (int i = 0; i < datasetAttributes; ++i) {
    const Attribute a = readAttribute(meta);
    if (a.name == "DATASET_DELTA" && attributeTrue(a))
      throw TableFileError("the packet is a delta (a list of changes), not a table");
    if (a.name == "CHANGE_LOG") {
      // The log is a flat array of 4-byte numbers taken three at a time. Six elements make two
      // entries, the second starting at k = 3, byte 12.
      if (!(a.typeWord & kArray) || (a.typeWord & 0xFFFF) != 4 || a.count % 3 != 0)
        throw TableFileError("inconsistent packet: malformed change log");
      const auto* p = reinterpret_cast<const unsigned char*>(a.value.data());
      changeLog.reserve(a.count / 3);
      for (std::uint32_t k = 0; k < a.count; k += 3)
        changeLog.push_back({get32(p + 4 * k), get32(p + 4 * k + 4), get32(p + 4 * k + 8)});
    }
  }
  // The two offsets are compared only when the header flags its own as filled in.
  if ((props & kPropDataOffset) && dataOffset != meta.pos())
    throw TableFileError("inconsistent packet: the metadata ends at offset " + std::to_string(meta.pos()) +
                         ", the header says " + std::to_string(dataOffset));

  // Four fields share a byte, rounded up: 5 fields give (5 + 3) / 4 = 2 bytes.
  bitmapBytes_ = (fields.size() + 3) / 4;
  states_.resize(fields.size());
  offsets_.resize(fields.size());
  std::size_t pos = meta.pos();
  // Every row takes at least its status byte and blank flags: a row count beyond that cannot fit.
  if (rows > (size - pos) / (1 + bitmapBytes_))
    throw TableFileError("truncated packet: " + std::to_string(rows) + " rows cannot fit in the file");
  // The check above bounds this too: with 5 fields and 100 bytes left, at most 100 / 3 = 33 rows
  // get this far.
  rowOffsets_.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    rowOffsets_.push_back(pos);
    // Rows vary in length and the packet has no index of them, so a row's start is known only once
    // the row before it has been walked.
    pos = walkRow<false>(pos, r, nullptr, nullptr);
  }
  // walkRow never passes the end of the file, so the difference in the message cannot wrap.
  if (pos != size)
    throw TableFileError("inconsistent packet: " + std::to_string(size - pos) + " bytes after the last row");
}

// Returns the field as callers see it and fills slot with how its values lie in a row. A type that
// cannot be read throws, so one such column refuses the whole file.
Field BinaryPacket::readField(Cursor& in, int index, Slot& slot) {
  Field f;
  const std::uint8_t n = in.u8("field descriptor");
  if (n == 0) throw TableFileError("inconsistent packet: field " + std::to_string(index + 1) + " has no name");
  f.name.assign(reinterpret_cast<const char*>(in.take(n, "field name")), n);
  const std::uint32_t tw = in.u32("field type");
  f.attributes = in.u16("field attributes");
  const std::uint16_t count = in.u16("field attributes");
  // Held back until the type code is examined, because what they mean depends on it.
  std::optional<std::int64_t> width, decimals;
  for (int i = 0; i < count; ++i) {
    const Attribute a = readAttribute(in);
    if (a.name == "WIDTH")
      width = attributeInteger(a);
    else if (a.name == "DECIMALS")
      decimals = attributeInteger(a);
    else if (a.name == "SUBTYPE")
      f.subtype = attributeString(a);
    else if (a.name == "FIELDNAME" && !attributeString(a).empty())
      f.name = attributeString(a);  // the uncut name
  }

  const std::uint32_t code = (tw >> 16) & 0x3F;
  const std::uint32_t size = tw & 0xFFFF;
  const bool varying = tw & kVarying;
  const std::string label = fieldLabel(f);
  // Comes before the flag check below so that the message names the kind of field instead of a
  // bare type word.
  switch (code) {
    case 12:
      throw TableFileError(label + " is an ADT (structured) field, which is not supported");
    case 13:
      throw TableFileError(label + " is an array field, which is not supported");
    case 14:
      throw TableFileError(label + " is a nested table, which is not supported");
    case 15:
      throw TableFileError(label + " is a reference field, which is not supported");
    default:
      break;
  }
  if (tw & (kPseudo | kEmbedded | kArray))
    throw TableFileError(label + " has the composite type " + hex32(tw) + ", which is not supported");
  const auto bad = [&]() { return TableFileError(label + " has an invalid type " + hex32(tw)); };
  // decodeAt reads as many bytes as the field type implies, not as many as the slot says. Allowing
  // only matching sizes keeps those reads inside the extent that walkRow checks.
  const auto fixed = [&](std::initializer_list<std::uint32_t> allowed) {
    if (varying || std::find(allowed.begin(), allowed.end(), size) == allowed.end()) throw bad();
    slot.size = size;
  };
  // Here the size bits give the width of the length prefix, not of the value.
  const auto lengthPrefixed = [&]() {
    if (size != 1 && size != 2 && size != 4) throw bad();
    slot.prefixed = true;
    slot.size = size;
  };
  slot.code = code;
  // A starting value from the type word; the cases below replace it where WIDTH or the type says
  // better.
  f.size = static_cast<int>(size);
  switch (code) {
    case 1:
    case 2: {
      fixed({1, 2, 4, 8});
      static constexpr FieldType kSigned[] = {FieldType::Int8, FieldType::Int16, FieldType::Int32, FieldType::Int64};
      static constexpr FieldType kUnsigned[] = {FieldType::UInt8, FieldType::UInt16, FieldType::UInt32,
                                                FieldType::UInt64};
      const int k = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
      f.type = code == 1 ? kSigned[k] : kUnsigned[k];
      break;
    }
    case 3:
      fixed({1, 2, 4});
      f.type = FieldType::Bool;
      break;
    case 4:
      fixed({4, 8, 10});
      f.type = size == 4 ? FieldType::Single : size == 8 ? FieldType::Double : FieldType::Extended;
      break;
    case 27:
      fixed({4});
      f.type = FieldType::Single;
      break;
    case 5:
    case 18:
      if (varying) throw bad();
      slot.size = kBcdBytes;
      f.type = code == 5 ? FieldType::Bcd : FieldType::FmtBcd;
      // Precision and scale for display come from the attributes, 0 when absent; each stored value
      // carries its own as well.
      f.size = static_cast<int>(width.value_or(0));
      f.scale = static_cast<int>(decimals.value_or(0));
      break;
    case 6:
    case 7:
      fixed({4});
      f.type = code == 6 ? FieldType::Date : FieldType::Time;
      break;
    case 8:
      fixed({8});
      f.type = FieldType::DateTime;
      break;
    case 17:
      fixed({16});
      f.type = FieldType::SqlTimestamp;
      break;
    case 36:
      fixed({20});
      f.type = FieldType::SqlTimestampOffset;
      break;
    case 9:
    case 10:
      if (varying)
        lengthPrefixed();
      else
        slot.size = size;
      f.type = code == 9 ? FieldType::String : FieldType::WideString;
      // A WIDTH of 40 gives size 40 for code 9 and 20 characters for code 10.
      if (width)
        f.size = static_cast<int>(code == 9 ? *width : *width / 2);  // wide widths count bytes
      else if (code == 10)
        f.size = static_cast<int>(size / 2);
      break;
    case 0:
    // Without a prefix the bytes have a fixed length, a prefix of 1 or 2 bytes makes them
    // VarBytes, and one of 4 bytes a BLOB or memo.
    case 11:
      if (!varying) {
        slot.size = size;
        f.type = FieldType::Bytes;
        break;
      }
      lengthPrefixed();
      if (size == 4) {
        slot.blob = true;
        // The subtype comes from the attributes read above; a missing or unknown one leaves the
        // field a plain BLOB, whose bytes are not treated as text.
        f.type = f.subtype == "WideText"    ? FieldType::WideMemo
                 : isTextSubtype(f.subtype) ? FieldType::Memo
                                            : FieldType::Blob;
        f.size = static_cast<int>(width.value_or(0));
      } else {
        f.type = FieldType::VarBytes;
        f.size = static_cast<int>(width.value_or(0));
      }
      break;
    // An unknown type cannot be skipped: without its length the fields behind it in each row could
    // not be found.
    default:
      throw TableFileError(label + " has the type code " + std::to_string(code) + ", which is not supported");
  }
  return f;
}

// Returns the offset just past the row. Blank fields take no bytes, so a field's place depends on
// all those before it and can only be found by walking. With kRecord false the pointers are not
// touched and may be null; with it true both arrays need one entry per field.
template <bool kRecord>
std::size_t BinaryPacket::walkRow(std::size_t pos, std::size_t row, SlotState* states, std::size_t* offsets) const {
  const unsigned char* d = data();
  const std::size_t end = bytes_.size();
  const auto truncated = [&](std::size_t slot) {
    return TableFileError("truncated packet: row " + std::to_string(row + 1) + ", " + fieldLabel(fields[slot]) +
                          " runs past the end of the file");
  };
  if (end - pos < 1 + bitmapBytes_)
    throw TableFileError("truncated packet: row " + std::to_string(row + 1) + " runs past the end of the file");
  const unsigned char* blanks = d + pos + 1;
  pos += 1 + bitmapBytes_;
  const std::size_t n = slots_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Field 5, counted from 0, has its flags in byte 1 (5 >> 2), shifted by 2 ((5 & 3) * 2).
    const unsigned bits = (blanks[i >> 2] >> ((i & 3) * 2)) & 3u;
    if (bits != 0) {
      // 1 = NULL, 2 = not changed; 3 is never written and counts as NULL
      if constexpr (kRecord) states[i] = bits == 2 ? SlotState::NotChanged : SlotState::Null;
      continue;
    }
    if constexpr (kRecord) {
      states[i] = SlotState::Present;
      offsets[i] = pos;
    }
    const Slot& s = slots_[i];
    // For a prefixed field this covers the prefix itself, which must be inside the file before
    // lePrefix reads it.
    if (end - pos < s.size) throw truncated(i);
    if (!s.prefixed) {
      pos += s.size;
      continue;
    }
    const std::uint32_t len = lePrefix(d + pos, s.size);
    // Tested before the length is used, since the flag would otherwise read as a length of 2^31 or
    // more and be reported as truncation.
    if (s.blob && (len & kBlobNotFetched))
      throw TableFileError("row " + std::to_string(row + 1) + ", " + fieldLabel(fields[i]) +
                           ": the BLOB was not fetched into the file, so its value is unknown");
    pos += s.size;
    if (end - pos < len) throw truncated(i);
    pos += len;
  }
  return pos;
}

// The value's canonical Decimal text straight from the nibbles (no leading zeros, no sign on
// zero), so that reading a BCD value takes no parse of its own text.
std::string decimalFromBcd(const unsigned char* b, bool& ok) {
  // Byte 1 holds the decimal places in its low six bits and the sign in 0x80; digits follow, high
  // nibble first. The bytes 05 82 01 23 40 mean five digits, 01234, with two places and a minus:
  // "-12.34".
  const unsigned precision = b[0];
  const unsigned places = b[1] & 0x3F;
  ok = false;
  if ((b[1] & 0x40) || precision > 32 || places > precision) return {};
  char digits[32];
  bool zero = true;
  for (unsigned i = 0; i < precision; ++i) {
    const unsigned nibble = (i % 2 == 0) ? (b[2 + i / 2] >> 4) : (b[2 + i / 2] & 0x0F);
    if (nibble > 9) return {};
    digits[i] = static_cast<char>('0' + nibble);
    zero = zero && nibble == 0;
  }
  const unsigned intDigits = precision - places;
  // Stops at the last integer digit, so 000 keeps one zero. Zeros after the point stay: 1.50 is
  // "1.50".
  unsigned first = 0;
  while (first + 1 < intDigits && digits[first] == '0') ++first;
  std::string text;
  // Three more than the digits: a sign, a point, and the 0 written when there are no integer
  // digits.
  text.reserve(precision + 3);
  if ((b[1] & 0x80) && !zero) text += '-';
  if (intDigits == 0)
    text += '0';
  else
    text.append(digits + first, intDigits - first);
  if (places > 0) {
    text += '.';
    text.append(digits + intDigits, places);
  }
  ok = true;
  return text;
}

// Ten bytes: a 64-bit mantissa with an explicit integer bit, then sign and 15-bit exponent. 1.0 is
// mantissa 2^63 with exponent 16383, so 2^63 * 2^(16383 - 16383 - 63) = 1. A double holds 53 bits,
// so the lowest digits are rounded.
double extendedToDouble(const unsigned char* p) {
  const std::uint64_t mantissa = get64(p);
  const unsigned se = get16(p + 8);
  const bool negative = se & 0x8000;
  const int exponent = static_cast<int>(se & 0x7FFF);
  double v;
  // At the top exponent the shift drops the integer bit, leaving the fraction to tell infinity
  // from NaN.
  if (exponent == 0x7FFF)
    v = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  else
    v = std::ldexp(static_cast<double>(mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
  return negative ? -v : v;
}

// Does no bounds checks of its own: off must come from a walkRow that found the field present.
Value BinaryPacket::decodeAt(std::size_t off, int field) const {
  const unsigned char* p = data() + off;
  const Field& f = fields[static_cast<std::size_t>(field)];
  const Slot& s = slots_[static_cast<std::size_t>(field)];
  std::string_view payload;
  if (s.prefixed) {
    const std::uint32_t len = lePrefix(p, s.size);
    payload = {reinterpret_cast<const char*>(p + s.size), len};
  } else {
    payload = {reinterpret_cast<const char*>(p), s.size};
  }
  switch (f.type) {
    case FieldType::Int8:
      return Value(static_cast<std::int64_t>(static_cast<std::int8_t>(p[0])));
    case FieldType::Int16:
      return Value(static_cast<std::int64_t>(static_cast<std::int16_t>(get16(p))));
    case FieldType::Int32:
      return Value(static_cast<std::int64_t>(static_cast<std::int32_t>(get32(p))));
    case FieldType::Int64:
      return Value(static_cast<std::int64_t>(get64(p)));
    case FieldType::UInt8:
      return Value(static_cast<std::int64_t>(p[0]));
    case FieldType::UInt16:
      return Value(static_cast<std::int64_t>(get16(p)));
    case FieldType::UInt32:
      return Value(static_cast<std::int64_t>(get32(p)));
    case FieldType::UInt64: {
      const std::uint64_t v = get64(p);
      // Values above the signed maximum travel as Decimal text, so a UInt64 column can yield two
      // kinds of Value: 9223372036854775808 is the first to come out as Decimal.
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Value(static_cast<std::int64_t>(v));
      return Value(Decimal{std::to_string(v)});
    }
    case FieldType::Bool:
      return Value(payload.find_first_not_of('\0') != std::string_view::npos);
    case FieldType::Single: {
      float v;
      const std::uint32_t bits = get32(p);
      // Copying the bits avoids the aliasing and alignment trouble of casting the pointer.
      std::memcpy(&v, &bits, 4);
      return Value(static_cast<double>(v));
    }
    case FieldType::Double: {
      double v;
      const std::uint64_t bits = get64(p);
      std::memcpy(&v, &bits, 8);
      return Value(v);
    }
    case FieldType::Extended:
      return Value(extendedToDouble(p));
    case FieldType::Bcd:
    case FieldType::FmtBcd: {
      bool ok;
      std::string text = decimalFromBcd(p, ok);
      if (!ok) badValue(field, "invalid BCD value");
      return Value(Decimal{std::move(text)});
    }
    case FieldType::Date:
      // A day number, in the same count as the days worked out for DateTime below.
      return Value(Date{static_cast<std::int32_t>(get32(p))});
    case FieldType::Time: {
      const std::uint32_t ms = get32(p);
      // Time counts tenths of a millisecond, so 3600000 ms becomes 36000000. The limit of one day
      // also keeps the product within 32 bits.
      if (ms >= 86400000u) badValue(field, "time of day out of range (" + std::to_string(ms) + " ms)");
      return Value(Time{static_cast<std::int32_t>(ms) * 10});
    }
    case FieldType::DateTime: {
      double v;
      const std::uint64_t bits = get64(p);
      std::memcpy(&v, &bits, 8);
      // Whole milliseconds first, then days and the rest with integers.
      constexpr double kLimit = 86400000.0 * 2147483647.0;
      // Must precede the conversion to an integer, which is undefined for NaN and for values out
      // of range. The limit also keeps the day number within 32 bits.
      if (!std::isfinite(v) || v < 0 || v >= kLimit) badValue(field, "date-time out of range");
      // Rounding before the split carries into the day: 86399999.6 becomes day 1 at 0:00, not day
      // 0 with a time of 24 hours.
      const auto ms = static_cast<std::int64_t>(std::round(v));
      const std::int64_t days = ms / 86400000;
      return Value(
          DateTime{Date{static_cast<std::int32_t>(days)}, Time{static_cast<std::int32_t>(ms - days * 86400000) * 10}});
    }
    case FieldType::SqlTimestamp:
    case FieldType::SqlTimestampOffset: {
      // Both forms share these first 16 bytes; the remaining 4 of the 20-byte form are not read,
      // so date and time come out as stored. Only the year is signed.
      const int year = static_cast<std::int16_t>(get16(p));
      const int month = get16(p + 2), day = get16(p + 4), hour = get16(p + 6), minute = get16(p + 8),
                second = get16(p + 10);
      const std::uint32_t ms = get32(p + 12);
      if (!validYmd(year, month, day) || hour > 23 || minute > 59 || second > 59 || ms > 999)
        badValue(field, "invalid SQL timestamp");
      return Value(
          DateTime{Date::fromYmd(year, month, day), Time::fromHms(hour, minute, second, static_cast<int>(ms))});
    }
    case FieldType::String: {
      if (s.prefixed) {
        // An empty string is stored as a single NUL.
        if (!payload.empty() && payload.back() == '\0') payload.remove_suffix(1);
      } else {
        // A fixed slot is cut at its first NUL; without one, find gives npos and the whole slot is
        // kept.
        payload = payload.substr(0, payload.find('\0'));
      }
      return Value::text(std::string(payload));
    }
    case FieldType::WideString:
    case FieldType::WideMemo: {
      if (payload.size() % 2 != 0) badValue(field, "wide string of odd byte length");
      // Zeros are trimmed from fixed slots only, and in whole two-byte units: the letter A is
      // stored as 41 00, and its zero byte must stay.
      if (!s.prefixed)
        while (payload.size() >= 2 && payload[payload.size() - 1] == 0 && payload[payload.size() - 2] == 0)
          payload.remove_suffix(2);
      return Value::text(utf16leToCp936(payload));
    }
    case FieldType::Memo:
      return Value::text(std::string(payload));
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
      return Value::bytes(std::string(payload));
  }
  // Not reached for the types readField assigns, as each has a case above that returns or throws.
  badValue(field, "unknown type");
}

}  // namespace

// Takes over the bytes without copying when the caller moves them in. Parsing happens here, so a
// damaged or unsupported packet throws TableFileError and no packet is returned.
std::unique_ptr<Packet> readBinaryPacket(std::string bytes) { return std::make_unique<BinaryPacket>(std::move(bytes)); }

}  // namespace halvoris::tablefile::detail
