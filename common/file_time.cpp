/*
 * Converts between epoch seconds, local wall-clock fields, packed MS-DOS words and text, leaving
 * time-zone rules to platform::makeTime and platform::localTime.
 */
#include "common/file_time.h"

namespace halvoris {

std::int64_t secondsOfLocalClock(const LocalClock& c) {
  std::tm t{};
  t.tm_year = c.year - 1900;
  t.tm_mon = c.month - 1;
  t.tm_mday = c.day;
  t.tm_hour = c.hour;
  t.tm_min = c.minute;
  t.tm_sec = c.second;
  // Negative lets the C library work out whether daylight saving applies; 0 would put summer times
  // an hour off.
  t.tm_isdst = -1;
  return platform::makeTime(t);
}

LocalClock localClockOfSeconds(std::int64_t seconds) {
  std::tm tm{};
  // A failed conversion gives LocalClock's defaults, 1980-01-01 00:00:00, not zeros.
  if (!platform::localTime(seconds, tm)) return {};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::tm nowOnLocalClock() {
  std::tm t{};
  if (!platform::localTime(static_cast<std::int64_t>(std::time(nullptr)), t)) return std::tm{};
  return t;
}

std::string localClockText(const std::tm& t, const char* format) {
  char buf[64] = {};
  std::strftime(buf, sizeof buf, format, &t);
  return buf;
}

std::string nowAsLocalText(const char* format) {
  std::tm t{};
  if (!platform::localTime(static_cast<std::int64_t>(std::time(nullptr)), t)) return {};
  return localClockText(t, format);
}

LocalClock localClockOfDos(std::uint16_t dosDate, std::uint16_t dosTime) {
  LocalClock c;
  // The top seven bits count years from 1980: 0x5A21 unpacks to 2025-01-01. A zero month or day
  // passes through unchecked.
  c.year = 1980 + (dosDate >> 9);
  c.month = (dosDate >> 5) & 0x0F;
  c.day = dosDate & 0x1F;
  c.hour = dosTime >> 11;
  c.minute = (dosTime >> 5) & 0x3F;
  c.second = (dosTime & 0x1F) * 2;
  return c;
}

}  // namespace halvoris
