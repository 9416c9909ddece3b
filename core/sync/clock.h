#pragma once
// Hybrid logical clock stamps: wall time in milliseconds, a counter that
// orders events within one millisecond (or while the wall clock stands still
// or runs back), and the device that made the event. Stamps are totally
// ordered: wall, then counter, then device id. Their text form
// "{wall:13 digits}-{counter:4 hex}-{device}" sorts the same way as the stamps
// for device ids of one length.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarn::sync {

struct Stamp {
  std::int64_t wall = 0;      // ms since 1970 UTC
  std::uint32_t counter = 0;  // at most 0xffff
  std::string device;         // 1 to 40 of [a-z0-9]

  // -1, 0 or 1: wall, then counter, then device id. (Written out: not every
  // standard library this builds with compares strings three ways.)
  int compare(const Stamp& o) const {
    if (wall != o.wall) return wall < o.wall ? -1 : 1;
    if (counter != o.counter) return counter < o.counter ? -1 : 1;
    const int d = device.compare(o.device);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
  }
  bool operator==(const Stamp& o) const { return compare(o) == 0; }
  bool operator!=(const Stamp& o) const { return compare(o) != 0; }
  bool operator<(const Stamp& o) const { return compare(o) < 0; }
  bool operator>(const Stamp& o) const { return compare(o) > 0; }
  bool operator<=(const Stamp& o) const { return compare(o) <= 0; }
  bool operator>=(const Stamp& o) const { return compare(o) >= 0; }

  std::string text() const;
  // Nothing when the text is not a stamp.
  static std::optional<Stamp> parse(std::string_view text);
};

// Whether a device id is well formed (1 to 40 of a-z and 0-9).
bool validDeviceId(std::string_view id);

// The clock of one device: the last stamp it gave or saw.
class Clock {
 public:
  explicit Clock(std::string device);
  Clock(std::string device, Stamp last);

  // A local event at wall time `now`: a stamp later than every stamp given or seen.
  Stamp tick(std::int64_t now);
  // A stamp received from another device at wall time `now`: the clock moves
  // past it, so the next local stamp is later than it.
  void receive(const Stamp& seen, std::int64_t now);

  const Stamp& last() const { return last_; }

 private:
  Stamp last_;
};

}  // namespace sarn::sync
