#pragma once
// The process-wide date and time formats and the conversions that use them.

#include <optional>
#include <string>
#include <string_view>

#include "common/value.h"

namespace halvoris {

struct LocaleFormats {
  char dateSeparator = '/';
  std::string shortDateFormat = "M/d/yyyy";
  std::string longDateFormat = "dddd, MMMM d, yyyy";
  char timeSeparator = ':';
  std::string shortTimeFormat = "h:mm AMPM";
  std::string longTimeFormat = "h:mm:ss AMPM";
};

// The formats in force for this process (before ApplyLocaleFormats: a system-like default).
const LocaleFormats& localeFormats();

// Writes the six settings: "-", "yyyy-MM-dd", "yyyy'年'M'月'd'日'", ":", "HH:mm:ss", "HH:mm:ss".
void ApplyLocaleFormats();

// Formats with a pattern: yyyy, yy, MM, M, dd, d, HH, H, hh, h, mm, m, ss, s, zzz, '/' (date
// separator), ':' (time separator), 'quoted text'. "mm" after an hour means minutes; months otherwise.
std::string formatWithPattern(std::string_view pattern, const DateTime& value);

std::string formatDate(Date d);                  // short date format
std::string formatLongDate(Date d);              // long date format
std::string formatTime(Time t);                  // long time format
std::string formatDateTime(const DateTime& dt);  // short date, blank, long time; time left out at midnight

// Reads text back with the short date format's order and separator, and the time separator;
// empty optional when the text is not a valid date, time or date-time.
std::optional<Date> parseDate(std::string_view text);
std::optional<Time> parseTime(std::string_view text);
std::optional<DateTime> parseDateTime(std::string_view text);

}  // namespace halvoris
