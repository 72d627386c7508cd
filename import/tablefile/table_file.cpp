/*
 * Turns a data packet into a forward cursor over its current rows. The leading bytes pick the
 * binary or XML reader, and the constructor then runs index(), which checks the change log, links
 * replaced versions through prev_ and settles the row order. first(), next() and eof() move pos_
 * over that order, and streamRow() maps it to a stored row. Field reads check the field number and
 * cursor, follow prev_ back to the version that holds the value, and decode it there; text() and
 * integer() build on value().
 */
#include "import/tablefile/table_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/formats.h"
#include "common/native_path.h"
#include "common/text.h"
#include "common/value_text.h"
#include "import/tablefile/packet.h"

namespace halvoris::tablefile {

namespace detail {

std::string fieldLabel(const Field& field) { return "field \"" + cp936ToUtf8(field.name) + "\""; }

// The month is checked before it indexes kDays. February gains a day in leap years: 2000 has 29
// (divisible by 400), 1900 has 28.
bool validYmd(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace detail

namespace {

using detail::fieldLabel;
using detail::SlotState;

// Status bits of a stored row.
constexpr std::uint8_t kOriginal = 0x01;
constexpr std::uint8_t kDeleted = 0x02;
constexpr std::uint8_t kModified = 0x08;
constexpr std::uint8_t kUnused = 0x20;
// Compared whole with the action word of a change log entry, unlike the status bits above, which
// are masked.
constexpr std::uint32_t kActionModify = 8;

// kModified is left out of the mask on purpose: a row with status 0x08 is the new version of an
// edited row and still counts.
bool isCurrent(std::uint8_t status) { return (status & (kOriginal | kDeleted | kUnused)) == 0; }

bool isNumeric(FieldType t) {
  switch (t) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::UInt8:
    case FieldType::UInt16:
    case FieldType::UInt32:
    case FieldType::UInt64:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Extended:
    case FieldType::Bcd:
    case FieldType::FmtBcd:
      return true;
    default:
      return false;
  }
}

std::string floatText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[40];
  // Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives "0.3".
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s = buf;
  // "1.5E-05" -> "1.5E-5", "1E+20" -> "1E20", as Delphi writes exponents.
  const auto e = s.find('E');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  const bool neg = s[e + 1] == '-';
  std::string digits = s.substr(e + 2);
  // Strips leading zeros but keeps the last digit, so "05" becomes "5" and "20" stays. When
  // find_first_not_of returns npos, the min still leaves one digit.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return mant + "E" + (neg ? "-" : "") + digits;
}

// Nearest integer, ties to even, without relying on the floating-point rounding mode.
bool roundHalfEven(double v, std::int64_t& out) {
  if (!std::isfinite(v)) return false;
  double r = std::floor(v);
  const double diff = v - r;
  // floor leaves diff in [0, 1) for negatives too, so one test serves both signs: 2.5 stays 2, 3.5
  // goes to 4, and -2.5 (floor -3, odd) goes to -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  // Must precede the cast, which is undefined outside the int64 range. The upper bound is
  // exclusive because 2^63 itself does not fit, while -2^63 does.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return false;
  out = static_cast<std::int64_t>(r);
  return true;
}

// Binary or XML by the first bytes.
enum class Form { Binary, Xml };
Form detectForm(std::string_view b) {
  using namespace std::string_view_literals;
  if (b.empty()) throw TableFileError("the file is empty (zero bytes)");
  if (b.substr(0, 4) == "\x96\x19\xE0\xBD"sv) return Form::Binary;
  // The sv suffix keeps the two zero bytes in the literal; as a plain C string it would end after
  // two bytes and never equal the four-byte prefix.
  if (b.substr(0, 4) == "\xCD\xAB\0\0"sv)
    throw TableFileError("data packets of the old format (magic 0x0000ABCD) are not supported");
  // Only this local view skips the byte order mark; the XML reader still receives the bytes with
  // it.
  if (b.substr(0, 3) == "\xEF\xBB\xBF"sv) b.remove_prefix(3);
  const auto i = b.find_first_not_of(" \t\r\n");
  if (i != std::string_view::npos && b[i] == '<') return Form::Xml;
  throw TableFileError("not a data packet");
}

}  // namespace

std::string_view fieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::Int8:
      return "Int8";
    case FieldType::Int16:
      return "Int16";
    case FieldType::Int32:
      return "Int32";
    case FieldType::Int64:
      return "Int64";
    case FieldType::UInt8:
      return "UInt8";
    case FieldType::UInt16:
      return "UInt16";
    case FieldType::UInt32:
      return "UInt32";
    case FieldType::UInt64:
      return "UInt64";
    case FieldType::Bool:
      return "Bool";
    case FieldType::Single:
      return "Single";
    case FieldType::Double:
      return "Double";
    case FieldType::Extended:
      return "Extended";
    case FieldType::Bcd:
      return "Bcd";
    case FieldType::FmtBcd:
      return "FmtBcd";
    case FieldType::Date:
      return "Date";
    case FieldType::Time:
      return "Time";
    case FieldType::DateTime:
      return "DateTime";
    case FieldType::SqlTimestamp:
      return "SqlTimestamp";
    case FieldType::SqlTimestampOffset:
      return "SqlTimestampOffset";
    case FieldType::String:
      return "String";
    case FieldType::WideString:
      return "WideString";
    case FieldType::Bytes:
      return "Bytes";
    case FieldType::VarBytes:
      return "VarBytes";
    case FieldType::Blob:
      return "Blob";
    case FieldType::Memo:
      return "Memo";
    case FieldType::WideMemo:
      return "WideMemo";
  }
  // Reached only for a value outside the listed enumerators; with no default in the switch,
  // compilers can warn about a type that was left out.
  return "Unknown";
}

TableFile::TableFile(std::unique_ptr<detail::Packet> packet) : packet_(std::move(packet)) { index(); }
// The moves and the destructor are defined here because packet.h makes Packet a complete type,
// which deleting it through unique_ptr requires.
TableFile::TableFile(TableFile&&) noexcept = default;
TableFile& TableFile::operator=(TableFile&&) noexcept = default;
TableFile::~TableFile() = default;

TableFile TableFile::fromBuffer(std::string bytes) {
  // The form has to be settled before bytes is moved into a reader.
  const Form form = detectForm(bytes);
  return TableFile(form == Form::Binary ? detail::readBinaryPacket(std::move(bytes))
                                        : detail::readXmlPacket(std::move(bytes)));
}

TableFile TableFile::load(const std::string& path) {
  const auto fail = [&](const std::string& why) {
    return TableFileError("cannot load table file " + utf8FromNative(path) + ": " + why);
  };
  std::error_code ec;
  const std::filesystem::path file = pathFromNative(path);
  // The error_code overload puts a failure into the returned status instead of throwing
  // filesystem_error.
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) throw fail("no such file");
  if (std::filesystem::is_directory(status)) throw fail("it is a folder");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw fail("cannot open it");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg gives -1 on failure, which would turn into a huge size in the cast below.
  if (size < 0) throw fail("cannot read it");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // A short read means the file shrank, and a byte left after it means it grew since the size was
  // taken. An empty file passes here and is refused by detectForm.
  if (!in.read(bytes.data(), size) || in.peek() != std::char_traits<char>::eof()) throw fail("cannot read it");
  try {
    return fromBuffer(std::move(bytes));
  } catch (const TableFileError& e) {
    // Rethrown so that errors in the content also name the path.
    throw fail(e.what());
  }
}

void TableFile::index() {
  const detail::Packet& p = *packet_;
  const std::size_t n = p.rowCount();
  // Row and record numbers are kept in 32 bits, and r + 1 below must not wrap.
  if (n > 0xFFFFFFFFu) throw TableFileError("too many rows");
  // Kept parallel to the packet's fields, so a position found here is the field number.
  for (const Field& f : p.fields) upperNames_.push_back(asciiUpper(f.name));

  // Chains of versions from the change log: prev_ links a version to the one it replaced.
  std::vector<std::uint32_t> next;
  for (const auto& [rec, prevRec, action] : p.changeLog) {
    if (action != kActionModify) continue;  // inserts and deletes show in the status bytes
    // The bounds check comes first because both records index the arrays below. Records count from
    // 1, which frees 0 to mean "no link".
    if (rec < 1 || rec > n || prevRec < 1 || prevRec > n || rec == prevRec)
      throw TableFileError("inconsistent change log: record " + std::to_string(rec) + " replaces record " +
                           std::to_string(prevRec) + " of " + std::to_string(n));
    // The arrays are filled only once a modification turns up; an empty prev_ later means that no
    // row has an earlier version.
    if (prev_.empty()) {
      prev_.assign(n, 0);
      next.assign(n, 0);
    }
    // Allowing one predecessor and one successor per record keeps each history a single line
    // without branches.
    if (prev_[rec - 1] != 0 || next[prevRec - 1] != 0)
      throw TableFileError("inconsistent change log: record " + std::to_string(prevRec) + " or " + std::to_string(rec) +
                           " takes part in two modifications");
    // If the replaced version were still current, the same row would appear twice.
    if (isCurrent(p.status(prevRec - 1)))
      throw TableFileError("inconsistent change log: record " + std::to_string(prevRec) +
                           " was modified but is not marked as replaced");
    // With record 5 replacing record 2, prev_[4] is 2 and next[1] is 5.
    prev_[rec - 1] = prevRec;
    next[prevRec - 1] = rec;
  }

  std::vector<std::uint32_t> root;
  if (!prev_.empty()) {
    // Each version has at most one predecessor and one successor: walk every chain from its
    // first version; whatever is left is a cycle.
    root.assign(n, 0);
    for (std::uint32_t r = 0; r < n; ++r) {
      if (prev_[r] != 0) continue;
      // root holds the record number of the first version: for 2 -> 5 -> 7, root[1], root[4] and
      // root[6] all become 2. Members of a cycle all have a predecessor, so no walk starts there
      // and their root stays 0.
      for (std::uint32_t k = r + 1; k != 0; k = next[k - 1]) root[k - 1] = r + 1;
    }
    if (std::find(root.begin(), root.end(), 0u) != root.end())
      throw TableFileError("inconsistent change log: the modifications form a cycle");
  }

  bool inPlace = true;
  for (std::uint32_t r = 0; r < n; ++r) {
    if (!isCurrent(p.status(r))) {
      inPlace = false;
      continue;
    }
    if (!root.empty() && root[r] != r + 1) inPlace = false;
    ++count_;
  }
  // When each stored row is current and in its own place, the cursor position is the stored row
  // and current_ stays empty.
  identity_ = inPlace;
  if (!identity_) {
    current_.reserve(count_);
    for (std::uint32_t r = 0; r < n; ++r)
      if (isCurrent(p.status(r))) current_.push_back(r);
    if (!root.empty())
      std::stable_sort(current_.begin(), current_.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return root[a] < root[b]; });
  }
}

const std::vector<Field>& TableFile::fields() const { return packet_->fields; }

// Both sides are folded by asciiUpper before comparing; if names repeat, the first field wins.
std::optional<int> TableFile::findField(std::string_view name) const {
  const std::string wanted = asciiUpper(name);
  for (std::size_t i = 0; i < upperNames_.size(); ++i)
    if (upperNames_[i] == wanted) return static_cast<int>(i);
  return std::nullopt;
}

int TableFile::fieldIndex(std::string_view name) const {
  if (auto i = findField(name)) return *i;
  throw TableFileError("the table file has no field \"" + cp936ToUtf8(name) + "\"");
}

std::size_t TableFile::rowCount() const { return count_; }
std::size_t TableFile::storedRowCount() const { return packet_->rowCount(); }

void TableFile::first() { pos_ = 0; }
bool TableFile::eof() const { return pos_ >= count_; }
void TableFile::next() {
  // Stops at count_, so calling it at the end changes nothing.
  if (pos_ < count_) ++pos_;
}

// Valid only while eof() is false, since current_ is indexed unchecked; checkField must run first.
std::size_t TableFile::streamRow() const { return identity_ ? pos_ : current_[pos_]; }

void TableFile::checkField(int field) const {
  if (field < 0 || static_cast<std::size_t>(field) >= packet_->fields.size())
    throw TableFileError("field number " + std::to_string(field) + " is out of range");
  // On a table without current rows this throws at once, as eof() is true from the start.
  if (eof()) throw TableFileError("no current row: the cursor is past the last row");
}

const Field& TableFile::fieldAt(int field) const { return packet_->fields[static_cast<std::size_t>(field)]; }

namespace {

// The stored row that holds the field's value for this current row: a NOTCHANGED slot of a
// modified version stands for the value of the version before it. Returns Null when the chain
// ends without a value (the field was never assigned).
std::pair<std::size_t, SlotState> resolve(const detail::Packet& p, const std::vector<std::uint32_t>& prev,
                                          std::size_t row, int field) {
  SlotState s = p.state(row, field);
  if (s != SlotState::NotChanged) return {row, s};
  if (!prev.empty() && (p.status(row) & kModified)) {
    while (s == SlotState::NotChanged && prev[row] != 0) {
      // Stored links count from 1, rows from 0. The walk stops at the first Present or Null slot,
      // and it ends because index() refused cycles.
      row = prev[row] - 1;
      s = p.state(row, field);
    }
  }
  return {row, s == SlotState::NotChanged ? SlotState::Null : s};
}

}  // namespace

bool TableFile::isNull(int field) const {
  checkField(field);
  // Judged from slot states alone; the stored value is not decoded.
  return resolve(*packet_, prev_, streamRow(), field).second != SlotState::Present;
}

Value TableFile::value(int field) const {
  checkField(field);
  const auto [row, state] = resolve(*packet_, prev_, streamRow(), field);
  if (state != SlotState::Present) return Value();
  // The row is the one resolve found, possibly an older version than the cursor's, because the
  // current slot may hold no value of its own.
  return packet_->decode(row, field);
}

std::string TableFile::text(int field) const {
  static const ValueSpelling spelling{"True", "False", floatText, formatDate, formatTime, formatDateTime};
  return valueText(value(field), spelling);
}

std::int64_t TableFile::integer(int field) const {
  const Value v = value(field);
  // value() has already checked the field number, which fieldAt does not do.
  const Field& f = fieldAt(field);
  const auto fail = [&](const std::string& why) { return TableFileError(fieldLabel(f) + ": " + why); };
  if (isNumeric(f.type)) {
    std::int64_t out = 0;
    switch (v.type()) {
      case Value::Type::Null:
        // NULL reads as 0 in a numeric field, but throws in a text field below.
        return 0;
      case Value::Type::Int:
        return v.asInt();
      case Value::Type::Double:
        if (!roundHalfEven(v.asDouble(), out)) throw fail(floatText(v.asDouble()) + " is out of the integer range");
        return out;
      case Value::Type::Decimal:
        if (!v.asDecimal().toInt64HalfEven(out)) throw fail(v.asDecimal().text + " is out of the integer range");
        return out;
      default:
        break;
    }
  } else if (f.type == FieldType::String || f.type == FieldType::WideString) {
    if (v.isNull()) throw fail("NULL is not an integer");
    const std::string& s = v.asBytes();
    const std::size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    std::int64_t out = 0;
    // At least one digit must follow the optional sign, and nothing else may: "", "-" and "12 "
    // all fail.
    if (i < s.size() && s.find_first_not_of("0123456789", i) == std::string::npos) {
      const char* b = s.data() + (s[0] == '+' ? 1 : 0);  // from_chars takes no '+'
      const auto r = std::from_chars(b, s.data() + s.size(), out);
      // Digits beyond the int64 range, such as 9223372036854775808, set r.ec and fall through to
      // the error.
      if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return out;
    }
    throw fail("\"" + cp936ToUtf8(s) + "\" is not a decimal integer");
  }
  throw fail("a " + std::string(fieldTypeName(f.type)) + " value cannot be read as an integer");
}

}  // namespace halvoris::tablefile
