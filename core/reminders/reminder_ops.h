#pragma once
// Reminders on any record that can carry them: reminder.add, reminder.remove,
// reminder.snooze, reminder.fire (the rule that rings them), reminder.handle
// and reminder.accept. A reminder is addressed by its key.
#include <optional>
#include <string>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::reminders {

// When a reminder rings: a snoozed one at its snooze time; an `at` reminder at
// its time; an `offset` reminder that many minutes after the item's start
// (09:00 for all-day items), after 09:00 of the task deadline when it counts
// `from` the deadline, or after 09:00 of a todo's day. Nothing when there is
// nothing to count from.
std::optional<std::string> reminderMoment(const Json& record, const Json& reminder);

void registerReminderOps(ops::Registry& r);

namespace exec {
std::optional<ops::Outcome> add(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> remove(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> snooze(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> fire(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> handle(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> accept(ops::ExecContext& ctx, const Json& args);
}  // namespace exec

}  // namespace sarn::reminders
