#pragma once
// The ops of working time:
//   work.schedule.set {from, minutes, window}   a schedule from a date on
//   work.schedule.remove {from}
//   work.balance.start {date, minutes}          the starting balance (date null clears it)
//   work.allowance.set {days}                   vacation days per year (null clears it)
//   work.absence.add {id, kind, from, to, half, note}   adds, or replaces the absence with that id
//   work.absence.remove {id}
//   work.holiday.add {id, date, name, yearly}   a public holiday typed by hand
//   work.holiday.remove {id}
//   work.holidays.import {text}                 the all-day events of an iCalendar file
#include <optional>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::work {

void registerWorkOps(ops::Registry& r);

namespace exec {
std::optional<ops::Outcome> scheduleSet(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> scheduleRemove(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> balanceStart(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> allowanceSet(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> absenceAdd(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> absenceRemove(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> holidayAdd(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> holidayRemove(ops::ExecContext& ctx, const Json& args);
std::optional<ops::Outcome> holidaysImport(ops::ExecContext& ctx, const Json& args);
}  // namespace exec

}  // namespace sarn::work
