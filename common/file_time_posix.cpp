// time_t is 64 bits wide here: the C library converts, std::filesystem sets and reads.
#ifndef _WIN32

#include <chrono>
#include <ctime>
#include <system_error>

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
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&t));
}

LocalClock localClockOfSeconds(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool setLastWriteTime(const std::filesystem::path& file, std::int64_t seconds) {
  std::error_code ec;
  std::filesystem::last_write_time(
      file,
      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(seconds))), ec);
  return !ec;
}

std::int64_t lastWriteTime(const std::filesystem::path& file) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(file, ec);
  if (ec) return -1;
  return static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t)));
}

}  // namespace halvoris

#endif
