#pragma once
// Calendar events and the time facet of items: calendar.replace (the sync
// rule), event.create, event.edit, time.set and time.clear, with the time
// checks they share.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::calendar {

// An event's times as stored: dates for all-day events (the end is the day
// after the last one), date-times with seconds for timed ones.
struct EventTimes {
  std::string start;
  std::string end;
  bool allDay = false;

  std::string date() const { return start.substr(0, 10); }
  // "Mon 19. 10." or "Mon 19. 10. 14:00".
  std::string label(const std::string& today) const;
};

// "Pick a day" (field start), "The event must end after it starts" (field end),
// "Pick a start and an end time". An all-day event without an end lasts one day.
EventTimes checkEventTimes(const Json& start, const Json& end, bool allDay);

// forbidden "This event comes from Google Calendar. Change it there." for an
// item whose time comes from an outside calendar.
void refuseOutside(const Json& item);

// Minutes from start to end of a timed `time` facet; nothing for all-day ones.
std::optional<std::int64_t> timedMinutes(const Json& time);

// Registers calendar.replace, event.create, event.edit, time.set, time.clear.
void registerCalendarOps(ops::Registry& r);

namespace exec {
std::optional<ops::Outcome> replace(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> create(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> edit(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> timeSet(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> timeClear(ops::ExecContext& ctx, const Json& args);
}  // namespace exec

}  // namespace sarn::calendar
