#pragma once
// The value that travels from a table-file field to a database parameter, and back when a
// column is read. Text stays as code-page-936 bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace halvoris {

// Proleptic Gregorian day number, day 1 = 0001-01-01 (the table files' own numbering).
struct Date {
  std::int32_t dayNumber = 0;

  static Date fromYmd(int year, int month, int day);
  void toYmd(int& year, int& month, int& day) const;
  // yyyy-MM-dd, whatever the process-wide formats say (for SQL literals and machine-read output).
  std::string isoText() const;
  friend bool operator==(Date, Date) = default;
};

// Time of day in ticks of 1/10000 s, the database's resolution; table files carry milliseconds.
struct Time {
  std::int32_t ticks = 0;

  static constexpr std::int32_t kTicksPerSecond = 10000;
  static constexpr std::int32_t kTicksPerDay = 86400 * kTicksPerSecond;
  static Time fromHms(int hour, int minute, int second, int milliseconds = 0);
  friend bool operator==(Time, Time) = default;
};

// The date of now in the local time zone.
Date today();

struct DateTime {
  Date date;
  Time time;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// An exact decimal as canonical text: optional '-', at least one integer digit without
// leading zeros, then '.' and exactly `scale` digits when scale > 0 ("-123.45", "0", "7.000").
struct Decimal {
  std::string text;

  // Parses "[+-]digits[.digits]"; returns false on anything else.
  static bool parse(std::string_view in, Decimal& out);
  int scale() const;
  bool negative() const;
  // Rounds to `scale` decimals, half away from zero as the database does; false on overflow.
  bool toScaledInt64(int scale, std::int64_t& out) const;
  // Rounds to an integer, ties to even; false on overflow.
  bool toInt64HalfEven(std::int64_t& out) const;
  double toDouble() const;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

// Bytes that are text (code page 936) and bytes that are binary are kept apart so that a
// front end can show them; both bind to text and BLOB columns alike.
struct Text {
  std::string bytes;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Bytes {
  std::string bytes;
  friend bool operator==(const Bytes&, const Bytes&) = default;
};

class Value {
 public:
  enum class Type { Null, Bool, Int, Double, Decimal, Date, Time, DateTime, Text, Bytes };

  Value() = default;
  Value(bool v) : v_(v) {}
  Value(std::int64_t v) : v_(v) {}
  Value(int v) : v_(static_cast<std::int64_t>(v)) {}
  Value(double v) : v_(v) {}
  Value(halvoris::Decimal v) : v_(std::move(v)) {}
  Value(halvoris::Date v) : v_(v) {}
  Value(halvoris::Time v) : v_(v) {}
  Value(halvoris::DateTime v) : v_(v) {}
  Value(halvoris::Text v) : v_(std::move(v)) {}
  Value(halvoris::Bytes v) : v_(std::move(v)) {}

  static Value text(std::string bytes) { return Value(halvoris::Text{std::move(bytes)}); }
  static Value bytes(std::string bytes) { return Value(halvoris::Bytes{std::move(bytes)}); }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }

  bool asBool() const { return std::get<bool>(v_); }
  std::int64_t asInt() const { return std::get<std::int64_t>(v_); }
  double asDouble() const { return std::get<double>(v_); }
  const halvoris::Decimal& asDecimal() const { return std::get<halvoris::Decimal>(v_); }
  halvoris::Date asDate() const { return std::get<halvoris::Date>(v_); }
  halvoris::Time asTime() const { return std::get<halvoris::Time>(v_); }
  halvoris::DateTime asDateTime() const { return std::get<halvoris::DateTime>(v_); }
  // The bytes of a Text or Bytes value.
  const std::string& asBytes() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, halvoris::Decimal, halvoris::Date, halvoris::Time,
               halvoris::DateTime, halvoris::Text, halvoris::Bytes>
      v_;
};

}  // namespace halvoris
