/*
 * Does the calendar, clock and decimal arithmetic behind the value types. Dates are split into a
 * 400-year era and a remainder, so std::chrono only handles years near the first era, and the era
 * is added back afterwards. Decimals stay text: parse makes them canonical, scaleDigits cuts the
 * digits, the caller picks the rounding, and digitsToInt64 builds the integer and reports
 * overflow.
 */
#include "common/value.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "common/file_time.h"

namespace halvoris {

namespace {

namespace chr = std::chrono;

// Day 1 is 0001-01-01, the table files' own numbering.
constexpr chr::sys_days kDayZero = chr::sys_days{chr::year{1} / chr::January / 1} - chr::days{1};

// The calendar's years end at 32767, a table file's day numbers reach 5.8 million years either
// way; the Gregorian calendar repeats every 400 years, so whole eras are counted apart.
constexpr std::int64_t kYearsPerEra = 400, kDaysPerEra = 146097;

// Division in C++ truncates toward zero; this rounds down, so floorDiv(-1, 400) is -1 and not 0.
// Dates before year 1 depend on it.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

Date Date::fromYmd(int year, int month, int day) {
  // Subtracting 1 keeps year 400 in era 0. Year 2024 gives era 5 and year 24; year 0 gives era -1
  // and year 400.
  const std::int64_t era = floorDiv(year - 1, kYearsPerEra);
  const int yearInEra = static_cast<int>(year - era * kYearsPerEra);  // 1 to 400
  // A day past the month's end counts on into the next months.
  const chr::sys_days first{chr::year{yearInEra} / chr::month{static_cast<unsigned>(month)} / 1};
  // The first of the month already counts as a day, hence the -1: 0001-01-01 gives 0 + 1 + 1 - 1 =
  // 1. Day 31 of April comes out as 1 May.
  return Date{static_cast<std::int32_t>(era * kDaysPerEra + (first - kDayZero).count() + day - 1)};
}

void Date::toYmd(int& year, int& month, int& day) const {
  // Days count from 1, so 1 is taken off first: day 146097, the last of year 400, stays in era 0.
  // Day 0 falls in era -1 and becomes 31 December of year 0.
  const std::int64_t era = floorDiv(static_cast<std::int64_t>(dayNumber) - 1, kDaysPerEra);
  const chr::year_month_day date{kDayZero + chr::days{dayNumber - era * kDaysPerEra}};
  year = static_cast<int>(era * kYearsPerEra + static_cast<int>(date.year()));
  month = static_cast<int>(static_cast<unsigned>(date.month()));
  day = static_cast<int>(static_cast<unsigned>(date.day()));
}

Date today() {
  const auto seconds = chr::duration_cast<chr::seconds>(chr::system_clock::now().time_since_epoch()).count();
  const LocalClock now = localClockOfSeconds(static_cast<std::int64_t>(seconds));
  return Date::fromYmd(now.year, now.month, now.day);
}

std::string Date::isoText() const {
  int y, m, d;
  toYmd(y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

Time Time::fromHms(int hour, int minute, int second, int milliseconds) {
  // A millisecond is 10 ticks, so 00:00:01.500 gives 15000. The parts are not range-checked.
  return Time{((hour * 60 + minute) * 60 + second) * kTicksPerSecond + milliseconds * 10};
}

// `out` is written only on success. Digits may be missing on one side of the point: ".5" becomes
// "0.5" and "5." becomes "5".
bool Decimal::parse(std::string_view in, Decimal& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < in.size() && (in[i] == '+' || in[i] == '-')) {
    neg = in[i] == '-';
    ++i;
  }
  std::string intPart, fracPart;
  while (i < in.size() && in[i] >= '0' && in[i] <= '9') intPart += in[i++];
  if (i < in.size() && in[i] == '.') {
    ++i;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9') fracPart += in[i++];
  }
  if (i != in.size() || (intPart.empty() && fracPart.empty())) return false;
  std::size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
  // Zero loses its sign, so "-0.00" is stored as "0.00". Equality compares the text, and a kept
  // sign would make the two differ.
  const bool zero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
  out.text = (neg && !zero ? "-" : "") + intPart + (fracPart.empty() ? "" : "." + fracPart);
  return true;
}

int Decimal::scale() const {
  const auto dot = text.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

bool Decimal::negative() const { return !text.empty() && text[0] == '-'; }

namespace {

// Digits of the value scaled to `scale` decimals without rounding, plus the first dropped digit
// and whether any later dropped digit is non-zero.
struct Scaled {
  std::string digits;
  int firstDropped = 0;
  bool restNonZero = false;
};

// The sign is left out of the digits. At scale 2, "-12.345" gives digits "1234" with firstDropped
// 5 and restNonZero false; "7" is padded to "700".
Scaled scaleDigits(const Decimal& d, int scale) {
  std::string t = d.negative() ? d.text.substr(1) : d.text;
  const auto dot = t.find('.');
  std::string ip = dot == std::string::npos ? t : t.substr(0, dot);
  std::string fp = dot == std::string::npos ? std::string() : t.substr(dot + 1);
  Scaled s;
  if (static_cast<int>(fp.size()) <= scale) {
    fp.append(static_cast<std::size_t>(scale) - fp.size(), '0');
  } else {
    s.firstDropped = fp[static_cast<std::size_t>(scale)] - '0';
    s.restNonZero = fp.find_first_not_of('0', static_cast<std::size_t>(scale) + 1) != std::string::npos;
    fp.resize(static_cast<std::size_t>(scale));
  }
  s.digits = ip + fp;
  return s;
}

// `roundUp` adds one to the magnitude, so it moves away from zero for either sign. On overflow the
// result is false and `out` is untouched.
bool digitsToInt64(const std::string& digits, bool negative, bool roundUp, std::int64_t& out) {
  // Accumulate as a negative number so that INT64_MIN fits.
  std::int64_t acc = 0;
  const std::int64_t lim = std::numeric_limits<std::int64_t>::min();
  for (char c : digits) {
    const int dgt = c - '0';
    if (acc < lim / 10) return false;
    acc *= 10;
    // Compared in this form because acc - dgt could itself overflow.
    if (acc < lim + dgt) return false;
    acc -= dgt;
  }
  if (roundUp) {
    if (acc == lim) return false;
    acc -= 1;
  }
  if (!negative) {
    // The magnitude 9223372036854775808 fits only with a minus sign.
    if (acc == lim) return false;
    acc = -acc;
  }
  out = acc;
  return true;
}

}  // namespace

bool Decimal::toScaledInt64(int targetScale, std::int64_t& out) const {
  if (text.empty() || targetScale < 0) return false;
  const Scaled s = scaleDigits(*this, targetScale);
  // The first dropped digit alone decides half away from zero: at scale 2, 2.345 gives 235 and
  // -2.345 gives -235.
  return digitsToInt64(s.digits, negative(), s.firstDropped >= 5, out);
}

bool Decimal::toInt64HalfEven(std::int64_t& out) const {
  if (text.empty()) return false;
  const Scaled s = scaleDigits(*this, 0);
  bool up = s.firstDropped > 5 || (s.firstDropped == 5 && s.restNonZero);
  // An exact tie rounds up only from an odd last digit: 2.5 gives 2 and 3.5 gives 4, while 2.51 is
  // no tie and gives 3.
  if (s.firstDropped == 5 && !s.restNonZero) up = ((s.digits.back() - '0') % 2) == 1;
  return digitsToInt64(s.digits, negative(), up, out);
}

double Decimal::toDouble() const { return std::strtod(text.c_str(), nullptr); }

// A value holding neither Text nor Bytes makes std::get throw std::bad_variant_access.
const std::string& Value::asBytes() const {
  if (const auto* t = std::get_if<halvoris::Text>(&v_)) return t->bytes;
  return std::get<halvoris::Bytes>(v_).bytes;
}

}  // namespace halvoris
