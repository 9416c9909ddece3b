/*
 * Checks, measures and words the times of events. checkEventTimes turns raw start and end values
 * into normalised times or throws an error that names the field, and the operations store what it
 * returns. timedMinutes reads a stored facet back, and timeSet and timeClear call refuseOutside
 * before changing anything. No state is kept between calls.
 */
#include "calendar/calendar_ops.h"
#include "ops/op_text.h"
#include "ops/support.h"
#include "text/dates.h"

namespace sarn::calendar {

std::string EventTimes::label(const std::string& today) const {
  std::string day = ops::text::dayLabel(date(), today);
  return allDay ? day : day + " " + ops::text::clockOf(start);
}

EventTimes checkEventTimes(const Json& startArg, const Json& endArg, bool allDay) {
  const std::string start = startArg.is_string() ? startArg.get<std::string>() : std::string();
  const std::string day = start.substr(0, 10);
  if (start.size() < 10 || !isValidDate(day) || (start.size() > 10 && start[10] != 'T'))
    throw OpError("invalid", "Pick a day", "start");
  const std::string end = endArg.is_string() ? endArg.get<std::string>() : std::string();
  if (allDay) {
    const std::string last = end.empty() ? addDays(day, 1) : end.substr(0, 10);
    // The end is the day after the last one, so an end equal to the start is refused. Year-first
    // dates sort correctly as text.
    if (!isValidDate(last) || (end.size() > 10 && end[10] != 'T') || last <= day)
      throw OpError("invalid", "The event must end after it starts", "end");
    return {day, last, true};
  }
  const auto from = ops::text::localDateTime(startArg);
  const auto to = ops::text::localDateTime(endArg);
  if (!from || !to) throw OpError("invalid", "Pick a start and an end time", from ? "end" : "start");
  if (*to <= *from) throw OpError("invalid", "The event must end after it starts", "end");
  return {*from, *to, false};
}

void refuseOutside(const Json& item) {
  if (ops::util::isOutsideEvent(item))
    throw OpError("forbidden", "This event comes from Google Calendar. Change it there.");
}

std::optional<std::int64_t> timedMinutes(const Json& time) {
  if (!time.is_object() || ops::util::member(time, "allDay") == Json(true)) return std::nullopt;
  const auto from = parseNaive(ops::util::stringMember(time, "start"));
  const auto to = parseNaive(ops::util::stringMember(time, "end"));
  if (!from || !to || *to <= *from) return std::nullopt;
  // Milliseconds become whole minutes, rounded down: 09:00:00 to 09:01:30 gives 1.
  return (*to - *from) / 60000;
}

}  // namespace sarn::calendar
