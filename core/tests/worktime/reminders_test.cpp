// The reminders of working time: what they read from the vault at a moment,
// when each is due, once per stretch, and the stored settings.
#include <gtest/gtest.h>

#include "text/instants.h"
#include "worktime/reminders.h"
#include "worktime/work_fixtures.h"

namespace sarn::worktest {
namespace {

using work::ReminderFacts;
using work::ReminderMemory;
using work::ReminderSettings;

// The result is dereferenced unchecked, so pass only instants that instantMs can read.
std::int64_t ms(const std::string& instant) { return *instantMs(instant); }
// Monday 2027-01-04 at UTC+1.
std::int64_t at(const std::string& clock) { return ms("2027-01-04T" + clock + ":00+01:00"); }

Json hours(const char* start, const char* end) { return Json::object({{"start", start}, {"end", end}}); }

// Monday to Friday, 08:00–17:00, Friday half a day to 12:00.
Json weekWindows() {
  // Seven slots, Monday first, with null for a day that has no working window.
  return Json::array({hours("08:00", "17:00"), hours("08:00", "17:00"), hours("08:00", "17:00"),
                      hours("08:00", "17:00"), hours("08:00", "12:00"), nullptr, nullptr});
}

// Builds the facts from a real vault, so that schedule, absence, holiday and time entry all play a
// part. Sick leave on the 5th and the holiday on the 6th each take away a window that the schedule
// alone would give.
TEST(ReminderFacts, TodaysWindowTheRunningEntryAndTheLastEnd) {
  WorkVault vault(std::vector<Json>{timed("review", "2027-01-04T08:30:00+01:00", "2027-01-04T09:30:00+01:00", "Review")});
  vault.run("work.schedule.set", schedule("2027-01-01", Json::array({480, 480, 480, 480, 240, 0, 0}), weekWindows()));
  vault.run("work.absence.add", Json::object({{"id", "flu"}, {"kind", "sick"}, {"from", "2027-01-05"}, {"to", "2027-01-05"}}));
  vault.run("work.holiday.add", Json::object({{"id", "epiphany"}, {"date", "2027-01-06"}, {"name", "Epiphany"}}));

  struct Case {
    const char* name;
    const char* now;
    std::optional<work::WorkWindow> window;
  };
  // An empty window means that no working hours apply at that moment. The schedule still counts as
  // present in each case, even on the day before it starts to hold.
  const std::vector<Case> cases = {
      {"a Monday", "2027-01-04T10:00:00+01:00",
       work::WorkWindow{ms("2027-01-04T08:00:00+01:00"), ms("2027-01-04T17:00:00+01:00")}},
      // The instants follow the moment's own offset, whatever the seconds.
      {"a Monday read in another zone", "2027-01-04T04:00:17-05:00",
       work::WorkWindow{ms("2027-01-04T08:00:00-05:00"), ms("2027-01-04T17:00:00-05:00")}},
      {"a Friday keeps its own window", "2027-01-08T10:00:00+01:00",
       work::WorkWindow{ms("2027-01-08T08:00:00+01:00"), ms("2027-01-08T12:00:00+01:00")}},
      {"a Saturday", "2027-01-09T10:00:00+01:00", std::nullopt},
      {"a day of sick leave", "2027-01-05T10:00:00+01:00", std::nullopt},
      {"a public holiday", "2027-01-06T10:00:00+01:00", std::nullopt},
      {"before the first schedule holds", "2026-12-31T10:00:00+01:00", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto facts = work::reminderFacts(vault.state(), c.now);
    EXPECT_TRUE(facts.scheduled) << c.name;
    // Stops the test on a mismatch, so the window read below is known to exist whenever the case
    // expects one.
    ASSERT_EQ(facts.window.has_value(), c.window.has_value()) << c.name;
    if (c.window) {
      EXPECT_EQ(facts.window->startMs, c.window->startMs) << c.name;
      EXPECT_EQ(facts.window->endMs, c.window->endMs) << c.name;
    }
    EXPECT_FALSE(facts.running) << c.name;
  }
  // The one entry ended at 09:30, half an hour before this moment. Its clock text comes without a
  // leading zero, ready to be put into a sentence.
  const auto monday = work::reminderFacts(vault.state(), "2027-01-04T10:00:00+01:00");
  EXPECT_EQ(monday.lastEndMs, ms("2027-01-04T09:30:00+01:00"));
  EXPECT_EQ(monday.lastEndClock, "9:30");
  // An entry ending later than the moment (a clock set back) is not the last.
  EXPECT_FALSE(work::reminderFacts(vault.state(), "2027-01-04T09:00:00+01:00").lastEndMs);
}

// The same vault is read twice at the same moment, before and after a schedule is set, so the
// schedule alone makes the running entry appear.
TEST(ReminderFacts, ARunningEntryAndAVaultWithoutASchedule) {
  WorkVault vault(std::vector<Json>{timed("write", "2027-01-04T08:30:00+01:00", nullptr, "Write report")});
  const auto facts = work::reminderFacts(vault.state(), "2027-01-04T10:00:00+01:00");
  EXPECT_FALSE(facts.scheduled);
  EXPECT_FALSE(facts.window);
  // Nothing else is read before a schedule exists: nothing reminds then.
  EXPECT_FALSE(facts.running);
  EXPECT_FALSE(work::dueReminder(ReminderSettings{}, facts, {}));

  vault.run("work.schedule.set", schedule("2027-01-01", fullTime(), weekWindows()));
  const auto scheduled = work::reminderFacts(vault.state(), "2027-01-04T10:00:00+01:00");
  ASSERT_TRUE(scheduled.running);
  EXPECT_EQ(scheduled.running->id, "timeentry:write");
  EXPECT_EQ(scheduled.running->description, "Write report");
  EXPECT_EQ(scheduled.running->startMs, ms("2027-01-04T08:30:00+01:00"));
}

// Facts made by hand, without a vault: Monday 2027-01-04 at the given clock, a window from 08:00
// to 17:00, nothing running and no earlier entry. The helpers below take such facts by value and
// return a changed copy, so calls can be nested.
ReminderFacts facts(const std::string& now) {
  ReminderFacts f;
  f.nowMs = at(now);
  f.today = "2027-01-04";
  f.scheduled = true;
  f.window = work::WorkWindow{at("08:00"), at("17:00")};
  return f;
}
ReminderFacts endedAt(ReminderFacts f, const std::string& clock) {
  f.lastEndMs = at(clock);
  // Drops one leading zero, as the facts read from a vault do: "07:00" becomes "7:00", while
  // "10:25" stays as it is.
  f.lastEndClock = clock[0] == '0' ? clock.substr(1) : clock;
  return f;
}
ReminderFacts runningSince(ReminderFacts f, const std::string& clock, const std::string& description = "Write report") {
  // The identifier is the same on each call. A test that needs a second entry must set another one
  // itself, as a different start does not make it a different entry.
  f.running = work::RunningFact{"timeentry:a", description, at(clock)};
  return f;
}
ReminderFacts noWindow(ReminderFacts f) {
  f.window.reset();
  return f;
}
ReminderFacts unscheduled(ReminderFacts f) {
  // The window stays in place, so a case using this shows that the missing schedule is enough to
  // keep reminders silent.
  f.scheduled = false;
  return f;
}

// Flattens the buttons to label and command, so that one comparison checks their texts, commands
// and order. The button that only dismisses has an empty command.
std::vector<std::pair<std::string, std::string>> actionsOf(const work::Reminder& r) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& a : r.actions) out.emplace_back(a.label, a.command);
  return out;
}

// The quiet time counts from the later of the window's start and the last entry's end. At 08:10,
// after an entry that ended at 07:00, only 10 minutes count and nothing is due. The window's end
// is already outside it, so 17:00 gives no reminder.
TEST(Reminders, NotTrackingInsideTheWorkingWindow) {
  struct Case {
    const char* name;
    ReminderFacts facts;
    const char* body;  // null: none due
  };
  const std::vector<Case> cases = {
      {"15 minutes into the window with nothing tracked", facts("08:15"), "No timer has run in your working hours today."},
      {"a minute short of 15 minutes", facts("08:14"), nullptr},
      {"before the window", endedAt(facts("07:50"), "07:00"), nullptr},
      {"at the window's end", facts("17:00"), nullptr},
      {"15 minutes after the last entry ended", endedAt(facts("10:40"), "10:25"), "No timer has run since 10:25."},
      {"10 minutes after it", endedAt(facts("10:35"), "10:25"), nullptr},
      // Time before the window does not count towards the quarter hour.
      {"an entry that ended before the window", endedAt(facts("08:10"), "07:00"), nullptr},
      {"a timer running", runningSince(facts("10:00"), "09:00"), nullptr},
      {"no working window today", noWindow(facts("10:00")), nullptr},
      {"no schedule yet", unscheduled(facts("10:00")), nullptr},
  };
  for (const auto& c : cases) {
    // Default settings, 15 minutes for idle time and ten hours for a running timer, with an empty
    // memory, so only the facts decide.
    const auto r = work::dueReminder(ReminderSettings{}, c.facts, {});
    ASSERT_EQ(r.has_value(), c.body != nullptr) << c.name;
    // The check above has settled that both sides agree, so a missing reminder here is the
    // expected result.
    if (!r) continue;
    EXPECT_EQ(r->kind, "idle") << c.name;
    EXPECT_EQ(r->title, "You\u2019re not tracking time") << c.name;
    EXPECT_EQ(r->body, c.body) << c.name;
    EXPECT_EQ(actionsOf(*r), (std::vector<std::pair<std::string, std::string>>{{"Start timer", "timer-start"},
                                                                                {"Not now", ""}}))
        << c.name;
  }
}

// Either of two rules can make this due: half an hour has passed since the end of a window the
// timer ran across, or the timer has run for ten hours. From 06:00 to 16:00 is ten hours and is
// due inside the window; 15:00 is one hour short. A day without a window leaves only the second
// rule.
TEST(Reminders, StillRunningAfterTheWindowOrForLong) {
  struct Case {
    const char* name;
    ReminderFacts facts;
    const char* title;  // null: none due
  };
  const std::vector<Case> cases = {
      {"30 minutes after the window ends", runningSince(facts("17:30"), "16:00"), "Still working on Write report?"},
      {"20 minutes after it", runningSince(facts("17:20"), "16:00"), nullptr},
      // A timer started in the evening was not running when the window ended.
      {"started after the window and its half hour", runningSince(facts("19:00"), "18:00"), nullptr},
      {"ten hours of running", runningSince(facts("16:00"), "06:00"), "Still working on Write report?"},
      {"nine hours", runningSince(facts("15:00"), "06:00"), nullptr},
      {"ten hours on a day without a window", runningSince(noWindow(facts("20:00")), "10:00"),
       "Still working on Write report?"},
      {"no description", runningSince(facts("17:30"), "16:00", "  "), "Still working?"},
      {"no schedule yet", runningSince(unscheduled(facts("23:00")), "06:00"), nullptr},
  };
  for (const auto& c : cases) {
    const auto r = work::dueReminder(ReminderSettings{}, c.facts, {});
    ASSERT_EQ(r.has_value(), c.title != nullptr) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->kind, "running") << c.name;
    // A description of blanks only counts as none, and the title then drops the "on …" part.
    EXPECT_EQ(r->title, c.title) << c.name;
    EXPECT_EQ(actionsOf(*r), (std::vector<std::pair<std::string, std::string>>{{"Stop timer", "timer-stop"},
                                                                                {"Keep running", ""}}))
        << c.name;
  }
}

// A reminder's key names its stretch and not the moment it was shown, which is how the memory
// recognises it later.
TEST(Reminders, OncePerStretchAndNotNowUntilALaterDay) {
  const auto first = work::dueReminder(ReminderSettings{}, facts("09:00"), {});
  ASSERT_TRUE(first);
  ReminderMemory memory{{first->key}, ""};
  // Two hours on, nothing has been tracked in between, so the key is the same and the reminder
  // stays silent.
  EXPECT_FALSE(work::dueReminder(ReminderSettings{}, facts("11:00"), memory));
  // Another entry ended since: a new stretch.
  EXPECT_TRUE(work::dueReminder(ReminderSettings{}, endedAt(facts("11:00"), "10:30"), memory));

  // The quiet day is compared with the day of the facts. An hour has passed since the entry that
  // ended at 14:00, a new stretch that would be due without it.
  memory.quietOn = "2027-01-04";
  EXPECT_FALSE(work::dueReminder(ReminderSettings{}, endedAt(facts("15:00"), "14:00"), memory));
  // The helpers are tied to Monday, so the day, the moment and the window are all moved by hand,
  // by 86400000 ms or one day. The memory still holds Monday's key and Monday's quiet day, and
  // neither may silence Tuesday.
  ReminderFacts tuesday = facts("09:00");
  tuesday.today = "2027-01-05";
  tuesday.nowMs += 86400000;
  tuesday.window = work::WorkWindow{at("08:00") + 86400000, at("17:00") + 86400000};
  EXPECT_TRUE(work::dueReminder(ReminderSettings{}, tuesday, memory));

  // One running entry asks once, "Keep running" or not; another entry asks again.
  const auto running = work::dueReminder(ReminderSettings{}, runningSince(facts("17:30"), "16:00"), {});
  ASSERT_TRUE(running);
  const ReminderMemory asked{{running->key}, ""};
  EXPECT_FALSE(work::dueReminder(ReminderSettings{}, runningSince(facts("23:59"), "16:00"), asked));
  // Started at 13:00, this one ran across the window's end and has run for 10 hours 59 minutes, so
  // it is due by both rules. Only its own identifier keeps it apart from the entry already asked
  // about.
  ReminderFacts other = runningSince(facts("23:59"), "13:00");
  other.running->id = "timeentry:b";
  EXPECT_TRUE(work::dueReminder(ReminderSettings{}, other, asked));
}

// A reminder on show is checked against fresh facts by its kind and key. The idle one ends as soon
// as a timer runs, the running one when its entry stops or another entry takes its place.
TEST(Reminders, AShownReminderHoldsWhileItsStretchLasts) {
  const auto idle = *work::dueReminder(ReminderSettings{}, facts("09:00"), {});
  const auto running = *work::dueReminder(ReminderSettings{}, runningSince(facts("17:30"), "16:00"), {});
  EXPECT_TRUE(work::reminderHolds(idle.kind, idle.key, facts("09:05")));
  EXPECT_FALSE(work::reminderHolds(idle.kind, idle.key, runningSince(facts("09:05"), "09:04")));
  EXPECT_TRUE(work::reminderHolds(running.kind, running.key, runningSince(facts("17:40"), "16:00")));
  EXPECT_FALSE(work::reminderHolds(running.kind, running.key, facts("17:40")));
  ReminderFacts other = runningSince(facts("17:40"), "17:35");
  other.running->id = "timeentry:b";
  EXPECT_FALSE(work::reminderHolds(running.kind, running.key, other));
}

// Each case is chosen so that the default settings would give the opposite answer, except the one
// at 08:30. At 08:20, for instance, 20 minutes have passed: enough for the default 15, but not for
// the stored 30.
TEST(Reminders, EachHasItsOwnSwitchAndInterval) {
  struct Case {
    const char* name;
    Json stored;
    ReminderFacts facts;
    bool due;
  };
  const std::vector<Case> cases = {
      {"not tracking off", Json::parse(R"({"idle": {"on": false, "minutes": 15}})"), facts("12:00"), false},
      {"30 minutes: not at 20", Json::parse(R"({"idle": {"on": true, "minutes": 30}})"), facts("08:20"), false},
      {"30 minutes: at 30", Json::parse(R"({"idle": {"on": true, "minutes": 30}})"), facts("08:30"), true},
      {"still running off", Json::parse(R"({"running": {"on": false, "hours": 10}})"),
       runningSince(facts("18:00"), "06:00"), false},
      {"two hours", Json::parse(R"({"running": {"on": true, "hours": 2}})"), runningSince(facts("12:00"), "09:00"),
       true},
  };
  for (const auto& c : cases) {
    // Each stored value sets only one of the two reminders, so this also relies on the absent half
    // being filled in by reminderSettingsOf.
    EXPECT_EQ(work::dueReminder(work::reminderSettingsOf(c.stored), c.facts, {}).has_value(), c.due) << c.name;
  }
}

// A value that can't be used falls back to its default instead of failing: "yes" for a switch, 7
// minutes, -1 hours, a missing switch, or text where an object belongs.
TEST(Reminders, StoredSettingsReadAsTheDefaultWhereUnreadable) {
  const Json defaults = Json::parse(R"({"idle": {"on": true, "minutes": 15}, "running": {"on": true, "hours": 10}})");
  struct Case {
    const char* name;
    Json stored;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"nothing stored", Json(), defaults},
      {"both set", Json::parse(R"({"idle": {"on": false, "minutes": 30}, "running": {"on": false, "hours": 4}})"),
       Json::parse(R"({"idle": {"on": false, "minutes": 30}, "running": {"on": false, "hours": 4}})")},
      {"out of range or of the wrong kind", Json::parse(R"({"idle": {"on": "yes", "minutes": 7}, "running": {"hours": -1}})"),
       defaults},
      {"not an object", Json("on"), defaults},
  };
  // Compared as JSON, so one check covers both switches and both intervals, and the written form
  // as well.
  for (const auto& c : cases) EXPECT_EQ(work::toJson(work::reminderSettingsOf(c.stored)), c.expected) << c.name;
  // The number among the keys is skipped, and the strings around it keep their order.
  const auto memory = work::reminderMemoryOf(Json::parse(R"({"done": ["a", 3, "b"], "quietOn": "2027-01-04"})"));
  EXPECT_EQ(memory.done, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(memory.quietOn, "2027-01-04");
}

}  // namespace
}  // namespace sarn::worktest
