#pragma once
// The reminders of working time, decided from the vault and the moment:
// "Not tracking" inside the working window of a working day when no timer
// has run for a while, and "Still running" for a timer still running half an
// hour after the window ended or longer than a number of hours. Each stretch
// (a time without a timer, one running entry) reminds once; what has been
// reminded is the caller's memory, passed in. Before any schedule exists
// nothing reminds. Whether the person is at the computer, and whether the
// vault is open, is for the caller (the host and the workspace) to know.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::work {

// How long after the working window ends a running timer is asked about.
inline constexpr int kAfterWindowMinutes = 30;
// The choices Settings offers.
inline constexpr int kIdleMinutesChoices[] = {5, 10, 15, 30, 45, 60};
inline constexpr int kRunningHoursChoices[] = {2, 4, 6, 8, 10, 12};

struct ReminderSettings {
  bool idleOn = true;
  int idleMinutes = 15;
  bool runningOn = true;
  int runningHours = 10;
};

// The stored preference {idle: {on, minutes}, running: {on, hours}}; anything
// missing, unknown or not one of the choices is the default.
ReminderSettings reminderSettingsOf(const Json& stored);
Json toJson(const ReminderSettings& settings);

struct ReminderMemory {
  std::vector<std::string> done;  // the stretches reminded already
  std::string quietOn;            // "Not now" on this day: no "not tracking" until a later day
};
ReminderMemory reminderMemoryOf(const Json& stored);

struct WorkWindow {
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
};

struct RunningFact {
  std::string id;
  std::string description;
  std::int64_t startMs = 0;
};

struct ReminderFacts {
  std::int64_t nowMs = 0;
  std::string today;
  bool scheduled = false;
  // Today's working window, when today is a working day (scheduled minutes
  // not wholly credited by an absence or a holiday) and has a window.
  std::optional<WorkWindow> window;
  std::optional<RunningFact> running;
  std::optional<std::int64_t> lastEndMs;
  std::string lastEndClock;  // "9:30", the wall-clock time the last entry ended
};

// `now` is the moment as an instant with its offset ("2027-01-04T09:00:00+01:00");
// today is its date, and the window's instants take its offset.
ReminderFacts reminderFacts(const VaultState& state, std::string_view now);

struct ReminderAction {
  std::string id;
  std::string label;
  std::string command;  // the command-table command it runs, or ""
};

struct Reminder {
  std::string kind;  // "idle" or "running"
  std::string key;   // the stretch it is about
  std::string title;
  std::string body;
  std::vector<ReminderAction> actions;
};

std::optional<Reminder> idleReminder(const ReminderSettings& settings, const ReminderFacts& facts,
                                     const ReminderMemory& memory);
std::optional<Reminder> runningReminder(const ReminderSettings& settings, const ReminderFacts& facts,
                                        const ReminderMemory& memory);
// The reminder due now, if any: a running timer's first.
std::optional<Reminder> dueReminder(const ReminderSettings& settings, const ReminderFacts& facts,
                                    const ReminderMemory& memory);
// Whether a reminder given earlier is still about what is true now.
bool reminderHolds(std::string_view kind, std::string_view key, const ReminderFacts& facts);

Json toJson(const Reminder& reminder);

}  // namespace sarn::work
