// The C runtime's 64-bit conversions and the file's own FILETIME (100-nanosecond steps since
// 1601), with no 32-bit time_t on the way.

#include <windows.h>

#include <ctime>

#include "common/file_time.h"

namespace halvoris {

namespace {
// 11,644,473,600 seconds lie between 1601 and 1970, each of ten million steps.
constexpr long long kUnixEpochIn1601Steps = 116444736000000000LL;
constexpr long long kStepsPerSecond = 10000000LL;
}  // namespace

std::int64_t platform::makeTime(std::tm& t) { return static_cast<std::int64_t>(_mktime64(&t)); }

bool platform::localTime(std::int64_t seconds, std::tm& t) {
  const __time64_t s = seconds;
  return _localtime64_s(&t, &s) == 0;
}

bool setLastWriteTime(const std::filesystem::path& file, std::int64_t seconds) {
  const long long steps = seconds * kStepsPerSecond + kUnixEpochIn1601Steps;
  // FILETIME counts from 1601, so an earlier moment has no value to store.
  if (steps < 0) return false;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFF);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(steps) >> 32);
  // Write access to the attributes is enough for setting times, and the backup flag lets the call
  // open folders too.
  HANDLE h = CreateFileW(file.wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The null pointers leave the creation and access times as they are.
  const bool ok = SetFileTime(h, nullptr, nullptr, &ft) != 0;
  CloseHandle(h);
  return ok;
}

std::int64_t lastWriteTime(const std::filesystem::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file.wstring().c_str(), GetFileExInfoStandard, &data)) return -1;
  // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
  const unsigned long long steps =
      (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // The division drops the fraction: 15,000,000 steps past the start of 1970 give 1.
  return (static_cast<long long>(steps) - kUnixEpochIn1601Steps) / kStepsPerSecond;
}

}  // namespace halvoris
