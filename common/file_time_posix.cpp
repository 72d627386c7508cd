#ifndef _WIN32

#include <chrono>
#include <system_error>

#include "common/file_time.h"

namespace halvoris {

bool setLastWriteTime(const std::filesystem::path& file, std::time_t time) {
  std::error_code ec;
  std::filesystem::last_write_time(file,
                                   std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(time)), ec);
  return !ec;
}

std::time_t lastWriteTime(const std::filesystem::path& file) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(file, ec);
  if (ec) return -1;
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
}

}  // namespace halvoris

#endif
