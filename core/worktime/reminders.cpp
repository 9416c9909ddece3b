/*
 * Decides from three plain values, the settings, the facts of the moment and the memory of what
 * was given, which reminder about working time is due. reminderFacts is the one function here that
 * reads the vault; the deciders work only on what it returns, so its empty results must keep them
 * silent. A reminder's key ties the steps together: the deciders build it and look for it in the
 * memory, and reminderHolds compares it again later. Nothing here adds a key to the memory, so a
 * due reminder comes back on each call until the caller has recorded it.
 */
#include "worktime/reminders.h"

#include <algorithm>
#include <iterator>

#include "text/dates.h"
#include "text/instants.h"
#include "time/entry_rules.h"
#include "worktime/balance.h"
#include "worktime/work_records.h"

namespace sarn::work {
namespace {

// The 64-bit type carries into the products with int minutes below.
constexpr std::int64_t kReminderMinuteMs = 60 * 1000;

// Compares in 64 bits and narrows only a value found among the choices, so a huge stored number
// can't be cut down to a valid one. With the idle choices, 20 gives the fallback 15.
template <std::size_t N>
int reminderChoice(const Json& value, const int (&choices)[N], int fallback) {
  if (!value.is_number_integer()) return fallback;
  const auto n = value.get<std::int64_t>();
  return std::find(std::begin(choices), std::end(choices), n) != std::end(choices) ? static_cast<int>(n) : fallback;
}

// Gives a shared null for a missing member or a non-object, so lookups can be chained without
// checks: nothing stored gives a null "idle", then a null "minutes", then the default. The result
// refers into the object, which must outlive it.
const Json& reminderMember(const Json& object, const char* name) {
  static const Json none;
  if (!object.is_object()) return none;
  const auto it = object.find(name);
  return it == object.end() ? none : *it;
}

bool reminderBool(const Json& value, bool fallback) { return value.is_boolean() ? value.get<bool>() : fallback; }

std::string reminderText(const Json& record, const char* name) {
  const Json& value = reminderMember(record, name);
  return value.is_string() ? value.get<std::string>() : std::string();
}

// "09:30" of "2027-01-04T09:30:00+01:00" as "9:30".
std::string reminderClock(std::string_view instant) {
  // Sixteen characters reach the end of "HH:MM"; shorter text gives an empty clock. Only one zero
  // is dropped, so "00:15" becomes "0:15".
  if (instant.size() < 16) return {};
  std::string clock(instant.substr(11, 5));
  if (clock[0] == '0') clock.erase(0, 1);
  return clock;
}

bool reminderGiven(const ReminderMemory& memory, const std::string& key) {
  return std::find(memory.done.begin(), memory.done.end(), key) != memory.done.end();
}

}  // namespace

ReminderSettings reminderSettingsOf(const Json& stored) {
  // The defaults come from the struct's own initialisers, so they are kept in one place.
  const ReminderSettings defaults;
  const Json& idle = reminderMember(stored, "idle");
  const Json& running = reminderMember(stored, "running");
  ReminderSettings s;
  s.idleOn = reminderBool(reminderMember(idle, "on"), defaults.idleOn);
  s.idleMinutes = reminderChoice(reminderMember(idle, "minutes"), kIdleMinutesChoices, defaults.idleMinutes);
  s.runningOn = reminderBool(reminderMember(running, "on"), defaults.runningOn);
  s.runningHours = reminderChoice(reminderMember(running, "hours"), kRunningHoursChoices, defaults.runningHours);
  return s;
}

Json toJson(const ReminderSettings& s) {
  return Json::object({{"idle", Json::object({{"on", s.idleOn}, {"minutes", s.idleMinutes}})},
                       {"running", Json::object({{"on", s.runningOn}, {"hours", s.runningHours}})}});
}

ReminderMemory reminderMemoryOf(const Json& stored) {
  ReminderMemory memory;
  const Json& done = reminderMember(stored, "done");
  if (done.is_array()) {
    // An entry that isn't text is skipped without losing the others.
    for (const auto& key : done) {
      if (key.is_string()) memory.done.push_back(key.get<std::string>());
    }
  }
  const Json& quiet = reminderMember(stored, "quietOn");
  if (quiet.is_string()) memory.quietOn = quiet.get<std::string>();
  return memory;
}

ReminderFacts reminderFacts(const VaultState& state, std::string_view now) {
  ReminderFacts facts;
  const auto nowMs = instantMs(now);
  // An unreadable moment leaves `scheduled` false, which silences both deciders.
  if (!nowMs || !isValidDate(now.substr(0, 10))) return facts;
  facts.nowMs = *nowMs;
  facts.today = std::string(now.substr(0, 10));

  const auto& schedules = schedulesOf(state);
  facts.scheduled = !schedules.empty();
  if (!facts.scheduled) return facts;

  // When every schedule starts later there is no window: the idle reminder stays silent, but a
  // timer can still be asked about for its length.
  if (const Schedule* schedule = scheduleOn(schedules, facts.today)) {
    // Monday first in the schedule; weekday() counts from Sunday.
    const int day = (weekday(facts.today) + 6) % 7;
    const auto& hours = schedule->window[static_cast<std::size_t>(day)];
    // The range is today alone, so days[0] is today. An absence of 240 against a target of 480
    // keeps the window; 480 of 480 drops it.
    const auto balance = workBalance(state, facts.today, facts.today, facts.today);
    const bool working = !balance.days.empty() && balance.days[0].target > 0 &&
                         balance.days[0].absence < balance.days[0].target;
    if (working && hours) {
      // Local midnight from the moment's own wall-clock reading and offset.
      const std::string local = splitLocalAndOffset(now).local;
      // At 09:30:15 this is 570 minutes and 15 seconds, 34,215,000 ms, taken off the instant to
      // find midnight.
      const std::int64_t sinceMidnight =
          clockMinutes(local.substr(11, 5)) * kReminderMinuteMs + std::stoi(local.substr(17, 2)) * 1000;
      const std::int64_t midnight = facts.nowMs - sinceMidnight;
      facts.window = WorkWindow{midnight + clockMinutes(hours->start) * kReminderMinuteMs,
                                midnight + clockMinutes(hours->end) * kReminderMinuteMs};
    }
  }

  if (const RecordPtr running = time::runningEntry(state)) {
    // Without a readable start the timer's length can't be told, so no running fact is made.
    if (const auto start = instantMs(reminderText(*running, "start"))) {
      facts.running = RunningFact{reminderText(*running, "id"), reminderText(*running, "desc"), *start};
    }
  }
  if (const RecordPtr last = time::resumeEntry(state, facts.nowMs, facts.today)) {
    const std::string end = reminderText(*last, "end");
    if (const auto endMs = instantMs(end)) {
      // Both fields are set together, so idleReminder can use the clock text whenever lastEndMs is
      // set. The text is the end's own written time, not converted to the offset of `now`.
      facts.lastEndMs = *endMs;
      facts.lastEndClock = reminderClock(end);
    }
  }
  return facts;
}

std::optional<Reminder> idleReminder(const ReminderSettings& settings, const ReminderFacts& facts,
                                     const ReminderMemory& memory) {
  if (!settings.idleOn || !facts.scheduled || !facts.window || facts.running) return std::nullopt;
  if (memory.quietOn == facts.today) return std::nullopt;
  const WorkWindow& window = *facts.window;
  // The start belongs to the window, the end does not.
  if (facts.nowMs < window.startMs || facts.nowMs >= window.endMs) return std::nullopt;
  // Time before the window doesn't count. With a window from 9:00 and 15 minutes, an entry ended
  // at 8:00 leads to a reminder at 9:15, one ended at 10:00 to one at 10:15.
  const bool endedInWindow = facts.lastEndMs && *facts.lastEndMs >= window.startMs;
  const std::int64_t since = endedInWindow ? *facts.lastEndMs : window.startMs;
  if (facts.nowMs - since < settings.idleMinutes * kReminderMinuteMs) return std::nullopt;
  // The stretch: since the last entry ended today, or since the day's window opened.
  Reminder r;
  r.kind = "idle";
  // The end instant gives each later gap a key of its own, while "window" stands for the one
  // stretch of the day that has no end to name.
  r.key = "idle|" + facts.today + "|" + (endedInWindow ? std::to_string(since) : std::string("window"));
  if (reminderGiven(memory, r.key)) return std::nullopt;
  r.title = "You\u2019re not tracking time";
  r.body = endedInWindow ? "No timer has run since " + facts.lastEndClock + "."
                         : std::string("No timer has run in your working hours today.");
  r.actions = {{"start", "Start timer", "timer-start"}, {"later", "Not now", ""}};
  return r;
}

std::optional<Reminder> runningReminder(const ReminderSettings& settings, const ReminderFacts& facts,
                                        const ReminderMemory& memory) {
  if (!settings.runningOn || !facts.scheduled || !facts.running) return std::nullopt;
  const RunningFact& running = *facts.running;
  Reminder r;
  r.kind = "running";
  // The key has no date and is shared by both conditions below, so an entry is asked about once in
  // all, even if it runs past midnight.
  r.key = "running|" + running.id;
  if (reminderGiven(memory, r.key)) return std::nullopt;
  // A timer started after the window and its half hour was not running when it ended.
  bool pastWindow = false;
  if (facts.window) {
    // For a window ending at 17:00 this is 17:30: a timer started at 17:20 is asked about then,
    // one started at 18:00 only for its length.
    const std::int64_t asked = facts.window->endMs + kAfterWindowMinutes * kReminderMinuteMs;
    pastWindow = running.startMs <= asked && facts.nowMs >= asked;
  }
  // Needs no window, so it also covers days off.
  const bool tooLong = facts.nowMs - running.startMs >= std::int64_t{settings.runningHours} * 60 * kReminderMinuteMs;
  if (!pastWindow && !tooLong) return std::nullopt;
  std::string description = running.description;
  const auto first = description.find_first_not_of(" \t");
  description = first == std::string::npos ? std::string() : description.substr(first);
  // For an empty text find_last_not_of gives npos, and npos + 1 is 0, so the erase does nothing.
  description.erase(description.find_last_not_of(" \t") + 1);
  r.title = description.empty() ? std::string("Still working?") : "Still working on " + description + "?";
  r.body = "The timer is still running.";
  r.actions = {{"stop", "Stop timer", "timer-stop"}, {"keep", "Keep running", ""}};
  return r;
}

std::optional<Reminder> dueReminder(const ReminderSettings& settings, const ReminderFacts& facts,
                                    const ReminderMemory& memory) {
  // The two can't both be due, since one needs a running timer and the other needs none.
  if (auto running = runningReminder(settings, facts, memory)) return running;
  return idleReminder(settings, facts, memory);
}

bool reminderHolds(std::string_view kind, std::string_view key, const ReminderFacts& facts) {
  // Only a running timer ends an idle reminder; the window, the settings and the key aren't looked
  // at.
  if (kind == "idle") return !facts.running;
  // The text must match the key built in runningReminder. Once another entry runs, the ids differ
  // and the reminder no longer holds.
  return facts.running && key == "running|" + facts.running->id;
}

Json toJson(const Reminder& reminder) {
  Json actions = Json::array();
  for (const auto& a : reminder.actions) {
    Json action = Json::object({{"id", a.id}, {"label", a.label}});
    // An action without a command, such as "Not now", goes out without the member rather than with
    // an empty one.
    if (!a.command.empty()) action["command"] = a.command;
    actions.push_back(std::move(action));
  }
  return Json::object({{"kind", reminder.kind},
                       {"key", reminder.key},
                       {"title", reminder.title},
                       {"body", reminder.body},
                       {"actions", std::move(actions)}});
}

}  // namespace sarn::work
