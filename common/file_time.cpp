#include "common/file_time.h"

namespace halvoris {

LocalClock localClockOfDos(std::uint16_t dosDate, std::uint16_t dosTime) {
  LocalClock c;
  c.year = 1980 + (dosDate >> 9);
  c.month = (dosDate >> 5) & 0x0F;
  c.day = dosDate & 0x1F;
  c.hour = dosTime >> 11;
  c.minute = (dosTime >> 5) & 0x3F;
  c.second = (dosTime & 0x1F) * 2;
  return c;
}

}  // namespace halvoris
