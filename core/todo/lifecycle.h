#pragma once
// A todo's life beyond its fields: when its reminder fires, completing and
// reopening it (with the next todo of a repeating series), and what planning
// does to its reminder.
#include <optional>
#include <string>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::todo {

// The todo; not-found "Todo not found" when missing or without a task.
RecordPtr mustTodo(const ops::ExecContext& ctx, const std::string& id);

// When `reminder` of `item` fires, as "YYYY-MM-DDTHH:MM:SS": a snoozed one at
// its snooze time; {at} at its time; {offset} at the start of the item's time
// (09:00 for all-day items), with `from` "deadline" at the deadline at 09:00,
// and for a todo without a time at its day at 09:00, plus the offset in
// minutes. Nothing when there is nothing to count from.
std::optional<std::string> reminderMoment(const Json& item, const Json& reminder);

// Completes the todo at `at` (empty: now). Throws invalid "Complete or remove
// the prerequisites before finishing this task" while a prerequisite is not a
// finished, unarchived todo. A repeating todo whose series goes on gets its
// next todo under `nextId` when that is given, names no record, and the todo
// has no living `repeatNext` yet. Logs done "Completed {text}".
void completeTodo(ops::ExecContext& ctx, const std::string& id, const std::string& at,
                  const std::string& nextId);

// Reopens the todo as `status` (todo when empty or done). Logs reopened
// "Reopened {text}".
void reopenTodo(ops::ExecContext& ctx, const std::string& id, const std::string& status);

// What a new plan does to the todo's first reminder.
struct ReminderMove {
  Json changes = Json::object();  // view fields for todoPatch (reminder, fired, snoozed)
  std::string suffix;             // for the toast: " · reminder removed", " · reminder stays {date} {HH:MM}",
                                  // " · reminder [{date} ]{HH:MM}", or empty without a reminder
  bool removed = false;
};
// `plan` holds the view changes of the plan (day, time, duration); `now` is the
// request's moment and `today` its date.
ReminderMove reminderMoveOnPlan(const Json& item, const Json& plan, const std::string& now,
                                const std::string& today);

}  // namespace sarn::todo
