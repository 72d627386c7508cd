// Writer to reader: every field type with NULLs and edge values, the conversions that the
// import uses, change logs, and the packets the reader must refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "common/formats.h"
#include "common/little_endian.h"
#include "import/tablefile/table_file.h"
#include "testkit/tablefile_writer.h"
#include "tests/import/tablefile/testdata.h"

namespace halvoris::tablefile {
namespace {

using testkit::CdsField;
using testkit::Cell;
using testkit::TableFileWriter;

// Builds a decimal value from text. A text that doesn't parse is reported as a failure, but the
// helper still returns a value.
Value dec(const char* text) {
  Decimal d;
  EXPECT_TRUE(Decimal::parse(text, d)) << text;
  return Value(d);
}
Value txt(std::string s) { return Value::text(std::move(s)); }
Value bin(std::string s) { return Value::bytes(std::move(s)); }
DateTime dt(int y, int mo, int d, int h, int mi, int s, int ms) {
  return DateTime{Date::fromYmd(y, mo, d), Time::fromHms(h, mi, s, ms)};
}

// Writes one row for each value into a table with a single field and loads the packet straight
// from memory. The result stands on its first row.
TableFile oneColumn(const CdsField& field, const std::vector<Value>& values) {
  TableFileWriter w({field});
  for (const Value& v : values) w.addRow({Cell(v)});
  return TableFile::fromBuffer(w.bytes());
}

// One field definition with the values to store in it. The NULL case isn't listed, because the
// test adds it to every type.
struct RoundTrip {
  const char* name;
  CdsField field;
  std::vector<Value> values;
};

class TypeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Each value must come back equal, in the order written, and isNull must agree with it.
TEST_P(TypeRoundTrip, ReaderGivesBackWhatTheWriterStored) {
  const RoundTrip& c = GetParam();
  std::vector<Value> values = c.values;
  values.push_back(Value());  // and a NULL
  const std::vector<Value>& expected = values;
  TableFile t = oneColumn(c.field, values);
  ASSERT_EQ(t.fields().size(), 1u);
  EXPECT_EQ(t.fields()[0].type, c.field.type);
  ASSERT_EQ(t.rowCount(), values.size());
  // The cursor advances together with the index, so expected[i] always belongs to the current row.
  for (std::size_t i = 0; i < expected.size(); ++i, t.next()) {
    EXPECT_EQ(t.value(0), expected[i]) << "row " << i + 1;
    EXPECT_EQ(t.isNull(0), expected[i].isNull()) << "row " << i + 1;
  }
}

using FT = FieldType;
// Six bytes, two for each character in code page 936.
const std::string kGbk = "\xD6\xD0\xCE\xC4\xB1\xED";  // 中文表

// The values sit at the edges of each type. A UInt64 above INT64_MAX comes back as a decimal,
// since a signed 64-bit integer can't hold it. Single values return as doubles, so 3.0e38f is
// widened before it is compared. The Bcd field has 2 places, yet 0.001 must return unrounded.
// Strings are tried at widths 254 and 2000, either side of what one length byte can count, and the
// 70000-byte blob is longer than 16 bits can count. Trailing blanks are kept.
INSTANTIATE_TEST_SUITE_P(
    EveryType, TypeRoundTrip,
    ::testing::Values(
        RoundTrip{"Int8", {"F", FT::Int8}, {Value(-128), Value(127), Value(0)}},
        RoundTrip{"Int16", {"F", FT::Int16}, {Value(-32768), Value(32767)}},
        RoundTrip{"Int32", {"F", FT::Int32}, {Value(INT32_MIN), Value(INT32_MAX)}},
        RoundTrip{"Int64", {"F", FT::Int64}, {Value(INT64_MIN), Value(INT64_MAX)}},
        RoundTrip{"UInt8", {"F", FT::UInt8}, {Value(0), Value(255)}},
        RoundTrip{"UInt16", {"F", FT::UInt16}, {Value(65535)}},
        RoundTrip{"UInt32", {"F", FT::UInt32}, {Value(std::int64_t{4294967295})}},
        RoundTrip{"UInt64", {"F", FT::UInt64}, {Value(INT64_MAX), dec("18446744073709551615")}},
        RoundTrip{"Bool", {"F", FT::Bool}, {Value(true), Value(false)}},
        RoundTrip{"Single", {"F", FT::Single}, {Value(1.5), Value(-0.25), Value(double{3.0e38f})}},
        RoundTrip{"Double", {"F", FT::Double}, {Value(0.1), Value(-1e300), Value(5e-324)}},
        RoundTrip{"Extended", {"F", FT::Extended}, {Value(1.0 / 3), Value(-2.5), Value(1e300), Value(0.0)}},
        RoundTrip{"Bcd",
                  {"F", FT::Bcd, 32, 2},
                  {dec("-123.45"), dec("0"), dec("99999999999999999999999999999999"), dec("0.001")}},
        RoundTrip{"FmtBcd", {"F", FT::FmtBcd, 18, 4}, {dec("12345678901234.5678"), dec("-0.0001")}},
        RoundTrip{"Date", {"F", FT::Date}, {Value(Date::fromYmd(1, 1, 1)), Value(Date::fromYmd(9999, 12, 31))}},
        RoundTrip{"Time", {"F", FT::Time}, {Value(Time::fromHms(0, 0, 0)), Value(Time::fromHms(23, 59, 59, 999))}},
        RoundTrip{"DateTime",
                  {"F", FT::DateTime},
                  {Value(dt(1995, 2, 2, 1, 5, 3, 0)), Value(dt(9999, 12, 31, 23, 59, 59, 999)),
                   Value(dt(1, 1, 1, 0, 0, 0, 0))}},
        RoundTrip{"SqlTimestamp", {"F", FT::SqlTimestamp}, {Value(dt(2024, 2, 29, 12, 34, 56, 789))}},
        RoundTrip{"SqlTimestampOffset", {"F", FT::SqlTimestampOffset}, {Value(dt(2000, 1, 1, 0, 0, 0, 1))}},
        RoundTrip{"String",
                  {"F", FT::String, 254},
                  {txt(""), txt("abc"), txt(kGbk), txt("ab  "), txt(std::string(254, 'x'))}},
        RoundTrip{"LongString", {"F", FT::String, 2000}, {txt(std::string(2000, 'y')), txt("")}},
        RoundTrip{"WideString", {"F", FT::WideString, 20}, {txt(""), txt("abc"), txt(kGbk)}},
        RoundTrip{"Bytes", {"F", FT::Bytes, 4}, {bin(std::string("\0\1\2\3", 4))}},
        RoundTrip{"VarBytes", {"F", FT::VarBytes, 10}, {bin(""), bin(std::string("\xFF\0", 2))}},
        RoundTrip{
            "Blob", {"F", FT::Blob}, {bin(""), bin(std::string("\0\x01\x00\x01", 4)), bin(std::string(70000, '\xAB'))}},
        RoundTrip{"Graphic", {"F", FT::Blob, 0, 0, "Graphics"}, {bin("BM..")}},
        RoundTrip{"Memo", {"F", FT::Memo}, {txt("line1\nline2"), txt(""), txt(kGbk)}},
        RoundTrip{"WideMemo", {"F", FT::WideMemo}, {txt(kGbk + "\r\n")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes a table without rows and checks that names, sizes, scales, subtypes and attributes
// survive. The 255-byte name and the separate full name cover names longer than the 31-byte one
// used here.
TEST(TableFileWriter, FieldDefinitionsRoundTrip) {
  const std::string longName(255, 'N');
  TableFileWriter w(
      {{longName, FT::String, 30, 0, "", Field::kRequired},
       {"ID", FT::Int32, 0, 0, "Autoinc", Field::kReadOnly},
       {"PRICE", FT::Bcd, 15, 2},
       {"NOTE", FT::Memo, 50},
       {"W", FT::WideString, 14},
       {"SHORT_NAME_CUT_TO_31_BYTES_XXXX", FT::Int16, 0, 0, "", 0, "SHORT_NAME_CUT_TO_31_BYTES_XXXX_FULL"},
       {kGbk, FT::Double, 0, 0, "Money"}});
  // With no rows the table is at its end from the start, while its field list is complete.
  TableFile t = TableFile::fromBuffer(w.bytes());
  EXPECT_EQ(t.rowCount(), 0u);
  EXPECT_TRUE(t.eof());
  const auto& f = t.fields();
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[0].name, longName);
  EXPECT_EQ(f[0].size, 30);
  EXPECT_EQ(f[0].attributes, Field::kRequired);
  EXPECT_EQ(f[1].subtype, "Autoinc");
  EXPECT_EQ(f[1].attributes, Field::kReadOnly);
  EXPECT_EQ(f[2].size, 15);
  EXPECT_EQ(f[2].scale, 2);
  EXPECT_EQ(f[3].type, FT::Memo);
  // No subtype was given for this memo; it reads back as "Text".
  EXPECT_EQ(f[3].subtype, "Text");
  EXPECT_EQ(f[4].size, 14);  // characters, though stored as bytes
  // The last member of the field's initializer is the name that must come out, in place of the
  // shorter first one.
  EXPECT_EQ(f[5].name, "SHORT_NAME_CUT_TO_31_BYTES_XXXX_FULL");
  EXPECT_EQ(f[6].name, kGbk);
  EXPECT_EQ(f[6].subtype, "Money");
}

// findField answers a missing name with an empty optional, fieldIndex with an error that must
// contain the name asked for. A name lacking its last letter counts as missing: a prefix is no
// match.
TEST(TableFile, FindsFieldsWithoutRegardToAsciiCase) {
  TableFile t = TableFile::fromBuffer(TableFileWriter({{"Full_CorpCode", FT::String, 10}, {kGbk, FT::Int32}}).bytes());
  EXPECT_EQ(t.findField("FULL_CORPCODE"), 0);
  EXPECT_EQ(t.findField("full_corpcode"), 0);
  EXPECT_EQ(t.findField(kGbk), 1);
  EXPECT_EQ(t.findField("FULL_CORPCOD"), std::nullopt);
  try {
    t.fieldIndex("REGION_CODE");
    FAIL() << "no error";
  } catch (const TableFileError& e) {
    EXPECT_NE(std::string(e.what()).find("REGION_CODE"), std::string::npos) << e.what();
  }
}

TEST(TableFile, CursorWalksCurrentRowsOnly) {
  TableFileWriter w({{"N", FT::Int32}});
  // Rows 2, 3 and 4 are left out for their statuses 0x02, 0x20 and 0x06. Status 0x06 is 0x04 with
  // the 0x02 bit added, and 0x04 alone, on row 5, stays visible. So five rows are stored and the
  // walk sees 1 and 5.
  w.addRow({1}).addRow({2}, 0x02).addRow({3}, 0x20).addRow({4}, 0x06).addRow({5}, 0x04);
  TableFile t = TableFile::fromBuffer(w.bytes());
  EXPECT_EQ(t.storedRowCount(), 5u);
  std::vector<std::int64_t> seen;
  for (t.first(); !t.eof(); t.next()) seen.push_back(t.integer(0));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 5}));
  // The walk has left the cursor past the last row, where reading must throw until first() goes
  // back to row 1.
  EXPECT_THROW(t.value(0), TableFileError);
  t.first();
  EXPECT_EQ(t.integer(0), 1);
  // A field index outside the table throws on either side, even on a valid row.
  EXPECT_THROW(t.value(1), TableFileError);
  EXPECT_THROW(t.value(-1), TableFileError);
}

// A stored value and the integer that integer() must make of it.
struct KeyCase {
  const char* name;
  CdsField field;
  Value value;
  std::optional<std::int64_t> key;  // empty: must fail
};

class KeyRule : public ::testing::TestWithParam<KeyCase> {};

// Checks the conversion behind integer(). A refusal must name the field in quotes, so that the
// message leads to the column at fault.
TEST_P(KeyRule, IntegerFollowsTheKeyRule) {
  const KeyCase& c = GetParam();
  TableFile t = oneColumn(c.field, {c.value});
  if (c.key) {
    EXPECT_EQ(t.integer(0), *c.key);
  } else {
    try {
      t.integer(0);
      FAIL() << "no error";
    } catch (const TableFileError& e) {
      EXPECT_NE(std::string(e.what()).find("\"K\""), std::string::npos) << e.what();  // names the field
    }
  }
}

// NULL counts as 0 in numeric fields but is refused in a string field. Ties round to the even
// neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The same holds for decimals, where
// 9007199254740993.5 gives 9007199254740994. Results beyond 64 signed bits are refused. A string
// must be a whole number with nothing around it, so "", " 12" and "1.5" fail. Date, Bool and Memo
// fields are refused whatever they hold, even a memo reading "5".
INSTANTIATE_TEST_SUITE_P(
    Conversions, KeyRule,
    ::testing::Values(
        KeyCase{"IntNull", {"K", FT::Int32}, Value(), 0},
        KeyCase{"Int64", {"K", FT::Int64}, Value(INT64_MIN), INT64_MIN},
        KeyCase{"UInt64Beyond", {"K", FT::UInt64}, dec("18446744073709551615"), std::nullopt},
        KeyCase{"DoubleNull", {"K", FT::Double}, Value(), 0},
        KeyCase{"DoubleTieDown", {"K", FT::Double}, Value(2.5), 2},
        KeyCase{"DoubleTieUp", {"K", FT::Double}, Value(3.5), 4},
        KeyCase{"DoubleNegativeTie", {"K", FT::Double}, Value(-2.5), -2},
        KeyCase{"DoubleBelowTie", {"K", FT::Double}, Value(2.4999999), 2},
        KeyCase{"DoubleHuge", {"K", FT::Double}, Value(1e300), std::nullopt},
        KeyCase{"BcdTieDown", {"K", FT::Bcd, 10, 1}, dec("2.5"), 2},
        KeyCase{"BcdTieUp", {"K", FT::Bcd, 10, 1}, dec("3.5"), 4},
        KeyCase{"BcdExactBeyondDouble", {"K", FT::FmtBcd, 20, 1}, dec("9007199254740993.5"), 9007199254740994},
        KeyCase{"BcdNull", {"K", FT::Bcd, 10, 1}, Value(), 0}, KeyCase{"String", {"K", FT::String, 20}, txt("42"), 42},
        KeyCase{"StringNegative", {"K", FT::String, 20}, txt("-7"), -7},
        KeyCase{"WideString", {"K", FT::WideString, 20}, txt("123"), 123},
        KeyCase{"StringEmpty", {"K", FT::String, 20}, txt(""), std::nullopt},
        KeyCase{"StringNull", {"K", FT::String, 20}, Value(), std::nullopt},
        KeyCase{"StringBlank", {"K", FT::String, 20}, txt(" 12"), std::nullopt},
        KeyCase{"StringDecimal", {"K", FT::String, 20}, txt("1.5"), std::nullopt},
        KeyCase{"StringOverflow", {"K", FT::String, 30}, txt("99999999999999999999"), std::nullopt},
        KeyCase{"Date", {"K", FT::Date}, Value(Date::fromYmd(2000, 1, 1)), std::nullopt},
        KeyCase{"Bool", {"K", FT::Bool}, Value(true), std::nullopt},
        KeyCase{"Memo", {"K", FT::Memo}, txt("5"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected texts depend on the formats set by the call below, which therefore comes before any
// text is read.
TEST(TableFile, TextUsesTheProcessFormats) {
  ApplyLocaleFormats();
  TableFileWriter w({{"B", FT::Bool},
                     {"D", FT::Double},
                     {"E", FT::Double},
                     {"DA", FT::Date},
                     {"T", FT::Time},
                     {"DT", FT::DateTime},
                     {"M", FT::DateTime},
                     {"P", FT::Bcd, 10, 2},
                     {"S", FT::String, 10},
                     {"N", FT::Int32}});
  // DT and M have the same type and differ in the time of day: at midnight only the date is
  // printed. The decimal keeps its trailing zero, and the NULL in the last field gives an empty
  // text.
  w.addRow({true, 0.1, 1e20, Value(Date::fromYmd(1996, 6, 15)), Value(Time::fromHms(10, 5, 0)),
            Value(dt(1995, 2, 2, 1, 5, 3, 0)), Value(dt(1995, 2, 2, 0, 0, 0, 0)), dec("-123.40"), txt(kGbk),
            Cell::null()});
  TableFile t = TableFile::fromBuffer(w.bytes());
  const std::vector<std::string> expected = {
      "True", "0.1", "1E20", "1996-06-15", "10:05:00", "1995-02-02 01:05:03", "1995-02-02", "-123.40", kGbk, ""};
  // The field name in the message tells which conversion failed, since one loop covers them all.
  for (int f = 0; f < 10; ++f) EXPECT_EQ(t.text(f), expected[static_cast<std::size_t>(f)]) << t.fields()[f].name;
}

// A table with an original, an edited version and a second edit of one record, plus a record
// that stays as it was; the values that an edit does not repeat come from the versions before.
TEST(TableFileChangeLog, ResolvesUnchangedFieldsAlongTheChain) {
  TableFileWriter w({{"ID", FT::Int32}, {"NAME", FT::String, 20}, {"PHOTO", FT::Blob}, {"NOTE", FT::String, 20}});
  // A log entry holds the row, the row it replaces (0 for none) and the kind of change, with rows
  // counted from one. Row 4 replaces row 3, which replaced row 1, so record 1 is read from row 4
  // backwards: NAME is found in row 3 as "second", PHOTO only in row 1 as "IMG", and NOTE in row 4
  // itself as "late". The replaced rows 1 and 3 carry the 0x01 bit.
  w.addRow({1, "first", Value::bytes("IMG"), Cell::notChanged()}, 0x01)
      .addRow({2, "other", Cell::null(), "kept"}, 0x00)
      .addRow({1, "second", Cell::notChanged(), Cell::notChanged()}, 0x09)
      .addRow({1, Cell::notChanged(), Cell::notChanged(), "late"}, 0x08)
      .addRow({3, Cell::notChanged(), Cell::notChanged(), Cell::notChanged()}, 0x04)
      .changeLog({{3, 1, 8}, {4, 3, 8}, {5, 0, 4}});
  TableFile t = TableFile::fromBuffer(w.bytes());
  // Five stored rows leave three records: rows 1 and 3 are only older versions of row 4.
  ASSERT_EQ(t.rowCount(), 3u);
  // record 1 keeps its place before record 2
  EXPECT_EQ(t.integer(0), 1);
  EXPECT_EQ(t.value(1), txt("second"));
  EXPECT_EQ(t.value(2), bin("IMG"));
  EXPECT_EQ(t.value(3), txt("late"));
  t.next();
  EXPECT_EQ(t.integer(0), 2);
  // This NULL was stored in the row itself; nothing is looked up for it.
  EXPECT_TRUE(t.isNull(2));
  t.next();
  EXPECT_EQ(t.integer(0), 3);  // inserted, never assigned: NULL
  EXPECT_TRUE(t.isNull(1));
  EXPECT_TRUE(t.isNull(3));
}

// The row is marked as modified, but no log names an earlier version to take the value from. It
// reads as NULL instead of raising an error.
TEST(TableFileChangeLog, UnchangedWithoutALogIsNull) {
  TableFileWriter w({{"ID", FT::Int32}, {"NAME", FT::String, 20}});
  w.addRow({1, Cell::notChanged()}, 0x08);
  TableFile t = TableFile::fromBuffer(w.bytes());
  ASSERT_EQ(t.rowCount(), 1u);
  EXPECT_TRUE(t.isNull(1));
  EXPECT_EQ(t.value(1), Value());
}

// Row statuses, one per row, and the change log that contradicts them or itself.
struct BadLog {
  const char* name;
  std::vector<std::uint8_t> statuses;
  std::vector<testkit::ChangeLogEntry> log;
};

class InconsistentChangeLog : public ::testing::TestWithParam<BadLog> {};

// All rows hold the same value, so only the statuses and the log can cause the refusal. It must
// come from fromBuffer, before any value is read.
TEST_P(InconsistentChangeLog, IsRefused) {
  TableFileWriter w({{"ID", FT::Int32}});
  for (const std::uint8_t s : GetParam().statuses) w.addRow({1}, s);
  w.changeLog(GetParam().log);
  EXPECT_THROW(TableFile::fromBuffer(w.bytes()), TableFileError);
}

// Rows count from one, so with two rows an entry for row 3 or a previous row 9 points at nothing.
// In Cycle rows 1 and 2 replace each other, and following the versions back would never end. In
// ModifiedTwice rows 2 and 3 both claim to replace row 1. In the last case row 1 has status 0,
// although the log says that row 2 took its place.
INSTANTIATE_TEST_SUITE_P(Cases, InconsistentChangeLog,
                         ::testing::Values(BadLog{"RecordBeyondRows", {1, 8}, {{3, 1, 8}}},
                                           BadLog{"PreviousBeyondRows", {1, 8}, {{2, 9, 8}}},
                                           BadLog{"ReplacesItself", {9}, {{1, 1, 8}}},
                                           BadLog{"Cycle", {9, 9}, {{1, 2, 8}, {2, 1, 8}}},
                                           BadLog{"ModifiedTwice", {1, 8, 8}, {{2, 1, 8}, {3, 1, 8}}},
                                           BadLog{"ReplacedRowStillCurrent", {0, 8}, {{2, 1, 8}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Packets that the reader must refuse, each with the words its message must hold.
struct Refusal {
  const char* name;
  std::string bytes;
  std::vector<std::string> words;
};

// Overwrites bytes in place and never changes the length, so everything after the patch keeps its
// offset. The packet comes by value, which leaves the caller's copy as it was.
std::string patched(std::string b, std::size_t at, std::string with) { return b.replace(at, with.size(), with); }

// Most binary cases start from one sound packet, or one sound field, and spoil a single thing, so
// that the message can be tied to that fault. The patched offsets are 4 for the version, 14 for
// the row count and 22 for the place where the row data starts.
std::vector<Refusal> refusals() {
  const std::string plain = TableFileWriter({{"ID", FT::Int32}}).addRow({1}).bytes();
  // The sound ID field comes first, so the message has to pick out the second field. The last
  // member of that field sets its type code directly: in 0x00300004 the upper half is 0x30, which
  // is the 48 expected in the message.
  const auto withField = [](CdsField f) { return TableFileWriter({{"ID", FT::Int32}, f}).bytes(); };
  std::vector<Refusal> r = {
      {"Empty", "", {"empty"}},
      {"NotAPacket", "hello world", {"not a data packet"}},
      {"OldMagic", std::string("\xCD\xAB\0\0", 4) + plain.substr(4), {"old format"}},
      {"Version", patched(plain, 4, std::string("\x04\0", 2)), {"version 4"}},
      {"Adt", withField({"Addr", FT::Int32, 0, 0, "", 0, "", 0x010C0002}), {"\"Addr\"", "ADT"}},
      {"Array", withField({"Phones", FT::Int32, 0, 0, "", 0, "", 0x030D0002}), {"\"Phones\"", "array"}},
      {"Nested", withField({"Lines", FT::Int32, 0, 0, "", 0, "", 0x050E0001}), {"\"Lines\"", "nested table"}},
      {"UnknownType", withField({"Odd", FT::Int32, 0, 0, "", 0, "", 0x00300004}), {"\"Odd\"", "type code 48"}},
      {"BadSize", withField({"Wide", FT::Int32, 0, 0, "", 0, "", 0x00010003}), {"\"Wide\"", "invalid type"}},
      {"Delta",
       TableFileWriter({{"ID", FT::Int32}})
           .datasetAttribute("DATASET_DELTA", 0x00030002, std::string("\1\0", 2))
           .bytes(),
       {"delta"}},
      {"DelayedBlob",
       TableFileWriter({{"PIC", FT::Blob}}).addRow({Cell::raw(std::string("\0\0\0\x80", 4))}).bytes(),
       {"\"PIC\"", "not fetched"}},
      {"TrailingBytes", plain + "x", {"after the last row"}},
      {"DataOffset", patched(plain, 22, std::string("\x10\0", 2)), {"metadata ends"}},
      {"TooManyRows", patched(plain, 14, std::string("\xFF\xFF\xFF\x0F", 4)), {"cannot fit"}},
      {"Truncated", plain.substr(0, plain.size() - 1), {"truncated", "\"ID\""}},
      {"XmlNotPacket", "<html/>", {"DATAPACKET"}},
      {"XmlBroken", "<DATAPACKET><METADATA>", {"XML"}},
      {"XmlNested",
       "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Lines\" fieldtype=\"nested\"/></FIELDS></METADATA>"
       "<ROWDATA/></DATAPACKET>",
       {"\"Lines\"", "nested"}},
      {"XmlSameNameTwice",
       "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"A\" "
       "fieldtype=\"i2\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>",
       {"\"A\""}},
      {"XmlDelta",
       "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS DATASET_DELTA=\"TRUE\"/>"
       "</METADATA><ROWDATA/></DATAPACKET>",
       {"delta"}},
  };
  return r;
}

class Refused : public ::testing::TestWithParam<Refusal> {};

// Every listed word must appear in the message. A packet that loads fails the test, and an
// exception of another type isn't caught here.
TEST_P(Refused, WithAClearReason) {
  try {
    TableFile::fromBuffer(GetParam().bytes);
    FAIL() << "loaded";
  } catch (const TableFileError& e) {
    for (const auto& w : GetParam().words) EXPECT_NE(std::string(e.what()).find(w), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Packets, Refused, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// Values whose bytes make no sense load (the packet is sound) but fail when read, naming the field.
struct BadValue {
  const char* name;
  CdsField field;
  std::string raw;
};

class BadStoredValue : public ::testing::TestWithParam<BadValue> {};

// The raw cell puts the bytes into the row without converting them. Loading must succeed, as it
// happens outside the try block; only value and text may throw, and every case calls its field V
// so that one check fits all.
TEST_P(BadStoredValue, FailsWhenRead) {
  TableFileWriter w({GetParam().field});
  w.addRow({Cell::raw(GetParam().raw)});
  TableFile t = TableFile::fromBuffer(w.bytes());
  try {
    t.value(0);
    FAIL() << "read";
  } catch (const TableFileError& e) {
    EXPECT_NE(std::string(e.what()).find("\"V\""), std::string::npos) << e.what();
  }
  EXPECT_THROW(t.text(0), TableFileError);
}

// Builds an 18-byte BCD value: the number of digits, then a byte with the places and the sign in
// its top bit, then 16 bytes with two digits each, enough for 32. Bytes not given stay zero. At
// most 18 may be passed, since the index isn't checked.
std::string bcdBytes(std::initializer_list<int> bytes) {
  std::string s(18, '\0');
  std::size_t i = 0;
  for (int b : bytes) s[i++] = static_cast<char>(b);
  return s;
}

// Each case breaks one rule. 0x1A holds a half-byte that is no decimal digit, 33 digits exceed the
// 32 that fit, and 3 places are more than 2 digits allow. The time is 0x05265C00, which is
// 86400000 ms, one past the last millisecond of a day. The timestamp has year 0x07D0, 2000, and
// month 13. The wide string claims 3 bytes, though its characters take two each; its literal is
// split because a, b and c would otherwise join the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStoredValue,
    ::testing::Values(BadValue{"BcdDigit", {"V", FT::Bcd, 4, 0}, bcdBytes({2, 0, 0x1A})},
                      BadValue{"BcdSpecial", {"V", FT::Bcd, 4, 0}, bcdBytes({2, 0x40, 0x12})},
                      BadValue{"BcdPrecision", {"V", FT::FmtBcd, 4, 0}, bcdBytes({33, 0})},
                      BadValue{"BcdPlaces", {"V", FT::FmtBcd, 4, 0}, bcdBytes({2, 3, 0x12})},
                      BadValue{"Time", {"V", FT::Time}, std::string("\0\x5C\x26\x05", 4)},  // 86400000 ms
                      BadValue{"DateTimeNaN", {"V", FT::DateTime}, std::string("\0\0\0\0\0\0\xF8\x7F", 8)},
                      BadValue{"SqlTimestampMonth",
                               {"V", FT::SqlTimestamp},
                               std::string("\xD0\x07\x0D\0\x01\0", 6) + std::string(10, '\0')},
                      BadValue{"WideOdd",
                               {"V", FT::WideString, 10},
                               std::string("\x03"
                                           "abc",
                                           4)}),
    [](const auto& info) { return std::string(info.param.name); });

// Stored BCD values come in every form a precision allows (leading zeros, a sign on zero) and
// read as the one canonical Decimal text.
TEST(TableFileBcd, StoredFormsReadAsCanonicalDecimals) {
  struct Case {
    std::string raw;
    const char* text;
  };
  // Traced for {3, 0x81, 0x10, 0x50}: three digits, one place and the sign bit; the half-bytes 1,
  // 0, 5 give -10.5 and the fourth is not used. {4, 0x82, 0x00, 0x00} loses its sign because the
  // value is zero, but keeps two places as 0.00. {6, 0, 0x00, 0x12, 0x30} drops its leading zeros
  // and gives 1230.
  const Case cases[] = {
      {bcdBytes({4, 2, 0x00, 0x05}), "0.05"},     {bcdBytes({4, 0x82, 0x00, 0x05}), "-0.05"},
      {bcdBytes({4, 0x82, 0x00, 0x00}), "0.00"},  {bcdBytes({6, 0, 0x00, 0x12, 0x30}), "1230"},
      {bcdBytes({2, 2, 0x07}), "0.07"},           {bcdBytes({0, 0}), "0"},
      {bcdBytes({3, 0x81, 0x10, 0x50}), "-10.5"}, {bcdBytes({2, 0x80, 0x00}), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TableFileWriter w({{"V", FT::Bcd, 32, 2}});
    w.addRow({Cell::raw(c.raw)});
    const TableFile t = TableFile::fromBuffer(w.bytes());
    // The text itself is compared, so the number of places counts: 0 would not pass for 0.00.
    EXPECT_EQ(t.value(0).asDecimal().text, c.text);
  }
}

// 70000 is too large for a 16-bit integer and 20240230 would be 30 February. Both rows and fields
// still load, and the error appears only when the value is read, once for each field.
TEST(TableFileXml, BadValueFailsWhenReadNamingTheField) {
  TableFile t = TableFile::fromBuffer(
      "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"Qty\" fieldtype=\"i2\"/><FIELD attrname=\"When\" fieldtype=\"date\"/></FIELDS><PARAMS/>"
      "</METADATA><ROWDATA><ROW Qty=\"70000\" When=\"20240230\"/></ROWDATA></DATAPACKET>");
  ASSERT_EQ(t.rowCount(), 1u);
  for (int f = 0; f < 2; ++f) {
    try {
      t.value(f);
      FAIL() << "read";
    } catch (const TableFileError& e) {
      EXPECT_NE(std::string(e.what()).find(f == 0 ? "\"Qty\"" : "\"When\""), std::string::npos) << e.what();
    }
  }
}

TEST(TableFileXml, Utf8PacketsAndChangeLogs) {
  // Declared UTF-8: names and strings come out in code page 936; values of modified rows
  // that are absent come from the version before.
  TableFile t = TableFile::fromBuffer(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"\xE5\x90\x8D\" fieldtype=\"string\" WIDTH=\"10\"/><FIELD attrname=\"W\" "
      "fieldtype=\"string.uni\" "
      "WIDTH=\"20\"/><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS><PARAMS CHANGE_LOG=\"2 1 "
      "8\"/></METADATA><ROWDATA>"
      "<ROW RowState=\"1\" \xE5\x90\x8D=\"\xE4\xB8\xAD\" W=\"&#20013;&#25991;\" N=\"1\"/><ROW RowState=\"8\" N=\"2\"/>"
      "</ROWDATA></DATAPACKET>");
  // The log entry "2 1 8" says that row 2 replaces row 1, so one row remains. It brings its own N,
  // while the name and W come from row 1.
  ASSERT_EQ(t.rowCount(), 1u);
  EXPECT_EQ(t.fields()[0].name, "\xC3\xFB");       // 名
  EXPECT_EQ(t.value(0), txt("\xD6\xD0"));          // 中
  EXPECT_EQ(t.value(1), txt("\xD6\xD0\xCE\xC4"));  // 中文
  // WIDTH is 20 for this wide field but the size is 10: the width counts bytes, two for each
  // character.
  EXPECT_EQ(t.fields()[1].size, 10);
  EXPECT_EQ(t.integer(2), 2);
}

// A field may be declared by tagname as well as attrname, and a row may give its value as an
// attribute or as a child element.
TEST(TableFileXml, ValuesMayBeChildElements) {
  TableFile t = TableFile::fromBuffer(
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
      "<FIELD tagname=\"C\" fieldtype=\"string\" WIDTH=\"9\"/><FIELD attrname=\"E\" fieldtype=\"string\" WIDTH=\"9\"/>"
      "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW A=\"1\"><C>child &amp; text</C><E/></ROW>"
      "<ROW A=\"2\" C=\"attribute\"><C>child</C></ROW></ROWDATA></DATAPACKET>");
  ASSERT_EQ(t.rowCount(), 2u);
  EXPECT_EQ(t.value(1), txt("child & text"));
  EXPECT_EQ(t.value(2), txt(""));  // present and empty, not NULL
  t.next();
  // This row gives C both ways, and the attribute wins over the child element.
  EXPECT_EQ(t.value(1), txt("attribute"));
  // The second row has E neither as an attribute nor as a child, which makes it NULL, unlike the
  // empty element in the first row.
  EXPECT_TRUE(t.isNull(2));
}

TEST(TableFileLoad, FileErrorsNameTheReason) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("tablefile-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string empty = (dir / "empty.cds").string();
  std::ofstream(empty).close();
  // Three ways for a path to fail: nothing there, a file of zero bytes, and a folder in place of a
  // file.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {(dir / "missing.cds").string(), "no such file"}, {empty, "empty"}, {dir.string(), "folder"}};
  for (const auto& [path, words] : cases) {
    try {
      TableFile::load(path);
      // Unlike FAIL, this doesn't leave the function, so the remaining cases run and the folder is
      // removed at the end.
      ADD_FAILURE() << path << " loaded";
    } catch (const TableFileError& e) {
      EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
      // The message must also hold the full path, so that the user can tell which of several files
      // failed.
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

// The writer's output against the real samples: from the values the reader gives, it writes
// the very row bytes of each file, and for the files whose only dataset attribute is LCID the
// whole file.
class WriterMatchesSample : public ::testing::TestWithParam<std::string> {};

// Reads a sample, hands its field definitions and values to the writer and compares the bytes. A
// value that the reader changed or the writer stored in another form would show up here.
TEST_P(WriterMatchesSample, ByteForByte) {
  const std::string original = testing::readBytes(testing::testdata("cds/demos/" + GetParam() + ".cds"));
  TableFile t = TableFile::fromBuffer(original);
  std::vector<CdsField> fields;
  for (const Field& f : t.fields()) fields.push_back({f.name, f.type, f.size, f.scale, f.subtype, f.attributes});
  TableFileWriter w(fields);
  for (t.first(); !t.eof(); t.next()) {
    std::vector<Cell> row;
    // The cell is made from the value as read, NULLs included, so the writer gets nothing of the
    // original bytes.
    for (int f = 0; f < static_cast<int>(fields.size()); ++f) row.push_back(Cell(t.value(f)));
    w.addRow(row);
  }
  const std::set<std::string> lcidOnly = {"animals", "clients", "holdings", "industry", "nextcust"};
  // These files are compared whole, so the writer must put in the same LCID attribute as they
  // have.
  if (lcidOnly.count(GetParam())) w.lcid(1033);
  const std::string written = w.bytes();
  // The 16-bit number at offset 22 tells where the row data starts. Each packet is cut at its own
  // offset, because the metadata before it can differ in length.
  const auto dataOffset = [](const std::string& b) { return get16(b, 22); };
  EXPECT_EQ(written.substr(dataOffset(written)), original.substr(dataOffset(original)));
  if (lcidOnly.count(GetParam())) {
    // Compared as a plain truth value, so that a mismatch doesn't print both files in full.
    EXPECT_TRUE(written == original);
  }
}

INSTANTIATE_TEST_SUITE_P(Demos, WriterMatchesSample,
                         ::testing::Values("animals", "biolife", "clients", "country", "custoly", "customer",
                                           "employee", "events", "holdings", "industry", "items", "master", "nextcust",
                                           "orders", "parts", "reservat", "vendors", "venues"));

}  // namespace
}  // namespace halvoris::tablefile
