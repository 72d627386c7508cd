// Straight through SetFileTime, in 100-nanosecond steps since 1601, with no 32-bit time on the way.
#ifdef _WIN32

#include <windows.h>

#include "common/file_time.h"

namespace halvoris {

namespace {
constexpr long long kUnixEpochIn1601Steps = 116444736000000000LL;
}  // namespace

bool setLastWriteTime(const std::filesystem::path& file, std::time_t time) {
  const long long steps = static_cast<long long>(time) * 10000000LL + kUnixEpochIn1601Steps;
  if (steps < 0) return false;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFF);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(steps) >> 32);
  HANDLE h = CreateFileW(file.wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = SetFileTime(h, nullptr, nullptr, &ft) != 0;
  CloseHandle(h);
  return ok;
}

std::time_t lastWriteTime(const std::filesystem::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file.wstring().c_str(), GetFileExInfoStandard, &data)) return -1;
  const long long steps =
      static_cast<long long>((static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime);
  return static_cast<std::time_t>((steps - kUnixEpochIn1601Steps) / 10000000LL);
}

}  // namespace halvoris

#endif
