#pragma once
// The local wall clock of a moment, used when old documents that stored UTC
// instants are brought into the local date-times records keep.
#include <cstdint>
#include <string>

namespace sarn {

struct WallClock {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The system's local wall-clock reading at `ms` milliseconds since the epoch.
// Natively from the C library's zone rules; in WebAssembly from the web
// view's own Date, so it follows the user's zone there too.
WallClock localWallClockOfUtc(std::int64_t ms);

// The reading of `ms` in UTC.
WallClock utcWallClock(std::int64_t ms);

// "YYYY-MM-DDTHH:MM:SS", or "YYYY-MM-DDTHH:MM" without seconds.
std::string wallClockText(const WallClock& clock, bool withSeconds = true);

}  // namespace sarn
