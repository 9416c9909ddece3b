// Working time in the function table: the balance, the vacation days of a
// year, the records of working time, and the preview of a holiday import.
// Functions that read the vault take a vault document in the state's place.
#include "bindings/now_arg.h"
#include "bindings/state_arg.h"
#include "bindings/table.h"
#include "time/instant.h"
#include "worktime/balance.h"
#include "worktime/holiday_import.h"
#include "worktime/months.h"
#include "worktime/work_records.h"

namespace sarn::bindings {
namespace {

Json setupJson(const VaultState& state) {
  Json schedules = Json::array();
  for (const auto& s : work::schedulesOf(state)) {
    Json window = Json::array();
    for (const auto& w : s.window)
      window.push_back(w ? Json::object({{"start", w->start}, {"end", w->end}}) : Json());
    schedules.push_back(Json::object({{"id", s.id}, {"from", s.from}, {"minutes", s.minutes}, {"window", window}}));
  }
  Json absences = Json::array();
  for (const auto& a : work::absencesOf(state))
    absences.push_back(Json::object({{"id", a.id},
                                     {"kind", work::absenceKindName(a.kind)},
                                     {"from", a.from},
                                     {"to", a.to},
                                     {"half", a.half},
                                     {"note", a.note}}));
  Json holidays = Json::array();
  for (const auto& h : work::holidaysOf(state))
    holidays.push_back(Json::object({{"id", h.id}, {"date", h.date}, {"name", h.name}, {"yearly", h.yearly}}));
  const auto start = work::startBalanceOf(state);
  const auto allowance = work::allowanceOf(state);
  return Json::object(
      {{"schedules", schedules},
       {"start", start ? Json::object({{"date", start->date}, {"minutes", start->minutes}}) : Json()},
       {"allowance", allowance ? Json(*allowance) : Json()},
       {"absences", absences},
       {"holidays", holidays}});
}

}  // namespace

void bindWork(Table& t) {
  // workBalance(vault, from, to, today, now?): {days, total, balance} in minutes.
  t.add("workBalance", 4, 5, [](const Json& a) {
    return work::toJson(
        work::workBalance(*stateArg(a, 0), argString(a, 1), argString(a, 2), argString(a, 3), nowArg(a, 4)));
  });
  // workYear(vault, year, today, now?): the year month by month, with the running balance.
  t.add("workYear", 3, 4, [](const Json& a) {
    return work::toJson(work::yearBalance(*stateArg(a, 0), static_cast<int>(argInt(a, 1)), argString(a, 2),
                                          nowArg(a, 3)));
  });
  // workYearCsv(vault, year, today, now?): {name, text} of the months' CSV.
  t.add("workYearCsv", 3, 4, [](const Json& a) {
    const int year = static_cast<int>(argInt(a, 1));
    const auto y = work::yearBalance(*stateArg(a, 0), year, argString(a, 2), nowArg(a, 3));
    return Json::object({{"name", work::yearBalanceFileName(year)}, {"text", work::yearBalanceCsv(y)}});
  });
  // workVacation(vault, year): {year, allowance, taken, left} in days.
  t.add("workVacation", 2, 2, [](const Json& a) {
    return work::toJson(work::vacationYear(*stateArg(a, 0), static_cast<int>(argInt(a, 1))));
  });
  // workSetup(vault): {schedules, start, allowance, absences, holidays}.
  t.add("workSetup", 1, 1, [](const Json& a) { return setupJson(*stateArg(a, 0)); });
  // workHolidaysPreview(vault, text): what work.holidays.import would bring in.
  t.add("workHolidaysPreview", 2, 2, [](const Json& a) {
    return work::holidayPreviewJson(work::planHolidayImport(*stateArg(a, 0), argString(a, 1)));
  });
}

}  // namespace sarn::bindings
