#pragma once
// File times in whole seconds since 1970 (UTC), 64 bits wide on every platform: on 32-bit
// Windows the C runtime's time_t, and std::filesystem's times built on it, end in 2038, while
// ZIP archives store local wall-clock times up to 2107.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace halvoris {

// A wall-clock time of the local time zone.
struct LocalClock {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The moment a local wall-clock time stands for; -1 when it is no valid time.
std::int64_t secondsOfLocalClock(const LocalClock& clock);
LocalClock localClockOfSeconds(std::int64_t seconds);

// Now on the local clock, through the platform's conversion (64-bit and thread-safe everywhere);
// all zero when the clock cannot be read.
std::tm nowOnLocalClock();
// Now on the local clock in strftime's `format`; empty when the clock cannot be read.
std::string nowAsLocalText(const char* format = "%Y-%m-%d %H:%M:%S");
// A time of the local clock as text, by strftime's `format`.
std::string localClockText(const std::tm& t, const char* format);

// An MS-DOS date and time, as ZIP entries store them (two-second steps).
LocalClock localClockOfDos(std::uint16_t dosDate, std::uint16_t dosTime);

// False when the time cannot be set.
bool setLastWriteTime(const std::filesystem::path& file, std::int64_t seconds);

// -1 when the time cannot be read.
std::int64_t lastWriteTime(const std::filesystem::path& file);

namespace platform {
// The C library's local-time conversions, with 64-bit seconds on every platform.
std::int64_t makeTime(std::tm& t);
bool localTime(std::int64_t seconds, std::tm& t);
}  // namespace platform

}  // namespace halvoris
