// Every column type a Firebird 3 table can have: values bound from Values, read back as Values
// and as text, and the conversions that fail.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

#include "common/formats.h"
#include "data/client/database.h"
#include "data/client/database_error.h"
#include "data/client/statement.h"
#include "testkit/firebird_fixture.h"

namespace halvoris::db {
namespace {

// Each column but ID takes NULL, so a test can insert ID and one other column. The numerics are
// stored as scaled integers whose size follows the precision: numeric(4,2) is a smallint holding
// hundredths, so its limit is 327.67 and not 99.99, while numeric(15,2) is 64 bits wide and
// reaches 92233720368547758.07.
constexpr const char* kTypesTable =
    "create table T_TYPES ("
    " ID integer not null primary key,"
    " C_SMALL smallint, C_INT integer, C_BIG bigint,"
    " C_NUM numeric(15,2), C_NUM4 numeric(4,2), C_DEC decimal(9,3),"
    " C_FLOAT float, C_DOUBLE double precision,"
    " C_DATE date, C_TIME time, C_STAMP timestamp,"
    " C_CHAR char(10), C_VARCHAR varchar(50), C_OCTETS varchar(8) character set octets,"
    " C_BIN blob sub_type 0, C_TEXT blob sub_type 1,"
    " C_BOOL boolean, C_LONGCHAR char(32767))";

// Four characters in eight bytes. The tests count bytes, so in char(10) two blanks follow. Written
// as escapes, the bytes do not depend on the encoding of the source.
std::string gbk() { return "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4"; }  // 中文测试

// A repeatable pattern that runs through all 256 byte values, since the step 7 shares no factor
// with 256. It starts 3, 10, 17 and reaches 0 at index 219, so a value of 300 bytes holds a zero
// byte, and a read that stopped there would come back short.
std::string binary(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) % 256);
  return s;
}

// A text that does not parse records a failure naming that text, yet a value is still returned, as
// EXPECT does not stop the function.
Value dec(const char* text) {
  Decimal d;
  EXPECT_TRUE(Decimal::parse(text, d)) << text;
  return Value(d);
}

// The ticks are added to the whole seconds and nothing carries into the date, so keep the sum
// below Time::kTicksPerDay.
Value dateTime(int y, int mo, int d, int h, int mi, int s, int ticks = 0) {
  return Value(DateTime{Date::fromYmd(y, mo, d), Time{Time::fromHms(h, mi, s).ticks + ticks}});
}

class TypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplyLocaleFormats();
    tdb.execute(kTypesTable);
    db.open(tdb.path(), "SYSDBA", "x");
  }

  // Inserts `v` into `column` and reads the column back.
  Value roundTrip(const std::string& column, const Value& v, std::string* text = nullptr) {
    Statement ins(db);
    // The column becomes part of the SQL text, so it must be a name from T_TYPES; only the value
    // travels as a parameter. ID is fixed at 1 and is the primary key, so a second successful
    // insert in the same test would fail on the duplicate.
    ins.prepare("insert into T_TYPES (ID, " + column + ") values (:ID, :V)");
    ins.setParam("ID", Value(1));
    ins.setParam("V", v);
    ins.execute();
    // No commit stands between the two: the select runs on the same connection and in the same
    // transaction, which sees its own uncommitted row.
    Statement q(db);
    q.prepare("select " + column + " from T_TYPES where ID = 1");
    q.execute();
    // EXPECT, because gtest's ASSERT forms return without a value and so cannot stand in a
    // function that returns a Value.
    EXPECT_TRUE(q.hasRow());
    if (text) *text = q.text(column);
    return q.value(0);
  }

  // Declared before db so that it is destroyed after it: the connection closes before the
  // temporary database goes.
  testkit::TempDatabase tdb;
  Database db;
};

// out differs from in where the column converts: the value comes back in the column's own type and
// scale, so 7 bound to numeric(15,2) is expected as the decimal 7.00, and ab in char(10) as ab
// with eight blanks. The label becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct RoundTrip {
  const char* label;
  const char* column;
  Value in;
  Value out;
  std::string text;  // what text() reads
};

// gtest finds this overload through the namespace of RoundTrip, where it must stay. Without it a
// failure would print raw bytes of the struct in place of the label.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.label; }

class TypesRoundTrip : public TypesTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(TypesRoundTrip, ReadsBackWhatWasBound) {
  const RoundTrip& c = GetParam();
  std::string text;
  const Value got = roundTrip(c.column, c.in, &text);
  // The type number shows a mismatch where the texts look alike, such as -12 as an integer and -12
  // as text.
  EXPECT_EQ(got, c.out) << c.label << ": got type " << static_cast<int>(got.type()) << " text '" << text << "'";
  EXPECT_EQ(text, c.text) << c.label;
}

const std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
const std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Values, TypesRoundTrip,
    ::testing::Values(
        // integers
        RoundTrip{"smallint_min", "C_SMALL", Value(-32768), Value(-32768), "-32768"},
        RoundTrip{"smallint_max", "C_SMALL", Value(32767), Value(32767), "32767"},
        RoundTrip{"int_max", "C_INT", Value(std::int64_t{2147483647}), Value(std::int64_t{2147483647}), "2147483647"},
        RoundTrip{"int_min", "C_INT", Value(std::int64_t{-2147483648LL}), Value(std::int64_t{-2147483648LL}),
                  "-2147483648"},
        RoundTrip{"bigint_max", "C_BIG", Value(kMax64), Value(kMax64), "9223372036854775807"},
        RoundTrip{"bigint_min", "C_BIG", Value(kMin64), Value(kMin64), "-9223372036854775808"},
        RoundTrip{"int_from_text", "C_INT", Value::text(" -42 "), Value(-42), "-42"},
        RoundTrip{"int_from_exponent_text", "C_BIG", Value::text("2.5e10"), Value(std::int64_t{25000000000}),
                  "25000000000"},
        RoundTrip{"int_from_decimal_rounds", "C_INT", dec("2.5"), Value(3), "3"},
        RoundTrip{"int_from_double_rounds", "C_INT", Value(-2.5), Value(-3), "-3"},
        RoundTrip{"int_from_bool", "C_SMALL", Value(true), Value(1), "1"},
        // scaled integers
        RoundTrip{"numeric_exact", "C_NUM", dec("12345678901.23"), dec("12345678901.23"), "12345678901.23"},
        RoundTrip{"numeric_rounds_half_up", "C_NUM", dec("12.345"), dec("12.35"), "12.35"},
        RoundTrip{"numeric_rounds_negative_away", "C_NUM", dec("-12.345"), dec("-12.35"), "-12.35"},
        RoundTrip{"numeric_from_int", "C_NUM", Value(7), dec("7.00"), "7.00"},
        RoundTrip{"numeric_from_double", "C_NUM", Value(0.125), dec("0.13"), "0.13"},
        RoundTrip{"numeric_from_text", "C_NUM", Value::text("12.345"), dec("12.35"), "12.35"},
        RoundTrip{"numeric_small_fraction", "C_NUM4", dec("-0.05"), dec("-0.05"), "-0.05"},
        RoundTrip{"numeric_smallint_max", "C_NUM4", dec("327.67"), dec("327.67"), "327.67"},
        RoundTrip{"decimal_three_places", "C_DEC", dec("123456.789"), dec("123456.789"), "123456.789"},
        RoundTrip{"numeric_int64_limit", "C_NUM", dec("92233720368547758.07"), dec("92233720368547758.07"),
                  "92233720368547758.07"},
        // floating point
        RoundTrip{"float", "C_FLOAT", Value(1.5), Value(1.5), "1.5"},
        RoundTrip{"double_pi", "C_DOUBLE", Value(3.14159265358979311600), Value(3.14159265358979311600),
                  "3.14159265358979"},
        RoundTrip{"double_from_decimal", "C_DOUBLE", dec("0.1"), Value(0.1), "0.1"},
        RoundTrip{"double_from_text", "C_DOUBLE", Value::text("-1.25e3"), Value(-1250.0), "-1250"},
        // dates and times
        RoundTrip{"date_leap_day", "C_DATE", Value(Date::fromYmd(2024, 2, 29)), Value(Date::fromYmd(2024, 2, 29)),
                  "2024-02-29"},
        RoundTrip{"date_first", "C_DATE", Value(Date::fromYmd(1, 1, 1)), Value(Date::fromYmd(1, 1, 1)), "0001-01-01"},
        RoundTrip{"date_last", "C_DATE", Value(Date::fromYmd(9999, 12, 31)), Value(Date::fromYmd(9999, 12, 31)),
                  "9999-12-31"},
        RoundTrip{"date_from_datetime", "C_DATE", dateTime(2005, 3, 12, 10, 30, 0), Value(Date::fromYmd(2005, 3, 12)),
                  "2005-03-12"},
        RoundTrip{"date_from_text", "C_DATE", Value::text("2024-01-31"), Value(Date::fromYmd(2024, 1, 31)),
                  "2024-01-31"},
        RoundTrip{"time_ticks", "C_TIME", Value(Time{Time::fromHms(13, 45, 30).ticks + 1234}),
                  Value(Time{Time::fromHms(13, 45, 30).ticks + 1234}), "13:45:30"},
        RoundTrip{"time_last", "C_TIME", Value(Time{Time::kTicksPerDay - 1}), Value(Time{Time::kTicksPerDay - 1}),
                  "23:59:59"},
        RoundTrip{"time_from_text", "C_TIME", Value::text("08:09:10"), Value(Time::fromHms(8, 9, 10)), "08:09:10"},
        RoundTrip{"timestamp", "C_STAMP", dateTime(2024, 1, 31, 8, 9, 10, 5000), dateTime(2024, 1, 31, 8, 9, 10, 5000),
                  "2024-01-31 08:09:10"},
        RoundTrip{"timestamp_midnight", "C_STAMP", Value(Date::fromYmd(2024, 1, 31)), dateTime(2024, 1, 31, 0, 0, 0),
                  "2024-01-31"},
        RoundTrip{"timestamp_from_text", "C_STAMP", Value::text("2024-01-31 08:09:10"), dateTime(2024, 1, 31, 8, 9, 10),
                  "2024-01-31 08:09:10"},
        RoundTrip{"timestamp_from_time", "C_STAMP", Value(Time::fromHms(8, 0, 0)), dateTime(1899, 12, 30, 8, 0, 0),
                  "1899-12-30 08:00:00"},
        // text
        RoundTrip{"char_pads", "C_CHAR", Value::text("ab"), Value::text("ab        "), "ab        "},
        RoundTrip{"char_gbk", "C_CHAR", Value::text(gbk()), Value::text(gbk() + "  "), gbk() + "  "},
        RoundTrip{"char_trailing_blanks_cut", "C_CHAR", Value::text("0123456789   "), Value::text("0123456789"),
                  "0123456789"},
        // Past a VARCHAR's 32,765 bytes the longest CHAR still takes its full length.
        RoundTrip{"longest_char_full", "C_LONGCHAR", Value::text(std::string(32767, 'c')),
                  Value::text(std::string(32767, 'c')), std::string(32767, 'c')},
        RoundTrip{"longest_char_past_varchar", "C_LONGCHAR", Value::text(std::string(32766, 'c')),
                  Value::text(std::string(32766, 'c') + " "), std::string(32766, 'c') + " "},
        RoundTrip{"varchar_gbk_exact", "C_VARCHAR", Value::text(gbk()), Value::text(gbk()), gbk()},
        RoundTrip{"varchar_empty_is_not_null", "C_VARCHAR", Value::text(""), Value::text(""), ""},
        RoundTrip{"varchar_keeps_blanks", "C_VARCHAR", Value::text("  a  "), Value::text("  a  "), "  a  "},
        RoundTrip{"varchar_from_bytes", "C_VARCHAR", Value::bytes(gbk()), Value::text(gbk()), gbk()},
        RoundTrip{"varchar_from_int", "C_VARCHAR", Value(-12), Value::text("-12"), "-12"},
        RoundTrip{"varchar_from_decimal", "C_VARCHAR", dec("1.50"), Value::text("1.50"), "1.50"},
        RoundTrip{"varchar_from_date", "C_VARCHAR", Value(Date::fromYmd(2024, 2, 29)), Value::text("2024-02-29"),
                  "2024-02-29"},
        RoundTrip{"octets", "C_OCTETS", Value::bytes(std::string("\0\1\xff", 3)),
                  Value::bytes(std::string("\0\1\xff", 3)), std::string("\0\1\xff", 3)},
        // BLOBs
        RoundTrip{"blob_binary", "C_BIN", Value::bytes(binary(300)), Value::bytes(binary(300)), binary(300)},
        RoundTrip{"blob_binary_long", "C_BIN", Value::bytes(binary(100000)), Value::bytes(binary(100000)),
                  binary(100000)},
        RoundTrip{"blob_binary_at_text_limit", "C_BIN", Value::bytes(binary(32765)), Value::bytes(binary(32765)),
                  binary(32765)},
        RoundTrip{"blob_binary_past_text_limit", "C_BIN", Value::bytes(binary(32766)), Value::bytes(binary(32766)),
                  binary(32766)},
        RoundTrip{"blob_empty_is_not_null", "C_BIN", Value::bytes(""), Value::bytes(""), ""},
        RoundTrip{"blob_text_gbk", "C_TEXT", Value::text(gbk()), Value::text(gbk()), gbk()},
        RoundTrip{"blob_text_long", "C_TEXT", Value::text(std::string(70000, 'x') + gbk()),
                  Value::text(std::string(70000, 'x') + gbk()), std::string(70000, 'x') + gbk()},
        RoundTrip{"blob_text_empty", "C_TEXT", Value::text(""), Value::text(""), ""},
        // booleans
        RoundTrip{"bool_true", "C_BOOL", Value(true), Value(true), "TRUE"},
        RoundTrip{"bool_false", "C_BOOL", Value(false), Value(false), "FALSE"},
        RoundTrip{"bool_from_text", "C_BOOL", Value::text("true"), Value(true), "TRUE"},
        // NULL, and the empty text that is NULL in a column that is neither text nor BLOB
        RoundTrip{"null_int", "C_INT", Value(), Value(), ""},
        RoundTrip{"null_varchar", "C_VARCHAR", Value(), Value(), ""},
        RoundTrip{"null_blob", "C_BIN", Value(), Value(), ""},
        RoundTrip{"empty_to_int", "C_INT", Value::text(""), Value(), ""},
        RoundTrip{"empty_to_numeric", "C_NUM", Value::text(""), Value(), ""},
        RoundTrip{"empty_to_double", "C_DOUBLE", Value::text(""), Value(), ""},
        RoundTrip{"empty_to_date", "C_DATE", Value::text(""), Value(), ""},
        RoundTrip{"empty_to_time", "C_TIME", Value::text(""), Value(), ""},
        RoundTrip{"empty_to_timestamp", "C_STAMP", Value::bytes(""), Value(), ""},
        RoundTrip{"empty_to_bool", "C_BOOL", Value::text(""), Value(), ""}),
    [](const auto& info) { return std::string(info.param.label); });

// There is no SQL code here because the test expects -303 for each case. engineCode is looked for
// with hasEngineCode among the codes the error carries, where StatementErrors compares the one
// that engineCode() returns.
struct Failure {
  const char* label;
  const char* column;
  Value in;
  const char* sqlState;
  long engineCode;
  const char* fragment;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.label; }

class TypesConversionErrors : public TypesTest, public ::testing::WithParamInterface<Failure> {};

// Whether the layer or the engine refuses the value, the error carries the engine's codes, and
// nothing is written.
TEST_P(TypesConversionErrors, Refuse) {
  const Failure& c = GetParam();
  try {
    roundTrip(c.column, c.in);
    // FAIL records the failure and returns; it raises no DatabaseError, so the handler below
    // cannot swallow it.
    FAIL() << c.label << " was accepted";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.sqlCode(), -303) << e.what();
    EXPECT_EQ(e.sqlState(), c.sqlState) << e.what();
    EXPECT_TRUE(e.hasEngineCode(c.engineCode)) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
  }
  // The connection must stay usable after the refusal. The count runs on that same connection, so
  // a row written but not committed would show too.
  Statement q(db);
  q.prepare("select count(*) from T_TYPES");
  q.execute();
  EXPECT_EQ(q.value(0), Value(0));
}

const long kConvert = 335544334;  // isc_convert_error
const long kRange = 335544916;    // isc_numeric_out_of_range
const long kTrunc = 335544914;    // isc_string_truncation

// Several cases sit one step past a limit that the round trips meet: 327.68 would be stored as
// 32768 where a smallint ends at 32767, 92233720368547758.08 as one more than the largest 64-bit
// integer, and 51 characters go to varchar(50). The largest 64-bit integer itself fails in
// numeric(15,2), since two decimals multiply it by 100. Two blanks fail for an integer, while an
// empty text becomes NULL there. Eleven digits fail in char(10), although surplus trailing blanks
// are cut.
INSTANTIATE_TEST_SUITE_P(
    Values, TypesConversionErrors,
    ::testing::Values(
        Failure{"text_to_int", "C_INT", Value::text("abc"), "22018", kConvert, "conversion error from string \"abc\""},
        Failure{"blanks_to_int", "C_INT", Value::text("  "), "22018", kConvert, "conversion error"},
        Failure{"comma_to_numeric", "C_NUM", Value::text("1,5"), "22018", kConvert, "\"1,5\""},
        Failure{"text_to_date", "C_DATE", Value::text("2024-13-45"), "22018", kConvert, "\"2024-13-45\""},
        Failure{"text_to_time", "C_TIME", Value::text("25:00:00"), "22018", kConvert, "\"25:00:00\""},
        Failure{"text_to_timestamp", "C_STAMP", Value::text("yesterday"), "22018", kConvert, "\"yesterday\""},
        Failure{"text_to_bool", "C_BOOL", Value::text("maybe"), "22018", kConvert, "\"maybe\""},
        Failure{"date_to_int", "C_INT", Value(Date::fromYmd(2024, 1, 1)), "22018", kConvert, "INTEGER"},
        Failure{"int_to_date", "C_DATE", Value(5), "22018", kConvert, "DATE"},
        Failure{"smallint_overflow", "C_SMALL", Value(40000), "22003", kRange, "numeric value is out of range"},
        Failure{"smallint_overflow_text", "C_SMALL", Value::text("40000"), "22003", kRange, "out of range"},
        Failure{"int_overflow_decimal", "C_INT", dec("2147483648"), "22003", kRange, "out of range"},
        Failure{"numeric_overflow", "C_NUM", dec("92233720368547758.08"), "22003", kRange, "out of range"},
        Failure{"numeric_overflow_int", "C_NUM", Value(kMax64), "22003", kRange, "out of range"},
        Failure{"scaled_smallint_overflow", "C_NUM4", dec("327.68"), "22003", kRange, "out of range"},
        Failure{"bigint_overflow_double", "C_BIG", Value(1e19), "22003", kRange, "out of range"},
        Failure{"float_overflow", "C_FLOAT", Value(1e300), "22003", kRange, "out of range"},
        Failure{"varchar_too_long", "C_VARCHAR", Value::text(std::string(51, 'x')), "22001", kTrunc,
                "string right truncation"},
        Failure{"char_too_long", "C_CHAR", Value::text("01234567890"), "22001", kTrunc, "string right truncation"},
        Failure{"longest_char_too_long", "C_LONGCHAR", Value::text(std::string(32768, 'c')), "22001", kTrunc,
                "string right truncation"},
        Failure{"varchar_far_too_long", "C_VARCHAR", Value::text(std::string(40000, 'x')), "22001", kTrunc,
                "string right truncation"}),
    [](const auto& info) { return std::string(info.param.label); });

// A value the layer itself refuses names its parameter as a field, whichever check refused it.
TEST_F(TypesTest, LayerRefusalNamesItsParameter) {
  const struct {
    const char* column;
    Value in;
  } cases[] = {
      {"C_INT", Value::text("abc")},                        // conversion
      {"C_INT", Value(Date::fromYmd(2024, 1, 1))},          // type
      {"C_SMALL", Value(40000)},                            // range
      {"C_VARCHAR", Value::text(std::string(40000, 'x'))},  // length
  };
  for (const auto& c : cases) {
    Statement ins(db);
    ins.prepare("insert into T_TYPES (ID, " + std::string(c.column) + ") values (:ID, :AMOUNT_1)");
    try {
      // The refusal has to come from setParam itself: execute is not called, which is why ID can
      // stay unset.
      ins.setParam("AMOUNT_1", c.in);
      // ADD_FAILURE, unlike FAIL, does not return, so the remaining columns are still tried.
      ADD_FAILURE() << c.column << " took the value";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.parameter(), "AMOUNT_1") << e.what();
    }
  }
  // The engine's own errors name no parameter of the layer.
  Statement bad(db);
  try {
    bad.prepare("select NO_SUCH_COLUMN from T_TYPES");
    ADD_FAILURE() << "the statement was prepared";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.parameter(), "") << e.what();
  }
}

// Typed values take no detour through text: a date binds the same whatever the process formats.
TEST_F(TypesTest, TypedValuesIgnoreTheTextFormats) {
  Statement ins(db);
  ins.prepare("insert into T_TYPES (ID, C_DATE, C_NUM) values (:ID, :D, :N)");
  ins.setParam("ID", Value(1));
  ins.setParam("D", Value(Date::fromYmd(2024, 2, 29)));
  ins.setParam("N", dec("1234.5"));
  ins.execute();
  Statement q(db);
  // The engine casts the stored values to text, so what is read here shows what was stored and
  // owes nothing to the client's own date or number formatting. The column's scale of 2 turns
  // 1234.5 into 1234.50.
  q.prepare("select cast(C_DATE as varchar(20)), cast(C_NUM as varchar(30)) from T_TYPES");
  q.execute();
  EXPECT_EQ(q.text(0), "2024-02-29");
  EXPECT_EQ(q.text(1), "1234.50");
}

// One prepared INSERT takes rows of every type in turn, NULLs between values.
TEST_F(TypesTest, ReusedInsertAlternatesValuesAndNulls) {
  // Odd rows carry values and even rows NULL, with C_TEXT the other way round, so every row mixes
  // both. A value or a null mark left over from the previous run of the statement would show in
  // the next row.
  Statement ins(db);
  ins.prepare("insert into T_TYPES (ID, C_INT, C_VARCHAR, C_BIN, C_TEXT, C_STAMP) values (:ID, :I, :V, :B, :T, :S)");
  for (int id = 1; id <= 6; ++id) {
    const bool odd = id % 2 == 1;
    ins.setParam("ID", Value(id));
    ins.setParam("I", odd ? Value(id * 10) : Value());
    ins.setParam("V", odd ? Value::text(gbk()) : Value());
    // 20000, 60000 and 100000 bytes for rows 1, 3 and 5: the first is below the 32765 bytes of the
    // longest VARCHAR and the others are above it, so one parameter takes short and long values
    // with NULLs between.
    ins.setParam("B", odd ? Value::bytes(binary(static_cast<std::size_t>(id) * 20000)) : Value());
    ins.setParam("T", odd ? Value() : Value::text("t" + std::to_string(id)));
    ins.setParam("S", odd ? dateTime(2020, 1, id, 1, 2, 3) : Value());
    ins.execute();
  }
  Statement q(db);
  q.prepare("select ID, C_INT, C_VARCHAR, C_BIN, C_TEXT, C_STAMP from T_TYPES order by ID");
  // open, not execute: execute would already stand on row 1, and the first fetch of the loop would
  // skip it.
  q.open();
  int id = 0;
  while (q.fetch()) {
    // id is counted here rather than read, so with the order by ID a missing or doubled row puts
    // the count out of step and fails the next check.
    ++id;
    const bool odd = id % 2 == 1;
    EXPECT_EQ(q.value("ID"), Value(id));
    EXPECT_EQ(q.value("C_INT"), odd ? Value(id * 10) : Value());
    EXPECT_EQ(q.value("C_VARCHAR"), odd ? Value::text(gbk()) : Value());
    EXPECT_EQ(q.value("C_BIN"), odd ? Value::bytes(binary(static_cast<std::size_t>(id) * 20000)) : Value());
    EXPECT_EQ(q.value("C_TEXT"), odd ? Value() : Value::text("t" + std::to_string(id)));
    EXPECT_EQ(q.value("C_STAMP"), odd ? dateTime(2020, 1, id, 1, 2, 3) : Value());
  }
  // Without this an empty result would pass, since the checks in the loop would not run.
  EXPECT_EQ(id, 6);
}

}  // namespace
}  // namespace halvoris::db
