// The XML data packet: <DATAPACKET><METADATA><FIELDS><FIELD .../>...</FIELDS><PARAMS .../></METADATA>
// <ROWDATA><ROW field="value" .../>...</ROWDATA></DATAPACKET>. Values are the text of ROW
// attributes (or of child elements) and are parsed when asked for.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <unordered_map>

#include "common/text.h"
#include "import/tablefile/base64.h"
#include "import/tablefile/packet.h"

namespace halvoris::tablefile::detail {

namespace {

// Without a declaration the bytes are in the writer's ANSI code page and are kept; a packet
// declared as UTF-8 (or marked with a BOM) is turned into code page 936.
bool declaresUtf8(std::string_view bytes) {
  // A byte order mark settles it, whatever a declaration says.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
  const auto start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || bytes.substr(start, 5) != "<?xml") return false;
  // The search ends with the declaration, so the word "encoding" in the data has no influence.
  const auto end = bytes.find("?>", start);
  if (end == std::string_view::npos) return false;
  const std::string decl = asciiUpper(bytes.substr(start, end - start));
  const auto enc = decl.find("ENCODING");
  if (enc == std::string::npos) return false;
  const auto q = decl.find_first_of("\"'", enc);
  if (q == std::string::npos) return false;
  // Five characters are enough to compare: "UTF-8" and "UTF8" match, while "UTF-16" is cut to
  // "UTF-1" and does not.
  const auto v = std::string_view(decl).substr(q + 1, 5);
  return v == "UTF-8" || v.substr(0, 4) == "UTF8";
}

// The size is the byte width for types that have a fixed one; 0 means that parse() takes it from
// the WIDTH attribute.
struct XmlType {
  const char* name;
  FieldType type;
  int size;
};

// Names are compared exactly, case included. "bin.hex" starts as VarBytes, and parse() turns it
// into a BLOB or memo type when the field has a subtype.
constexpr XmlType kTypes[] = {
    {"i1", FieldType::Int8, 1},
    {"i2", FieldType::Int16, 2},
    {"i4", FieldType::Int32, 4},
    {"i8", FieldType::Int64, 8},
    {"ui1", FieldType::UInt8, 1},
    {"ui2", FieldType::UInt16, 2},
    {"ui4", FieldType::UInt32, 4},
    {"ui8", FieldType::UInt64, 8},
    {"r4", FieldType::Single, 4},
    {"r8", FieldType::Double, 8},
    {"r10", FieldType::Extended, 10},
    {"boolean", FieldType::Bool, 2},
    {"fixed", FieldType::Bcd, 0},
    {"fixedFMT", FieldType::FmtBcd, 0},
    {"date", FieldType::Date, 4},
    {"time", FieldType::Time, 4},
    {"dateTime", FieldType::DateTime, 8},
    {"SQLdateTime", FieldType::SqlTimestamp, 16},
    {"SQLdateTimeOffset", FieldType::SqlTimestampOffset, 20},
    {"string", FieldType::String, 0},
    {"string.uni", FieldType::WideString, 0},
    {"bin.hex", FieldType::VarBytes, 0},
};

// Reads exactly `n` decimal digits.
bool digitsAt(std::string_view s, std::size_t at, std::size_t n, int& out) {
  // Tests the range itself, so callers can pass a position without checking the length first.
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Takes eight digits and nothing else: "20240229" is read, "20230229" fails in validYmd. The order
// of the tests matters, as validYmd needs all three numbers set.
bool parseXmlDate(std::string_view s, Date& out) {
  int y, m, d;
  if (s.size() != 8 || !digitsAt(s, 0, 4, y) || !digitsAt(s, 4, 2, m) || !digitsAt(s, 6, 2, d) || !validYmd(y, m, d))
    return false;
  out = Date::fromYmd(y, m, d);
  return true;
}

// "HH:MM:SSmmm": after the second colon, seconds times 1000 plus milliseconds.
bool parseXmlTime(std::string_view s, Time& out) {
  // The last five digits are read as one number: "12:34:56789" gives 56789, split into 56 seconds
  // and 789 milliseconds. The limit of 59999 bounds both parts at once.
  int h, m, msec;
  if (s.size() != 11 || !digitsAt(s, 0, 2, h) || s[2] != ':' || !digitsAt(s, 3, 2, m) || s[5] != ':' ||
      !digitsAt(s, 6, 5, msec) || h > 23 || m > 59 || msec > 59999)
    return false;
  out = Time::fromHms(h, m, msec / 1000, msec % 1000);
  return true;
}

bool parseXmlDateTime(std::string_view s, DateTime& out) {
  // For input under eight characters substr returns what there is, and parseXmlDate then refuses
  // it by its length.
  if (!parseXmlDate(s.substr(0, 8), out.date)) return false;
  // A date alone is accepted and gets the default time. Otherwise the length must be 8 + 1 + 11 =
  // 20, as in "20240229T12:34:56789".
  if (s.size() == 8) {
    out.time = Time{};
    return true;
  }
  return s.size() == 20 && s[8] == 'T' && parseXmlTime(s.substr(9), out.time);
}

// Keeps the parsed document and, for the values present, pointers into it; decoding waits until a
// value is asked for. The values of row r are cells_[rowStart_[r]] up to but not including
// cells_[rowStart_[r + 1]], sorted by field with one entry per field. fields, keys_ and the field
// numbers in cells_ share one index.
class XmlPacket final : public Packet {
 public:
  // Parsing in the constructor means that a bad packet throws before an object exists. It also
  // runs after the bytes have reached bytes_, where the document's pointers must lead.
  explicit XmlPacket(std::string bytes) : bytes_(std::move(bytes)) { parse(); }

  std::size_t rowCount() const override { return status_.size(); }
  std::uint8_t status(std::size_t row) const override { return status_[row]; }

  SlotState state(std::size_t row, int field) const override {
    // An empty attribute is still Present, because its pointer leads to an empty string and is not
    // null.
    if (cell(row, field) != nullptr) return SlotState::Present;
    // An absent value means "no value": NULL, or "as before" in a modified version.
    return SlotState::NotChanged;
  }

  Value decode(std::size_t row, int field) const override;

 private:
  // A binary search within the row, which depends on the order parse() gives cells_. Rows with 3
  // and 2 values make rowStart_ {0, 3, 5}, so the entry after the last row exists as well. Returns
  // null when the row has no value for the field.
  const char* cell(std::size_t row, int field) const {
    const auto b = cells_.begin() + static_cast<std::ptrdiff_t>(rowStart_[row]);
    const auto e = cells_.begin() + static_cast<std::ptrdiff_t>(rowStart_[row + 1]);
    const auto it = std::lower_bound(b, e, static_cast<std::uint32_t>(field),
                                     [](const Cell& c, std::uint32_t f) { return c.field < f; });
    return it != e && it->field == static_cast<std::uint32_t>(field) ? it->value : nullptr;
  }
  void parse();
  std::string cp936(std::string_view s) const { return utf8_ ? utf8ToCp936(s) : std::string(s); }
  // Counts rows from 1 in stored order, which differs from the cursor's position when a change log
  // hides rows. At most 40 bytes of the value go into the message. Being noreturn, it lets
  // decode() end its failing branches without a return.
  [[noreturn]] void badValue(std::size_t row, int field, std::string_view text) const {
    throw TableFileError("row " + std::to_string(row + 1) + ", " + fieldLabel(fields[static_cast<std::size_t>(field)]) +
                         ": cannot read \"" + cp936ToUtf8(text.substr(0, 40)) + "\" as " +
                         std::string(fieldTypeName(fields[static_cast<std::size_t>(field)].type)));
  }

  // Parsed in place: the names and values of doc_ are pointers into this buffer, which must not be
  // changed, moved or released while the packet is in use.
  std::string bytes_;
  pugi::xml_document doc_;
  bool utf8_ = false;
  // Kept as the bytes stand in the file, unlike Field::name, because they are matched against the
  // names found in the rows.
  std::vector<std::string> keys_;  // attribute or element name of each field's values
  struct Cell {
    std::uint32_t field;
    const char* value;
  };
  std::vector<Cell> cells_;                  // the values present, row by row, by field
  std::vector<std::size_t> rowStart_ = {0};  // where each row's values begin in cells_
  // One entry per ROW element; its size is the row count.
  std::vector<std::uint8_t> status_;
};

// Works in the order fields, parameters, rows, since the rows can be matched only once the keys
// are known. A TableFileError from here reaches the caller through the constructor.
void XmlPacket::parse() {
  // Must come before the in-place parse, which rewrites the buffer. The parser is told UTF-8 in
  // either case, so that it neither guesses an encoding nor converts ANSI bytes; cp936() does the
  // conversion later, value by value.
  utf8_ = declaresUtf8(bytes_);
  // No end-of-line or whitespace normalisation: values keep their bytes as escaped.
  const pugi::xml_parse_result ok = doc_.load_buffer_inplace(
      bytes_.data(), bytes_.size(), pugi::parse_minimal | pugi::parse_escapes, pugi::encoding_utf8);
  if (!ok)
    throw TableFileError(std::string("not a readable XML data packet: ") + ok.description() + " at offset " +
                         std::to_string(ok.offset));
  const pugi::xml_node root = doc_.document_element();
  if (std::strcmp(root.name(), "DATAPACKET") != 0) throw TableFileError("not a data packet (no DATAPACKET element)");
  // In pugixml a child of a missing node is again an empty node, so these lookups can be chained
  // and tested together below.
  const pugi::xml_node meta = root.child("METADATA");
  const pugi::xml_node fieldList = meta.child("FIELDS");
  const pugi::xml_node rowData = root.child("ROWDATA");
  if (!meta || !fieldList || !rowData) throw TableFileError("inconsistent packet: METADATA, FIELDS or ROWDATA missing");

  for (const pugi::xml_node f : fieldList.children()) {
    if (f.type() != pugi::node_element) continue;
    const std::size_t index = fields.size() + 1;
    if (std::strcmp(f.name(), "FIELD") != 0)
      throw TableFileError("inconsistent packet: unexpected element " + std::string(f.name()) + " among the fields");
    // A missing attribute reads as an empty string. attrname goes first, as values are usually ROW
    // attributes, and tagname covers fields stored as child elements.
    std::string key = f.attribute("attrname").value();
    if (key.empty()) key = f.attribute("tagname").value();
    if (key.empty()) throw TableFileError("inconsistent packet: field " + std::to_string(index) + " has no name");
    Field field;
    const char* fieldName = f.attribute("fieldname").value();
    // The converted name is for display and lookup; key stays unconverted, or a non-ASCII name in
    // a UTF-8 packet would no longer match its values.
    field.name = cp936(*fieldName ? fieldName : key);
    field.subtype = f.attribute("SUBTYPE").value();
    const std::string label = fieldLabel(field);
    const std::string_view type = f.attribute("fieldtype").value();
    // Types with rows or values nested inside them are refused by name, which gives a clearer
    // message than the unknown-type error below.
    if (type == "nested") throw TableFileError(label + " is a nested table, which is not supported");
    if (type == "struct") throw TableFileError(label + " is an ADT (structured) field, which is not supported");
    if (type == "IntArray" || type == "UIntArray")
      throw TableFileError(label + " is an array field, which is not supported");
    const XmlType* known = nullptr;
    for (const XmlType& t : kTypes)
      if (type == t.name) known = &t;
    if (!known) throw TableFileError(label + " has the unknown type \"" + std::string(type) + "\"");
    field.type = known->type;
    field.size = known->size;
    // A missing or unreadable WIDTH counts as 0.
    const int width = f.attribute("WIDTH").as_int(0);
    switch (field.type) {
      case FieldType::String:
      case FieldType::Bcd:
      case FieldType::FmtBcd:
        field.size = width;
        break;
      case FieldType::WideString:
        // A WIDTH of 40 means 20 characters.
        field.size = width / 2;  // wide widths count bytes
        break;
      case FieldType::VarBytes:
        field.size = width;
        // Without a subtype the field stays VarBytes. "Graphics", for one, ends up as Blob, since
        // a subtype not listed here is taken as binary.
        if (!field.subtype.empty())
          field.type = field.subtype == "WideText" ? FieldType::WideMemo
                       : field.subtype == "Text" || field.subtype == "Formatted" || field.subtype == "HMemo"
                           ? FieldType::Memo
                           : FieldType::Blob;
        break;
      default:
        break;
    }
    if (field.type == FieldType::Bcd || field.type == FieldType::FmtBcd)
      field.scale = f.attribute("DECIMALS").as_int(0);
    const auto flag = [&](const char* name, std::uint16_t bit) {
      // Compares without regard to case; a missing flag reads as empty and leaves the bit unset.
      if (equalsIgnoringAsciiCase(f.attribute(name).value(), "true")) field.attributes |= bit;
    };
    flag("hidden", Field::kHidden);
    flag("readonly", Field::kReadOnly);
    flag("required", Field::kRequired);
    flag("linkfield", Field::kLink);
    // Both lists grow together, so index f means the same field in fields and keys_.
    fields.push_back(std::move(field));
    keys_.push_back(std::move(key));
  }

  const pugi::xml_node params = meta.child("PARAMS");
  const char* delta = params.attribute("DATASET_DELTA").value();
  // A delta holds changes without the table they apply to, so it is refused before its rows are
  // read.
  if (*delta == 'T' || *delta == 't' || *delta == '1')
    throw TableFileError("the packet is a delta (a list of changes), not a table");
  if (const pugi::xml_attribute log = params.attribute("CHANGE_LOG")) {
    // Numbers separated by spaces, three to an entry: "1 0 4 2 1 8" becomes {1, 0, 4} and {2, 1,
    // 8}. An empty log gives no entries.
    std::vector<std::uint32_t> numbers;
    std::string_view s = log.value();
    while (true) {
      const auto b = s.find_first_not_of(' ');
      if (b == std::string_view::npos) break;
      s.remove_prefix(b);
      std::uint32_t v = 0;
      const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
      // A number must end at a space or at the end of the text, so "4x" is malformed; a value
      // beyond 32 bits fails through the error code.
      if (r.ec != std::errc() || (r.ptr != s.data() + s.size() && *r.ptr != ' '))
        throw TableFileError("inconsistent packet: malformed change log");
      numbers.push_back(v);
      s.remove_prefix(static_cast<std::size_t>(r.ptr - s.data()));
    }
    if (numbers.size() % 3 != 0) throw TableFileError("inconsistent packet: malformed change log");
    for (std::size_t i = 0; i < numbers.size(); i += 3)
      changeLog.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
  }

  // The views point into the strings of keys_, which must not grow from here on. A failed emplace
  // means two fields share a key, and their values could not be told apart.
  std::unordered_map<std::string_view, std::uint32_t> byKey;
  for (std::size_t f = 0; f < keys_.size(); ++f)
    if (!byKey.emplace(keys_[f], static_cast<std::uint32_t>(f)).second)
      throw TableFileError("inconsistent packet: two fields are stored as \"" + cp936ToUtf8(keys_[f]) + "\"");
  std::vector<Cell> row;
  for (const pugi::xml_node node : rowData.children()) {
    if (node.type() != pugi::node_element) continue;
    if (std::strcmp(node.name(), "ROW") != 0)
      throw TableFileError("inconsistent packet: unexpected element " + std::string(node.name()) + " among the rows");
    // A row without RowState has status 0. The value has to fit the status byte, and from_chars
    // accepts no minus sign for an unsigned number, so -1 is refused too.
    unsigned state = 0;
    if (const pugi::xml_attribute a = node.attribute("RowState")) {
      const std::string_view s = a.value();
      const auto r = std::from_chars(s.data(), s.data() + s.size(), state);
      if (r.ec != std::errc() || r.ptr != s.data() + s.size() || state > 255)
        throw TableFileError("inconsistent packet: row " + std::to_string(status_.size() + 1) + " has RowState \"" +
                             std::string(s) + "\"");
    }
    status_.push_back(static_cast<std::uint8_t>(state));
    // Only the values present are kept, so that memory follows the size of the file whatever
    // the number of fields. A value may sit in a child element; an attribute wins.
    row.clear();
    // Elements and attributes that match no field, RowState among them in the usual case, are
    // passed over without an error.
    for (const pugi::xml_node c : node.children())
      if (c.type() == pugi::node_element)
        if (const auto it = byKey.find(c.name()); it != byKey.end()) row.push_back({it->second, c.child_value()});
    for (const pugi::xml_attribute a : node.attributes())
      if (const auto it = byKey.find(a.name()); it != byKey.end()) row.push_back({it->second, a.value()});
    // attributes after children: a stable sort keeps, per field, the attribute last
    std::stable_sort(row.begin(), row.end(), [](const Cell& a, const Cell& b) { return a.field < b.field; });
    // Moves to the last entry of a run with the same field. With "a" from a child element and "b"
    // from an attribute, the sorted run is a, b, and b is kept.
    for (std::size_t i = 0; i < row.size(); ++i) {
      std::size_t last = i;
      while (last + 1 < row.size() && row[last + 1].field == row[i].field) ++last;
      cells_.push_back(row[last]);
      i = last;
    }
    // Pushed for a row without values too: it repeats the previous number and makes an empty
    // range.
    rowStart_.push_back(cells_.size());
  }
}

// To be called when state() says Present: for an absent value cell() returns null, from which no
// string_view can be made.
Value XmlPacket::decode(std::size_t row, int field) const {
  const std::string_view s = cell(row, field);
  const FieldType type = fields[static_cast<std::size_t>(field)].type;
  // The whole text must be one number within the bounds. from_chars takes no leading space or plus
  // sign, so " 5", "+5" and "5x" all end in badValue.
  const auto integer = [&](std::int64_t lo, std::int64_t hi) {
    std::int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) badValue(row, field, s);
    return Value(v);
  };
  switch (type) {
    case FieldType::Int8:
      return integer(-128, 127);
    case FieldType::Int16:
      return integer(-32768, 32767);
    case FieldType::Int32:
      return integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case FieldType::Int64:
      return integer(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    case FieldType::UInt8:
      return integer(0, 255);
    case FieldType::UInt16:
      return integer(0, 65535);
    case FieldType::UInt32:
      return integer(0, std::numeric_limits<std::uint32_t>::max());
    case FieldType::UInt64: {
      std::uint64_t v = 0;
      const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) badValue(row, field, s);
      // Up to 9223372036854775807 the value is a plain integer; one more no longer fits and is
      // handed out as a Decimal.
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Value(static_cast<std::int64_t>(v));
      return Value(Decimal{std::to_string(v)});
    }
    case FieldType::Bool:
      // The first letter decides, in either case. An empty text passes both tests and is reported
      // as unreadable.
      if (!s.empty() && (s[0] == 'T' || s[0] == 't')) return Value(true);
      if (!s.empty() && (s[0] == 'F' || s[0] == 'f')) return Value(false);
      badValue(row, field, s);
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Extended: {
      // from_chars ignores the locale, so the decimal separator is a point on any system;
      // exponents such as 1.5E3 are read.
      double v = 0;
      const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) badValue(row, field, s);
      return Value(v);
    }
    case FieldType::Bcd:
    case FieldType::FmtBcd: {
      Decimal d;
      if (!Decimal::parse(s, d)) badValue(row, field, s);
      return Value(std::move(d));
    }
    case FieldType::Date: {
      Date d;
      if (!parseXmlDate(s, d)) badValue(row, field, s);
      return Value(d);
    }
    case FieldType::Time: {
      Time t;
      if (!parseXmlTime(s, t)) badValue(row, field, s);
      return Value(t);
    }
    case FieldType::DateTime:
    case FieldType::SqlTimestamp: {
      DateTime dt;
      if (!parseXmlDateTime(s, dt)) badValue(row, field, s);
      return Value(dt);
    }
    case FieldType::SqlTimestampOffset: {
      // date-time, then +HH:MM or -HH:MM (dropped, like the binary offset)
      DateTime dt;
      // The offset is found from the end: it is the last six characters, and what precedes them
      // must be a date or date-time. In "20240229T12:34:56789+08:00" the length is 26 and the sign
      // sits at 20. h and m serve to check the digits and are then dropped, so the local time
      // stays unshifted. The length test goes first, or n - 6 would wrap around.
      int h, m;
      const std::size_t n = s.size();
      if (n < 6 || (s[n - 6] != '+' && s[n - 6] != '-') || !digitsAt(s, n - 5, 2, h) || s[n - 3] != ':' ||
          !digitsAt(s, n - 2, 2, m) || !parseXmlDateTime(s.substr(0, n - 6), dt))
        badValue(row, field, s);
      return Value(dt);
    }
    case FieldType::String:
    case FieldType::Memo:
      // Converts when the packet is declared as UTF-8; otherwise the stored bytes pass through.
      return Value::text(cp936(s));
    case FieldType::WideString:
    case FieldType::WideMemo:
      // wide text is written as ASCII plus character references, so it is UTF-8 here
      return Value::text(utf8ToCp936(s));
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob: {
      // The type is called "bin.hex" in the file, yet the text is read as Base64. Text that does
      // not decode is reported like other bad values.
      auto bytes = base64Decode(s);
      if (!bytes) badValue(row, field, s);
      return Value::bytes(std::move(*bytes));
    }
  }
  // Reached just for a type outside the cases above; it also ends the function without a return
  // value.
  badValue(row, field, s);
}

}  // namespace

// Built directly on the heap, so the buffer and the pointers into it stay in place while ownership
// passes on.
std::unique_ptr<Packet> readXmlPacket(std::string bytes) { return std::make_unique<XmlPacket>(std::move(bytes)); }

}  // namespace halvoris::tablefile::detail
