#pragma once
// Notes of the workspace: the daily note, meeting notes of events, and
// filing a note in another folder (note.daily, note.meeting, body.file).
#include <optional>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::notes {

void registerNoteOps(ops::Registry& r);

namespace exec {
std::optional<ops::Outcome> daily(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> meeting(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> file(ops::ExecContext& ctx, const Json& args);
}  // namespace exec

}  // namespace sarn::notes
