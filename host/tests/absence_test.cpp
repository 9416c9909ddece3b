/*
 * Checks how signals of leaving and coming back become away intervals, from the tracker that joins
 * overlapping sources, through the poll that turns idle readings into departures, to the inbox
 * that holds finished intervals. Scenarios are written in minutes on the boot clock and converted
 * to stamps that carry wall time, offset and boot time separately. That separation lets a case
 * move the wall clock without changing how long the absence really lasted.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "absence.h"

namespace sarn::host {
namespace {

constexpr std::int64_t kMinute = 60 * 1000;
// 2026-10-19T09:00:00Z
constexpr std::int64_t kNine = 1792400400000;

// A signal of a scenario: minute `at` on the boot clock, with the wall clock
// `wallShift` minutes off the boot clock from then on (a clock change), in
// the UTC offset `offset`.
struct Signal {
  // True for leaving, false for coming back; play picks the tracker call from it.
  bool left;
  AwayReason source;
  std::int64_t at;
  std::int64_t wallShift = 0;
  int offset = 120;
};

// The shift moves only the wall time. Minute 20 with a shift of -60 gives 08:20 UTC on the wall
// but still 20 minutes on the boot clock.
Stamp stampAt(const Signal& s) {
  return Stamp{kNine + (s.at + s.wallShift) * kMinute, s.offset, s.at * kMinute};
}

struct Expected {
  std::string from, to;
  AwayReason reason;
};

// Feeds the signals in list order, not sorted by time, so a case can report an earlier departure
// late. Only a return can yield an interval; one that leaves another source away, or ends too
// short an absence, yields none.
std::vector<AwayInterval> play(const std::vector<Signal>& signals, std::int64_t minimumMinutes = 10) {
  AbsenceTracker tracker;
  tracker.setMinimumMs(minimumMinutes * kMinute);
  std::vector<AwayInterval> out;
  for (const auto& s : signals) {
    if (s.left) {
      tracker.left(s.source, stampAt(s));
    } else if (auto interval = tracker.back(s.source, stampAt(s))) {
      out.push_back(*interval);
    }
  }
  return out;
}

// Times start at 09:00 UTC, which is 11:00 at the default offset of 120 minutes. When the clock
// changes, the end is taken from the wall and the start is counted back by boot time: set back an
// hour at minute 20, the end reads 10:20 and the start becomes 10:00, not 11:00. For overlapping
// sources the cases expect Asleep to outrank Locked and Locked to outrank Idle, whichever left
// first. An absence of exactly the 10-minute minimum is kept, one of 9 is dropped.
TEST(AbsenceTracker, SignalsBecomeAwayIntervals) {
  using R = AwayReason;
  struct Case {
    const char* name;
    std::vector<Signal> signals;
    std::vector<Expected> expected;
  } cases[] = {
      {"idle watch then active",
       {{true, R::Idle, 0}, {false, R::Idle, 15}},
       {{"2026-10-19T11:00:00+02:00", "2026-10-19T11:15:00+02:00", R::Idle}}},
      {"suspend then resume",
       {{true, R::Asleep, 30}, {false, R::Asleep, 90}},
       {{"2026-10-19T11:30:00+02:00", "2026-10-19T12:30:00+02:00", R::Asleep}}},
      {"lock then unlock",
       {{true, R::Locked, 5}, {false, R::Locked, 25}},
       {{"2026-10-19T11:05:00+02:00", "2026-10-19T11:25:00+02:00", R::Locked}}},
      {"overlapping sources are one absence from the first leaving to the last return",
       {{true, R::Idle, 0}, {true, R::Locked, 4}, {true, R::Asleep, 6}, {false, R::Asleep, 40},
        {false, R::Idle, 41}, {false, R::Locked, 42}},
       {{"2026-10-19T11:00:00+02:00", "2026-10-19T11:42:00+02:00", R::Asleep}}},
      {"a later report of an earlier departure moves the start back",
       {{true, R::Locked, 10}, {true, R::Idle, 2}, {false, R::Locked, 30}, {false, R::Idle, 30}},
       {{"2026-10-19T11:02:00+02:00", "2026-10-19T11:30:00+02:00", R::Locked}}},
      {"an interval shorter than the threshold is forgotten",
       {{true, R::Idle, 0}, {false, R::Idle, 9}, {true, R::Locked, 20}, {false, R::Locked, 30}},
       {{"2026-10-19T11:20:00+02:00", "2026-10-19T11:30:00+02:00", R::Locked}}},
      {"the clock set back an hour while away keeps the real length",
       {{true, R::Idle, 0}, {false, R::Idle, 20, -60}},
       {{"2026-10-19T10:00:00+02:00", "2026-10-19T10:20:00+02:00", R::Idle}}},
      {"the clock set forward while asleep keeps the real length",
       {{true, R::Asleep, 0}, {false, R::Asleep, 30, 45}},
       {{"2026-10-19T11:45:00+02:00", "2026-10-19T12:15:00+02:00", R::Asleep}}},
      {"a change of offset while away keeps each end's own offset",
       {{true, R::Locked, 0, 0, 120}, {false, R::Locked, 90, 0, 60}},
       {{"2026-10-19T11:00:00+02:00", "2026-10-19T11:30:00+01:00", R::Locked}}},
      {"a return from a source that never left is ignored",
       {{false, R::Locked, 3}, {true, R::Idle, 0}, {false, R::Locked, 12}, {false, R::Idle, 12}},
       {{"2026-10-19T11:00:00+02:00", "2026-10-19T11:12:00+02:00", R::Idle}}},
  };
  for (const auto& c : cases) {
    const auto got = play(c.signals);
    // Stops here on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].from, c.expected[i].from) << c.name;
      EXPECT_EQ(got[i].to, c.expected[i].to) << c.name;
      EXPECT_EQ(got[i].reason, c.expected[i].reason) << c.name;
    }
  }
}

// A minimum of 0 means off, not "keep everything": even two hours away gives no interval.
TEST(AbsenceTracker, OffKeepsNothingAndIdsCountUp) {
  EXPECT_TRUE(play({{true, AwayReason::Idle, 0}, {false, AwayReason::Idle, 120}}, 0).empty());
  const auto two = play({{true, AwayReason::Idle, 0},
                         {false, AwayReason::Idle, 15},
                         {true, AwayReason::Asleep, 20},
                         {false, AwayReason::Asleep, 40}});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_LT(two[0].id, two[1].id);
}

// The wall clock is 20 minutes past nine while the boot clock is at 50, so mixing them up would
// show. Going back 12 minutes must move both, to 09:08 and to 38.
TEST(AbsenceTracker, IdleTimePlacesTheDepartureBack) {
  const Stamp now{kNine + 20 * kMinute, 0, 50 * kMinute};
  const Stamp left = stampBefore(now, 12 * kMinute);
  EXPECT_EQ(instantText(left.utcMs, left.offsetMinutes), "2026-10-19T09:08:00+00:00");
  EXPECT_EQ(left.bootMs, 38 * kMinute);
}

// While present, the next reading is due when the threshold could first be reached: 4 idle minutes
// of 10 leave 6. While away it is due after a second, so a return is noticed soon. The departure
// is dated back by the idle time: 12 idle minutes at minute 16 mean minute 4. Reaching the
// threshold exactly already counts as leaving.
TEST(IdlePoll, ReadingsBecomeLeavingAndComingBack) {
  const std::int64_t threshold = 10 * kMinute;
  struct Reading {
    std::int64_t atMinute, idleMinutes;
    std::optional<std::int64_t> leftAtMinute;  // boot minute of the departure
    bool back;
    std::int64_t nextMs;
  } readings[] = {
      {0, 0, std::nullopt, false, 10 * kMinute},
      {10, 4, std::nullopt, false, 6 * kMinute},
      {16, 12, 4, false, 1000},
      {17, 13, std::nullopt, false, 1000},
      {18, 0, std::nullopt, true, 10 * kMinute},
      {30, 10, 20, false, 1000},
      {31, 11, std::nullopt, false, 1000},
  };
  // One poll runs through all the rows, so their order matters: a departure is reported once, and
  // the last rows leave it away for the final check.
  IdlePoll poll;
  for (const auto& r : readings) {
    const auto step = poll.observe(r.idleMinutes * kMinute, Stamp{kNine + r.atMinute * kMinute, 0, r.atMinute * kMinute},
                                   threshold);
    ASSERT_EQ(step.left.has_value(), r.leftAtMinute.has_value()) << r.atMinute;
    if (step.left) EXPECT_EQ(step.left->bootMs, *r.leftAtMinute * kMinute) << r.atMinute;
    EXPECT_EQ(step.back, r.back) << r.atMinute;
    EXPECT_EQ(step.nextMs, r.nextMs) << r.atMinute;
  }
  // Turning asking off while away ends the absence.
  EXPECT_TRUE(poll.observe(12 * kMinute, Stamp{}, 0).back);
}

// Negative offsets with half hours keep their minutes: 09:00 less 5:30 is 03:30. Milliseconds are
// cut off, not rounded. The date follows local time, so 23:00 UTC at +01:00 is already the next
// day. The year 2000 covers the leap day of a century year.
TEST(InstantText, WritesTheEntryForm) {
  struct Case {
    std::int64_t utcMs;
    int offset;
    const char* text;
  } cases[] = {
      {kNine, 0, "2026-10-19T09:00:00+00:00"},
      {kNine, -330, "2026-10-19T03:30:00-05:30"},
      {kNine + 999, 60, "2026-10-19T10:00:00+01:00"},
      {kNine - 10 * 3600 * 1000, 60, "2026-10-19T00:00:00+01:00"},
      {0, 0, "1970-01-01T00:00:00+00:00"},
      {951782400000, 0, "2000-02-29T00:00:00+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(instantText(c.utcMs, c.offset), c.text) << c.text;
}

// The threshold filters what is shown and removes nothing: the 6-minute interval is hidden at 10
// and back at 5, while 0 shows none.
TEST(AwayInbox, KeepsIntervalsUntilAcknowledged) {
  AwayInbox inbox;
  inbox.add({1, "a", "b", AwayReason::Idle, 6 * kMinute});
  inbox.add({2, "c", "d", AwayReason::Asleep, 40 * kMinute});
  EXPECT_EQ(inbox.pending(10 * kMinute).size(), 1u);
  EXPECT_EQ(inbox.pending(5 * kMinute).size(), 2u);
  EXPECT_TRUE(inbox.pending(0).empty());
  // Asking again (a reload, an unlock) finds the same ones.
  EXPECT_EQ(inbox.pending(5 * kMinute).size(), 2u);
  // Id 99 was never added; acknowledging it must neither fail nor touch the other interval.
  inbox.acknowledge({2, 99});
  const auto left = inbox.pending(5 * kMinute);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, 1u);
}

}  // namespace
}  // namespace sarn::host
