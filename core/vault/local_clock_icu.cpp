// Native build: the C library's zone rules (TZ and the zone database).
#include <ctime>

#include "vault/local_clock.h"

namespace sarn {

WallClock localWallClockOfUtc(std::int64_t ms) {
  std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return utcWallClock(ms);
  WallClock c;
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  return c;
}

}  // namespace sarn
