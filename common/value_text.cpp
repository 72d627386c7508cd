/*
 * Turns a Value into text according to its type. Where callers differ (truth, numbers, dates and
 * times) the text comes from the spelling they pass in; the other types have one text for every
 * caller. isoSpelling() hands out one such spelling, built on first use from the helpers below.
 */
#include "common/value_text.h"

#include <charconv>
#include <cstdio>

namespace halvoris {

std::string valueText(const Value& v, const ValueSpelling& spelling) {
  switch (v.type()) {
    case Value::Type::Null:
      return {};
    case Value::Type::Bool:
      return std::string(v.asBool() ? spelling.trueText : spelling.falseText);
    case Value::Type::Int:
      return std::to_string(v.asInt());
    case Value::Type::Double:
      return spelling.number(v.asDouble());
    case Value::Type::Decimal:
      return v.asDecimal().text;
    case Value::Type::Date:
      return spelling.date(v.asDate());
    case Value::Type::Time:
      return spelling.time(v.asTime());
    case Value::Type::DateTime:
      return spelling.dateTime(v.asDateTime());
    case Value::Type::Text:
    case Value::Type::Bytes:
      return v.asBytes();
  }
  return {};
}

namespace {

std::string shortestNumber(double d) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  // to_chars writes no terminator, so r.ptr marks the end. The longest shortest-form double takes
  // 24 characters, which fits the buffer.
  return std::string(buf, r.ptr);
}

std::string clockText(Time t, bool millis) {
  // Ten ticks make a millisecond and the remainder is cut, not rounded: 452967899 ticks give
  // 45296789 ms, shown as 12:34:56.789.
  const int ms = t.ticks / 10;
  char buf[32];
  if (millis)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
  return buf;
}

std::string isoDate(Date d) { return d.isoText(); }
std::string isoTime(Time t) { return clockText(t, false); }
std::string isoDateTime(const DateTime& dt) { return dt.date.isoText() + " " + clockText(dt.time, true); }

}  // namespace

const ValueSpelling& isoSpelling() {
  static const ValueSpelling spelling{"true", "false", shortestNumber, isoDate, isoTime, isoDateTime};
  return spelling;
}

}  // namespace halvoris
