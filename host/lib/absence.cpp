/*
 * Turns departures and returns into finished away intervals and holds them until they are
 * acknowledged. IdlePoll derives both events from idle readings, AbsenceTracker merges overlapping
 * sources into one absence, and AwayInbox stores the results. The three do not call each other:
 * the caller passes a step's stamp to left(), reports returns to back(), and adds what back()
 * yields to the inbox. Lengths come from the boot clock, and the wall clock serves only for the
 * printed instants.
 */
#include "absence.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace sarn::host {
namespace {

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
  // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of a counted year. Day 0
  // becomes 719468, which gives era 4, year 369 of it and day 306, and so 1 January 1970.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds down where plain division rounds towards zero: -1 / 1000 gives -1 instead of 0. Times
// before 1970 need this to land on the right day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string_view awayReasonName(AwayReason reason) {
  switch (reason) {
    case AwayReason::Idle: return "idle";
    case AwayReason::Locked: return "locked";
    case AwayReason::Asleep: return "asleep";
  }
  return "idle";
}

Stamp stampBefore(const Stamp& now, std::int64_t ms) {
  return Stamp{now.utcMs - ms, now.offsetMinutes, now.bootMs - ms};
}

std::string instantText(std::int64_t utcMs, int offsetMinutes) {
  // The offset goes in before the split into days, as it can change the date: instant 0 at offset
  // -60 is -3600 s, which is day -1 and second 82800, or 1969-12-31T23:00:00-01:00.
  const std::int64_t localSeconds = floorDiv(utcMs, 1000) + std::int64_t{offsetMinutes} * 60;
  const std::int64_t days = floorDiv(localSeconds, 86400);
  const std::int64_t secondOfDay = localSeconds - days * 86400;
  int year = 0, month = 0, day = 0;
  civilFromDays(days, year, month, day);
  // The sign is printed separately, so -90 has to be split as 90 to give -01:30.
  const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year, month, day,
                static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                static_cast<int>(secondOfDay % 60), offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text.data();
}

void AbsenceTracker::left(AwayReason source, const Stamp& at) {
  // A repeated report must not move the start of the running absence.
  if (away(source)) return;
  if (active_ == 0) {
    start_ = at;
    seen_ = 0;
  } else if (at.bootMs < start_.bootMs) {
    // A source that reports later can know of an earlier departure (an idle
    // time that began before the screen locked).
    start_ = at;
  }
  // active_ holds who is away now, seen_ everyone who took part. If Idle (1) and then Locked (2)
  // leave, both are 3; once Idle is back, active_ is 2 but seen_ stays 3, so the reason can still
  // be chosen at the end.
  active_ |= bit(source);
  seen_ |= bit(source);
}

std::optional<AwayInterval> AbsenceTracker::back(AwayReason source, const Stamp& now) {
  if (!away(source)) return std::nullopt;
  active_ &= ~bit(source);
  if (active_ != 0) return std::nullopt;

  const std::int64_t length = now.bootMs - start_.bootMs;
  // An absence of exactly the minimum is kept. A dropped one uses up no id, and its leftover start
  // and sources are overwritten by the next left().
  if (minimumMs_ <= 0 || length < minimumMs_) return std::nullopt;
  AwayInterval interval;
  interval.id = nextId_++;
  // Placed back from the return on the boot clock: the wall clock may have
  // been set while the person was away.
  interval.from = instantText(now.utcMs - length, start_.offsetMinutes);
  // Uses the offset at the return, while the start uses the one at departure, so the two texts can
  // differ in offset.
  interval.to = instantText(now.utcMs, now.offsetMinutes);
  for (AwayReason reason : {AwayReason::Asleep, AwayReason::Locked, AwayReason::Idle}) {
    if ((seen_ & bit(reason)) != 0) {
      interval.reason = reason;
      break;
    }
  }
  interval.lengthMs = length;
  return interval;
}

IdlePoll::Step IdlePoll::observe(std::int64_t idleMs, const Stamp& now, std::int64_t thresholdMs) {
  Step step;
  if (away_) {
    // Any input resets the idle time: a smaller reading means they are back.
    if (idleMs < lastIdleMs_ || thresholdMs <= 0) {
      // Also reached when the threshold is switched off during an absence, so that a departure
      // already reported still gets its return.
      away_ = false;
      step.back = true;
    }
  } else if (thresholdMs > 0 && idleMs >= thresholdMs) {
    away_ = true;
    step.left = stampBefore(now, idleMs);
  }
  // Stored on every reading, since the next call needs it to notice a drop, such as from 600000 to
  // 300.
  lastIdleMs_ = idleMs;
  if (away_) {
    step.nextMs = kAwayPollMs;
  } else if (thresholdMs <= 0) {
    step.nextMs = 60 * 1000;
  } else {
    // Idle time grows no faster than the clock: nothing can change before.
    step.nextMs = std::max<std::int64_t>(kAwayPollMs, thresholdMs - idleMs);
  }
  return step;
}

void AwayInbox::add(AwayInterval interval) { intervals_.push_back(std::move(interval)); }

std::vector<AwayInterval> AwayInbox::pending(std::int64_t minimumMs) const {
  std::vector<AwayInterval> out;
  // A minimum of zero or less means that nothing is offered, not everything. Intervals held back
  // here stay stored and can show up under a lower minimum.
  if (minimumMs <= 0) return out;
  for (const auto& interval : intervals_)
    if (interval.lengthMs >= minimumMs) out.push_back(interval);
  return out;
}

void AwayInbox::acknowledge(const std::vector<std::uint64_t>& ids) {
  std::erase_if(intervals_, [&ids](const AwayInterval& interval) {
    return std::find(ids.begin(), ids.end(), interval.id) != ids.end();
  });
}

}  // namespace sarn::host
