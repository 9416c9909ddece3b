#pragma once
// The rules a field-by-field merge can break, and their repairs. Each repair
// is a function of the merged records alone (no clock, no actor, no stamp of
// `updated`), so every device that holds the same changes repairs them the
// same way and their repairs agree.
//
//   two running timers        the latest start keeps running; every other one
//                             ends at that start (removed when it starts at
//                             the same moment: it holds no time)
//   one invoice number twice  the invoice whose number was stamped later (then
//                             the greater id) takes the next free number of its year
//   an entry names a project  the entry keeps its time and loses the project;
//   that is gone              billable is turned off with it
//   billable without project  billable is turned off (one side unset the
//                             project, the other set billable)
//   a timed entry with a      a start wins: minutes, hours and dateTo are
//   duration as well          dropped (one side logged hours, the other a start)
//   an end not after its      the end moves to one minute after the start (one
//   start                     side moved the start, the other the end); the
//                             notice asks the person to check it
//   one slug twice in a type, the record created first (then the smaller id)
//   one tag on projects and   keeps it; every other takes the next free one
//   places, one handle on     ("-2", "-3" …); the notice names the new tag
//   people and organisations  or handle
//   (made apart, one name)
#include <string>
#include <vector>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::sync {

// Runs every repair on the working state after the merge changed the records
// `touched`; returns the sentences that tell the person what was repaired,
// in the order above.
std::vector<std::string> repairMerge(ops::ExecContext& ctx, const Json& known, const std::vector<std::string>& touched);

}  // namespace sarn::sync
