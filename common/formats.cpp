/*
 * Turns dates and times into text and back under one process-wide set of formats, which
 * ApplyLocaleFormats replaces. The format functions pass a stored pattern to formatWithPattern,
 * which walks it run by run. The parse functions split text at the stored separator, check the
 * ranges and only then build a value, so a bad text gives an empty optional. Because both
 * directions read the same settings, a change of formats also changes which texts are accepted.
 */
#include "common/formats.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "common/ascii_case.h"

namespace halvoris {

namespace {

// Built on first use, so code that runs during static initialisation can call it too.
LocaleFormats& formats() {
  static LocaleFormats f;
  return f;
}

// The sign goes before the zeros and is not counted in the width: pad(-5, 2) gives "-05".
std::string pad(int v, int width) {
  std::string s = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return v < 0 ? "-" + s : s;
}

// Needs a month from 1 to 12, as it indexes the table; 2000 is a leap year, 1900 is not.
int daysInMonth(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return d[m - 1];
}

// Splits "12-3-2005" style text into numbers at the separator; false on anything else.
bool splitNumbers(std::string_view text, char sep, std::vector<int>& out, std::size_t expected) {
  out.clear();
  std::size_t i = 0;
  while (true) {
    std::size_t j = i;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // An empty run rejects texts such as "12-" or "12--3"; nine digits at most keep std::stoi
    // within int.
    if (j == i || j - i > 9) return false;
    out.push_back(std::stoi(std::string(text.substr(i, j - i))));
    if (j == text.size()) break;
    if (text[j] != sep) return false;
    i = j + 1;
  }
  return out.size() == expected;
}

}  // namespace

const LocaleFormats& localeFormats() { return formats(); }

void ApplyLocaleFormats() {
  LocaleFormats& f = formats();
  f.dateSeparator = '-';
  f.shortDateFormat = "yyyy-MM-dd";
  f.longDateFormat = "yyyy'年'M'月'd'日'";
  f.timeSeparator = ':';
  f.shortTimeFormat = "HH:mm:ss";
  f.longTimeFormat = "HH:mm:ss";
}

std::string formatWithPattern(std::string_view p, const DateTime& v) {
  int y, mo, d;
  v.date.toYmd(y, mo, d);
  // Ticks are tenths of a millisecond; what is left below one millisecond is dropped.
  const int ms = v.time.ticks / 10;
  const int h = ms / 3600000, mi = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
  std::string out;
  bool afterHour = false;
  std::size_t i = 0;
  auto run = [&](char c) {
    std::size_t n = 0;
    while (i + n < p.size() && asciiLower(p[i + n]) == c) ++n;
    return n;
  };
  while (i < p.size()) {
    const char c = p[i];
    const char lc = asciiLower(c);
    if (c == '\'' || c == '"') {
      const std::size_t e = p.find(c, i + 1);
      // Without a closing quote, the rest of the pattern is literal text.
      out += p.substr(i + 1, (e == std::string_view::npos ? p.size() : e) - i - 1);
      i = e == std::string_view::npos ? p.size() : e + 1;
      continue;
    }
    if (c == '/') {
      out += formats().dateSeparator;
      ++i;
      continue;
    }
    if (c == ':') {
      out += formats().timeSeparator;
      ++i;
      continue;
    }
    std::size_t n = run(lc);
    switch (lc) {
      case 'y':
        out += n <= 2 ? pad(y % 100, 2) : pad(y, 4);
        break;
      case 'd':
        out += n >= 2 ? pad(d, 2) : std::to_string(d);
        break;
      case 'h':
        out += n >= 2 ? pad(h, 2) : std::to_string(h);
        afterHour = true;
        break;
      case 'm':
        // An hour makes just the next m run minutes: in "HH:mm MM" the second run is the month.
        if (afterHour) {
          out += n >= 2 ? pad(mi, 2) : std::to_string(mi);
          afterHour = false;
        } else
          out += n >= 2 ? pad(mo, 2) : std::to_string(mo);
        break;
      case 's':
        out += n >= 2 ? pad(s, 2) : std::to_string(s);
        break;
      case 'z':
        out += n >= 3 ? pad(z, 3) : std::to_string(z);
        break;
      // Other characters are copied one at a time, with their case kept.
      default:
        out += c;
        n = 1;
        break;
    }
    i += n;
  }
  return out;
}

std::string formatDate(Date d) { return formatWithPattern(formats().shortDateFormat, {d, {}}); }
std::string formatLongDate(Date d) { return formatWithPattern(formats().longDateFormat, {d, {}}); }
std::string formatTime(Time t) { return formatWithPattern(formats().longTimeFormat, {Date::fromYmd(1899, 12, 30), t}); }
std::string formatDateTime(const DateTime& dt) {
  if (dt.time.ticks == 0) return formatDate(dt.date);
  return formatDate(dt.date) + " " + formatTime(dt.time);
}

std::optional<Date> parseDate(std::string_view text) {
  // The order of year, month and day follows the short date format.
  const std::string& f = formats().shortDateFormat;
  // "yyyy-MM-dd" gives "ymd" and "M/d/yyyy" gives "mdy"; repeats of a letter add nothing.
  std::string order;
  for (char c : f) {
    const char lc = asciiLower(c);
    if ((lc == 'y' || lc == 'm' || lc == 'd') && order.find(lc) == std::string::npos) order += lc;
  }
  if (order.size() != 3) order = "ymd";
  std::vector<int> n;
  if (!splitNumbers(text, formats().dateSeparator, n, 3)) return std::nullopt;
  int y = 0, m = 0, d = 0;
  for (std::size_t i = 0; i < 3; ++i) (order[i] == 'y' ? y : order[i] == 'm' ? m : d) = n[i];
  // The month is tested before daysInMonth runs, which relies on it.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
  return Date::fromYmd(y, m, d);
}

std::optional<Time> parseTime(std::string_view text) {
  // HH:mm[:ss[.zzz]]
  int ms = 0;
  const std::size_t dot = text.find('.');
  if (dot != std::string_view::npos) {
    std::string_view frac = text.substr(dot + 1);
    if (frac.empty() || frac.size() > 3) return std::nullopt;
    for (char c : frac)
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Zeros are added on the right, as for a decimal fraction: ".5" is 500 ms and ".05" is 50 ms.
    ms = std::stoi(std::string(frac) + std::string(3 - frac.size(), '0'));
    text = text.substr(0, dot);
  }
  std::vector<int> n;
  // splitNumbers empties its output at each call, so the second try keeps nothing of the first;
  // missing seconds count as 0.
  if (!splitNumbers(text, formats().timeSeparator, n, 3)) {
    if (!splitNumbers(text, formats().timeSeparator, n, 2)) return std::nullopt;
    n.push_back(0);
  }
  if (n[0] > 23 || n[1] > 59 || n[2] > 59) return std::nullopt;
  return Time::fromHms(n[0], n[1], n[2], ms);
}

std::optional<DateTime> parseDateTime(std::string_view text) {
  const std::size_t sp = text.find(' ');
  // A date alone means midnight, which is the form formatDateTime writes for it.
  if (sp == std::string_view::npos) {
    if (auto d = parseDate(text)) return DateTime{*d, {}};
    return std::nullopt;
  }
  auto d = parseDate(text.substr(0, sp));
  auto t = parseTime(text.substr(sp + 1));
  if (!d || !t) return std::nullopt;
  return DateTime{*d, *t};
}

}  // namespace halvoris
