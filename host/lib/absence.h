#pragma once
// Away time: turns what the desktop tells about the person (idle, the session
// locked, the computer asleep) into away intervals with wall-clock instants,
// and keeps them until the page has taken them.
//
// Every signal carries two clocks: the wall clock (UTC milliseconds and the
// UTC offset in force) and the boot clock, which runs on through a suspend
// and never jumps when someone sets the time. The length of an absence is
// measured on the boot clock and its start is placed back from the moment the
// person returned, so a clock change while away cannot stretch or shrink it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarn::host {

enum class AwayReason { Idle, Locked, Asleep };

std::string_view awayReasonName(AwayReason reason);

// One reading of both clocks.
struct Stamp {
  std::int64_t utcMs = 0;      // wall clock, milliseconds since the epoch (UTC)
  int offsetMinutes = 0;       // the UTC offset in force at that moment
  std::int64_t bootMs = 0;     // boot clock, including time asleep
};

// The stamp `ms` milliseconds before `now` on both clocks (the moment a person
// left is "now minus the idle time").
Stamp stampBefore(const Stamp& now, std::int64_t ms);

// An instant in the form time entries use: "2026-10-19T09:00:00+02:00".
std::string instantText(std::int64_t utcMs, int offsetMinutes);

struct AwayInterval {
  std::uint64_t id = 0;  // counts up per process
  std::string from;      // instant the person left
  std::string to;        // instant the person came back
  AwayReason reason = AwayReason::Idle;
  std::int64_t lengthMs = 0;
};

// Follows the sources. While any source says the person is away, one absence
// runs; it ends when the last source says they are back. Its reason is the
// strongest seen (asleep, then locked, then idle).
class AbsenceTracker {
 public:
  // Absences shorter than this are forgotten (0: none are kept).
  void setMinimumMs(std::int64_t ms) { minimumMs_ = ms; }
  std::int64_t minimumMs() const { return minimumMs_; }

  // `source` says the person left at `at` (already placed back by the idle
  // time where there is one). A source that is already away is left alone.
  void left(AwayReason source, const Stamp& at);
  // `source` says the person is back at `now`. Returns the finished absence
  // when this was the last source and it lasted at least the minimum.
  std::optional<AwayInterval> back(AwayReason source, const Stamp& now);

  bool away() const { return active_ != 0; }
  bool away(AwayReason source) const { return (active_ & bit(source)) != 0; }

 private:
  static unsigned bit(AwayReason reason) { return 1u << static_cast<unsigned>(reason); }

  unsigned active_ = 0;
  unsigned seen_ = 0;
  Stamp start_;
  std::int64_t minimumMs_ = 10 * 60 * 1000;
  std::uint64_t nextId_ = 1;
};

// For mechanisms that only answer "how long idle now": turns readings taken
// now and then into leaving and coming back.
class IdlePoll {
 public:
  struct Step {
    std::optional<Stamp> left;   // the person left at this moment
    bool back = false;           // the person is back now
    std::int64_t nextMs = 0;     // when to read again
  };
  // Read quickly while away, so the return is noticed within this time.
  static constexpr std::int64_t kAwayPollMs = 1000;

  Step observe(std::int64_t idleMs, const Stamp& now, std::int64_t thresholdMs);

 private:
  bool away_ = false;
  std::int64_t lastIdleMs_ = 0;
};

// Intervals the page has not yet taken: they survive the vault locking and
// the page reloading, and go only once the page acknowledges them.
class AwayInbox {
 public:
  void add(AwayInterval interval);
  // The pending intervals that lasted at least `minimumMs`, oldest first.
  std::vector<AwayInterval> pending(std::int64_t minimumMs) const;
  // Forgets the listed intervals; unknown ids are ignored.
  void acknowledge(const std::vector<std::uint64_t>& ids);
  void clear() { intervals_.clear(); }
  bool empty() const { return intervals_.empty(); }

 private:
  std::vector<AwayInterval> intervals_;
};

}  // namespace sarn::host
