/*
 * Produces and parses the stamps that order events across devices. `tick` and `receive` both move
 * `last_` forward and share `advance` for the cases where wall time alone cannot make the stamp
 * later. The clock's own device id stays in `last_` throughout; received stamps contribute their
 * time and counter.
 */
#include "sync/clock.h"

#include <algorithm>
#include <cstdio>

namespace sarn::sync {

namespace {
constexpr std::uint32_t kMaxCounter = 0xffff;
constexpr std::int64_t kMaxWall = 9999999999999;  // 13 digits: the year 2286

// The counter after `c`; when it would overflow, the wall time moves one
// millisecond on instead, so stamps stay ordered and their text stays fixed-width.
void advance(Stamp& s, std::uint32_t c) {
  // At wall 1000 and counter 0xffff the next stamp is wall 1001, counter 0.
  if (c >= kMaxCounter) {
    s.wall += 1;
    s.counter = 0;
  } else {
    s.counter = c + 1;
  }
}
}  // namespace

bool validDeviceId(std::string_view id) {
  if (id.empty() || id.size() > 40) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::string Stamp::text() const {
  char head[32];
  std::snprintf(head, sizeof head, "%013lld-%04x-", static_cast<long long>(wall), static_cast<unsigned>(counter));
  return head + device;
}

std::optional<Stamp> Stamp::parse(std::string_view t) {
  // Fixed positions: 13 digits, a dash, 4 hex digits, a dash, then at least one device character,
  // hence 20. Wall 1000, counter 10, device "a" reads "0000000001000-000a-a".
  if (t.size() < 20 || t[13] != '-' || t[18] != '-') return std::nullopt;
  Stamp s;
  for (int i = 0; i < 13; ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    s.wall = s.wall * 10 + (t[i] - '0');
  }
  for (int i = 14; i < 18; ++i) {
    char c = t[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    s.counter = s.counter * 16 + static_cast<std::uint32_t>(d);
  }
  s.device = std::string(t.substr(19));
  if (!validDeviceId(s.device)) return std::nullopt;
  return s;
}

Clock::Clock(std::string device) { last_.device = std::move(device); }
Clock::Clock(std::string device, Stamp last) : last_(std::move(last)) { last_.device = std::move(device); }

Stamp Clock::tick(std::int64_t now) {
  now = std::clamp<std::int64_t>(now, 0, kMaxWall);
  // A clock that stands still or runs back keeps the old wall time: after 1000/5, a tick at 990
  // gives 1000/6.
  if (now > last_.wall) {
    last_.wall = now;
    last_.counter = 0;
  } else {
    advance(last_, last_.counter);
  }
  return last_;
}

void Clock::receive(const Stamp& seen, std::int64_t now) {
  now = std::clamp<std::int64_t>(now, 0, kMaxWall);
  const std::int64_t wall = std::max({last_.wall, seen.wall, now});
  // The counter must pass that of every stamp sharing the winning wall time. With last 1000/3,
  // seen 1000/7 and now 990, the clock moves to 1000/8. When `now` is ahead of both, zero is
  // enough.
  if (wall == last_.wall && wall == seen.wall) {
    advance(last_, std::max(last_.counter, seen.counter));
  } else if (wall == last_.wall) {
    advance(last_, last_.counter);
  } else if (wall == seen.wall) {
    last_.wall = wall;
    advance(last_, seen.counter);
  } else {
    last_.wall = wall;
    last_.counter = 0;
  }
}

}  // namespace sarn::sync
