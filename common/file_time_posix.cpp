// time_t is 64 bits wide here: the C library converts, std::filesystem sets and reads.

#include <chrono>
#include <ctime>
#include <system_error>

#include "common/file_time.h"

namespace halvoris {

// mktime reads the fields as local time and also normalises them in the caller's struct.
std::int64_t platform::makeTime(std::tm& t) { return static_cast<std::int64_t>(std::mktime(&t)); }

bool platform::localTime(std::int64_t seconds, std::tm& t) {
  const std::time_t s = static_cast<std::time_t>(seconds);
  return localtime_r(&s, &t) != nullptr;
}

bool setLastWriteTime(const std::filesystem::path& file, std::int64_t seconds) {
  std::error_code ec;
  // The file clock may have another epoch than the system clock, so the time is converted, not
  // just recounted.
  std::filesystem::last_write_time(
      file,
      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(seconds))), ec);
  return !ec;
}

std::int64_t lastWriteTime(const std::filesystem::path& file) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(file, ec);
  // On failure the library returns the smallest file time, which must not pass for a real one.
  if (ec) return -1;
  return static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t)));
}

}  // namespace halvoris
