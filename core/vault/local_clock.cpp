/*
 * Splits a millisecond count into UTC calendar fields by integer arithmetic alone, and formats
 * such fields as text.
 */
#include <cstdio>

#include "vault/local_clock.h"

namespace sarn {

WallClock utcWallClock(std::int64_t ms) {
  // Rounds down, also before the epoch: -1 ms gives day -1 with 86399999 ms left, so 23:59:59.
  // Plain division would give day 0 and a negative rest.
  std::int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  std::int64_t rest = ms - days * 86400000;
  // civil from days (Howard Hinnant's algorithm)
  std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  WallClock c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // `mp` counts months from March, so 10 and 11 are January and February, which belong to the next
  // calendar year; the line below adds it.
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
  c.hour = static_cast<int>(rest / 3600000);
  c.minute = static_cast<int>(rest / 60000 % 60);
  c.second = static_cast<int>(rest / 1000 % 60);
  return c;
}

std::string wallClockText(const WallClock& c, bool withSeconds) {
  char buf[48];
  if (withSeconds)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
  return buf;
}

}  // namespace sarn
