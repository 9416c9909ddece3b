#pragma once
// The time operations (the timer, logged time and hours lines) and the entry
// helpers they share. Every operation runs inside one ExecContext.
#include <cstdint>
#include <string>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::time {

// checkTimeEntry against the context's working state.
Json checkTimeEntry(ops::ExecContext& ctx, const Json& entry);
// checkTimeEntry, then the context's create.
Json createTimeEntry(ops::ExecContext& ctx, const Json& entry);
// The entry; not-found "timeentry not found", or `locked` with the invoice
// message when a scheduled or issued invoice claims it.
RecordPtr mustEditableEntry(ops::ExecContext& ctx, const std::string& id);

// Steps 1 to 7 of time.add short of storing: the checked entry the arguments
// describe, refused with the op's own messages.
Json addedEntry(ops::ExecContext& ctx, const Json& args);

// Ends a running entry at `at`; returns the whole minutes it ran (truncated).
std::int64_t stopAt(ops::ExecContext& ctx, const Json& entry, const std::string& at);

// Registers the time family: time.start, time.stop, time.add, time.edit,
// time.remove, time.idle, time.invoice, hours.add, hours.set, hours.delete,
// time.correct, time.split.
void registerTimeOps(ops::Registry& r);

// The exec functions, one per operation.
namespace exec {
std::optional<ops::Outcome> start(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> stop(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> idle(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> correct(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> split(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> add(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> edit(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> remove(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> invoice(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> hoursAdd(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> hoursSet(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> hoursDelete(ops::ExecContext& ctx, const Json& args);
}  // namespace exec

}  // namespace sarn::time
