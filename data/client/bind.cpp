#include "data/client/bind.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/formats.h"
#include "common/text.h"
#include "common/value_text.h"
#include "data/client/database_error.h"
#include "data/client/sql_type.h"

namespace halvoris::db {

namespace {

const std::int32_t kIscEpochDay = Date::fromYmd(1858, 11, 17).dayNumber;
// The day a date-time value of a bare time stands on (the zero of the original's date-time type).
const Date kZeroDay = Date::fromYmd(1899, 12, 30);

std::string suffix(std::string_view param) {
  return param.empty() ? std::string() : " (parameter " + std::string(param) + ")";
}

[[noreturn]] void conversionError(std::string_view text, std::string_view param) {
  throw DatabaseError("conversion error from string \"" + std::string(text) + "\"" + suffix(param), -303,
                      isc_convert_error, "22018", {}, std::string(param));
}

[[noreturn]] void typeError(const Value& v, const ColumnInfo& c, std::string_view param) {
  // Indexed by Value::Type, so the order has to follow that enum.
  static const char* const kTypeNames[] = {"NULL", "boolean", "integer",   "double", "decimal",
                                           "date", "time",    "date-time", "text",   "bytes"};
  throw DatabaseError(std::string("cannot convert a ") + kTypeNames[static_cast<int>(v.type())] + " value to " +
                          sqlTypeName(c) + suffix(param),
                      -303, isc_convert_error, "22018", {}, std::string(param));
}

[[noreturn]] void overflowError(std::string_view param) {
  throw DatabaseError(
      "arithmetic exception, numeric overflow, or string truncation | numeric value is out of range" + suffix(param),
      -303, isc_arith_except, "22003", {isc_arith_except, isc_numeric_out_of_range}, std::string(param));
}

[[noreturn]] void truncationError(std::size_t expected, std::size_t actual, std::string_view param) {
  throw DatabaseError(
      "arithmetic exception, numeric overflow, or string truncation | string right truncation | expected length " +
          std::to_string(expected) + ", actual " + std::to_string(actual) + suffix(param),
      -303, isc_arith_except, "22001", {isc_arith_except, isc_string_truncation}, std::string(param));
}

// Numbers written as text: plain decimals exactly, the exponent form through a double.
struct ParsedNumber {
  // When true, `decimal` holds the digits and can be scaled without passing through a double; when
  // false only `real` counts.
  bool exact = false;
  Decimal decimal;
  double real = 0;
};

// "12.50" takes the exact path; "1e3" is no plain decimal and comes back as real 1000 with `exact`
// false.
bool parseNumber(std::string_view raw, ParsedNumber& out) {
  const std::string t = trimBlanks(raw);
  if (t.empty()) return false;
  if (Decimal::parse(t, out.decimal)) {
    out.exact = true;
    out.real = out.decimal.toDouble();
    return true;
  }
  // strtod would also take "inf", "nan" and hexadecimal forms, so only the characters of a decimal
  // number reach it.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
      return false;
  char* end = nullptr;
  out.real = std::strtod(t.c_str(), &end);
  // The whole text has to be used up, so "1e3-" fails; so does "1e999", which strtod turns into
  // infinity.
  return end == t.c_str() + t.size() && std::isfinite(out.real);
}

std::int64_t pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

std::int64_t scaledFromDouble(double v, int decimals, std::string_view param) {
  if (!std::isfinite(v)) overflowError(param);
  const double x = std::round(v * std::pow(10.0, decimals));  // half away from zero
  // The largest int64 has no exact double; the nearest is 2^63, one too many, hence `<` above but
  // `>=` below.
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) overflowError(param);
  return static_cast<std::int64_t>(x);
}

// A value for an integer column of `decimals` decimals (NUMERIC/DECIMAL when above 0).
std::int64_t toScaled(const Value& v, const ColumnInfo& c, std::string_view param) {
  const int decimals = -c.scale;
  switch (v.type()) {
    case Value::Type::Bool:
      return (v.asBool() ? 1 : 0) * pow10(decimals);
    case Value::Type::Int: {
      const std::int64_t factor = pow10(decimals);
      const std::int64_t i = v.asInt();
      // Tested before multiplying, because signed overflow is undefined. A scale of -2 gives the
      // factor 100, and the largest integer let through is 92233720368547758.
      if (i > std::numeric_limits<std::int64_t>::max() / factor ||
          i < std::numeric_limits<std::int64_t>::min() / factor)
        overflowError(param);
      return i * factor;
    }
    case Value::Type::Double:
      return scaledFromDouble(v.asDouble(), decimals, param);
    case Value::Type::Decimal: {
      std::int64_t r;
      if (!v.asDecimal().toScaledInt64(decimals, r)) overflowError(param);
      return r;
    }
    case Value::Type::Text:
    case Value::Type::Bytes: {
      ParsedNumber n;
      if (!parseNumber(v.asBytes(), n)) conversionError(v.asBytes(), param);
      if (!n.exact) return scaledFromDouble(n.real, decimals, param);
      std::int64_t r;
      if (!n.decimal.toScaledInt64(decimals, r)) overflowError(param);
      return r;
    }
    default:
      typeError(v, c, param);
  }
}

double toDouble(const Value& v, const ColumnInfo& c, std::string_view param) {
  switch (v.type()) {
    case Value::Type::Bool:
      return v.asBool() ? 1 : 0;
    case Value::Type::Int:
      return static_cast<double>(v.asInt());
    case Value::Type::Double:
      return v.asDouble();
    case Value::Type::Decimal:
      return v.asDecimal().toDouble();
    case Value::Type::Text:
    case Value::Type::Bytes: {
      ParsedNumber n;
      if (!parseNumber(v.asBytes(), n)) conversionError(v.asBytes(), param);
      return n.real;
    }
    default:
      typeError(v, c, param);
  }
}

// Any date or time value as a point in time: a bare date at midnight, a bare time on the zero day.
DateTime toDateTime(const Value& v, const ColumnInfo& c, std::string_view param) {
  switch (v.type()) {
    case Value::Type::Date:
      return {v.asDate(), {}};
    case Value::Type::Time:
      return {kZeroDay, v.asTime()};
    case Value::Type::DateTime:
      return v.asDateTime();
    case Value::Type::Text:
    case Value::Type::Bytes: {
      const std::string t = trimBlanks(v.asBytes());
      // The column's own form is tried first, then the full date-time form, so a date-time text
      // also suits a DATE column, where bindValue keeps only the day.
      if (c.sqlType == SQL_TYPE_DATE) {
        if (auto d = parseDate(t)) return {*d, {}};
      } else if (c.sqlType == SQL_TYPE_TIME) {
        if (auto tm = parseTime(t)) return {kZeroDay, *tm};
      }
      if (auto dt = parseDateTime(t)) return *dt;
      conversionError(v.asBytes(), param);
    }
    default:
      typeError(v, c, param);
  }
}

// Integers and text differ: the integer 2 is true, the text "2" a conversion error. Doubles and
// decimals are refused as a type error.
bool toBool(const Value& v, const ColumnInfo& c, std::string_view param) {
  switch (v.type()) {
    case Value::Type::Bool:
      return v.asBool();
    case Value::Type::Int:
      return v.asInt() != 0;
    case Value::Type::Text:
    case Value::Type::Bytes: {
      const std::string t = asciiUpper(trimBlanks(v.asBytes()));
      if (t == "TRUE" || t == "T" || t == "1") return true;
      if (t == "FALSE" || t == "F" || t == "0") return false;
      conversionError(v.asBytes(), param);
    }
    default:
      typeError(v, c, param);
  }
}

// Lays the value out as a two-byte length in the machine's byte order, then the bytes: "abc" takes
// 5. Callers pass at most kMaxVarying bytes, so the casts of the size cut nothing off. The low bit
// set in sqltype marks the value as nullable, which makes the engine look at the indicator.
void setVarying(InputSlot& slot, XSQLVAR& var, std::string_view bytes, short charset) {
  const auto n = static_cast<unsigned short>(bytes.size());
  slot.varying.resize(2 + bytes.size());
  std::memcpy(slot.varying.data(), &n, 2);
  if (!bytes.empty()) std::memcpy(slot.varying.data() + 2, bytes.data(), bytes.size());
  var.sqltype = SQL_VARYING | 1;
  var.sqlsubtype = charset;
  var.sqlscale = 0;
  // A declared length of 0 is not a valid VARCHAR; the length word says 0 anyway.
  var.sqllen = static_cast<ISC_SHORT>(bytes.empty() ? 1 : bytes.size());
  var.sqldata = slot.varying.data();
  slot.indicator = 0;
}

// Without a length word, sqllen alone gives the size. The storage is slot.varying again, so how
// that buffer is to be read depends on sqltype.
void setFixedText(InputSlot& slot, XSQLVAR& var, std::string_view bytes, short charset) {
  slot.varying.assign(bytes);
  var.sqltype = SQL_TEXT | 1;
  var.sqlsubtype = charset;
  var.sqlscale = 0;
  var.sqllen = static_cast<ISC_SHORT>(bytes.size());
  var.sqldata = slot.varying.data();
  slot.indicator = 0;
}

// Describes the marker again from slot.info, since an earlier bind may have left it as VARYING or
// TEXT. The bytes are copied unconverted, so T has to be the column's own binary type: four bytes
// for SQL_LONG, not an int64.
template <class T>
void setFixed(InputSlot& slot, XSQLVAR& var, T value) {
  static_assert(sizeof(T) <= sizeof slot.fixed);
  std::memcpy(slot.fixed, &value, sizeof value);
  var.sqltype = static_cast<ISC_SHORT>(slot.info.sqlType | 1);
  var.sqlsubtype = slot.info.subType;
  var.sqlscale = slot.info.scale;
  var.sqllen = slot.info.length;
  var.sqldata = reinterpret_cast<ISC_SCHAR*>(slot.fixed);
  slot.indicator = 0;
}

// Fifteen significant digits drop the binary noise: the double sum 0.1 + 0.2 becomes "0.3". Large
// values take the exponent form, 1e20 as "1e+20".
std::string formatDouble(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

}  // namespace

// 1858-11-17 becomes 0, the day before it -1, and 1899-12-30 becomes 15018.
ISC_DATE toIscDate(Date d) { return d.dayNumber - kIscEpochDay; }
Date fromIscDate(ISC_DATE d) { return Date{static_cast<std::int32_t>(d + kIscEpochDay)}; }

std::string valueToText(const Value& v) {
  static const ValueSpelling spelling{"TRUE", "FALSE", formatDouble, formatDate, formatTime, formatDateTime};
  return valueText(v, spelling);
}

// The indicator -1 alone makes the value null. The pending state is cleared so that a BLOB bound
// earlier to this slot is not written for it.
void bindNull(InputSlot& slot, XSQLVAR& var) {
  slot.pendingBlob = false;
  slot.blobBytes.clear();
  var.sqltype = static_cast<ISC_SHORT>(slot.info.sqlType | 1);
  var.sqlsubtype = slot.info.subType;
  var.sqlscale = slot.info.scale;
  var.sqllen = slot.info.length;
  var.sqldata = reinterpret_cast<ISC_SCHAR*>(slot.fixed);
  slot.indicator = -1;
}

// Only a non-null BLOB value still described as VARYING qualifies, so a second call on the same
// value returns false.
bool blobTextToPending(InputSlot& slot, XSQLVAR& var) {
  if (slot.info.sqlType != SQL_BLOB || slot.pendingBlob || slot.indicator < 0 || (var.sqltype & ~1) != SQL_VARYING)
    return false;
  // Leaves out the two-byte length word that setVarying put in front.
  slot.blobBytes = slot.varying.substr(2);
  slot.pendingBlob = true;
  // Puts the marker back to its BLOB type with a zero id as placeholder; the real id exists only
  // once the BLOB is created.
  setFixed(slot, var, ISC_QUAD{0, 0});
  return true;
}

void bindValue(InputSlot& slot, XSQLVAR& var, const Value& v, std::string_view param, bool blobAsText) {
  const ColumnInfo& c = slot.info;
  slot.pendingBlob = false;
  slot.blobBytes.clear();
  if (v.isNull()) return bindNull(slot, var);

  const bool textual = v.type() == Value::Type::Text || v.type() == Value::Type::Bytes;
  switch (c.sqlType) {
    case SQL_TEXT:
    case SQL_VARYING: {
      const std::string converted = textual ? std::string() : valueToText(v);
      const std::string& bytes = textual ? v.asBytes() : converted;
      // Longer values the engine checks itself (trailing blanks may be cut); past this it cannot.
      if (bytes.size() > kMaxText) truncationError(static_cast<std::size_t>(c.length), bytes.size(), param);
      // A VARCHAR's length word leaves room for 32765 bytes; the longest CHAR takes fixed text.
      if (bytes.size() > kMaxVarying) return setFixedText(slot, var, bytes, c.subType);
      return setVarying(slot, var, bytes, c.subType);
    }
    // The text form passes charset 0 because a BLOB's subType is its BLOB sub-type, not a
    // character set as for CHAR and VARCHAR.
    case SQL_BLOB: {
      const std::string converted = textual ? std::string() : valueToText(v);
      const std::string& bytes = textual ? v.asBytes() : converted;
      // Short BLOBs travel as text and the engine makes the BLOB: no extra round trips.
      if (blobAsText && bytes.size() <= kMaxVarying) return setVarying(slot, var, bytes, 0);
      slot.blobBytes = bytes;
      slot.pendingBlob = true;
      setFixed(slot, var, ISC_QUAD{0, 0});
      return;
    }
    default:
      break;
  }

  // Every other column: an empty text is NULL, a non-empty one is parsed.
  if (textual && v.asBytes().empty()) return bindNull(slot, var);
  // An empty text has become NULL by now, but one of blanks only has not: for a number column it
  // trims to nothing and is a conversion error.
  switch (c.sqlType) {
    case SQL_SHORT: {
      // The range applies to the scaled integer: with two decimals 327.67 is stored as 32767 and
      // fits, while 327.68 overflows.
      const std::int64_t r = toScaled(v, c, param);
      if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max())
        overflowError(param);
      return setFixed(slot, var, static_cast<std::int16_t>(r));
    }
    case SQL_LONG: {
      const std::int64_t r = toScaled(v, c, param);
      if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        overflowError(param);
      return setFixed(slot, var, static_cast<std::int32_t>(r));
    }
    case SQL_INT64:
      return setFixed(slot, var, static_cast<std::int64_t>(toScaled(v, c, param)));
    case SQL_FLOAT: {
      const double d = toDouble(v, c, param);
      // Checked before narrowing, because converting a double beyond float's range is undefined;
      // 1e39 is refused.
      if (std::fabs(d) > FLT_MAX) overflowError(param);
      return setFixed(slot, var, static_cast<float>(d));
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return setFixed(slot, var, toDouble(v, c, param));
    case SQL_TYPE_DATE:
      return setFixed(slot, var, static_cast<ISC_DATE>(toIscDate(toDateTime(v, c, param).date)));
    case SQL_TYPE_TIME: {
      // A bare date counts as midnight and gives 0 ticks. The last tick allowed is 863999999;
      // 24:00:00 would be 864000000 and is refused.
      const Time t = toDateTime(v, c, param).time;
      if (t.ticks < 0 || t.ticks >= Time::kTicksPerDay) overflowError(param);
      return setFixed(slot, var, static_cast<ISC_TIME>(t.ticks));
    }
    case SQL_TIMESTAMP: {
      const DateTime dt = toDateTime(v, c, param);
      if (dt.time.ticks < 0 || dt.time.ticks >= Time::kTicksPerDay) overflowError(param);
      return setFixed(slot, var, ISC_TIMESTAMP{toIscDate(dt.date), static_cast<ISC_TIME>(dt.time.ticks)});
    }
    case SQL_BOOLEAN:
      return setFixed(slot, var, static_cast<unsigned char>(toBool(v, c, param) ? 1 : 0));
    case SQL_NULL:
      // A marker the engine typed only as "some value" (as in `? is null`): the data is unused.
      return setFixed(slot, var, std::int64_t{0});
    default:
      typeError(v, c, param);
  }
}

}  // namespace halvoris::db
