#pragma once
// Reminders on any record that can carry them: reminder.add, reminder.remove,
// reminder.snooze, reminder.fire (the rule that rings them), reminder.handle
// and reminder.accept. A reminder is addressed by its key.
#include <optional>
#include <string>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::reminders {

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
