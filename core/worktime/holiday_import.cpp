/*
 * Marks each holiday read from a calendar text as known or new by comparing it with the state's
 * records, and leaves the state as it is.
 */
#include "worktime/holiday_import.h"

#include "worktime/work_records.h"

namespace sarn::work {
namespace {

bool covers(const Holiday& known, const CalendarHoliday& h) {
  if (!h.yearly) return holidayOn(known, h.date);
  // A yearly holiday needs a yearly record, matched on the "MM-DD" part: one from 2025-12-25
  // covers 2027-12-25, one from 2028-12-25 does not, as the earlier years would be missing. The
  // length tests keep substr(5) from throwing on a short date.
  return known.yearly && known.date.size() == 10 && h.date.size() == 10 &&
         std::string_view(known.date).substr(5) == std::string_view(h.date).substr(5) && known.date <= h.date;
}

}  // namespace

std::vector<PlannedHoliday> planHolidayImport(const VaultState& state, std::string_view text) {
  std::vector<PlannedHoliday> out;
  const auto& holidays = holidaysOf(state);
  for (auto& h : readCalendarHolidays(text)) {
    bool known = false;
    for (const auto& k : holidays)
      if (covers(k, h)) {
        known = true;
        break;
      }
    out.push_back({std::move(h), known});
  }
  return out;
}

Json holidayPreviewJson(const std::vector<PlannedHoliday>& plan) {
  Json list = Json::array();
  std::size_t added = 0;
  for (const auto& p : plan) {
    list.push_back(Json::object({{"date", p.holiday.date},
                                 {"name", p.holiday.name},
                                 {"yearly", p.holiday.yearly},
                                 {"known", p.known}}));
    if (!p.known) ++added;
  }
  return Json::object({{"holidays", std::move(list)}, {"added", added}, {"known", plan.size() - added}});
}

}  // namespace sarn::work
