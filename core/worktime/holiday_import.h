#pragma once
// What importing an iCalendar file of public holidays would bring in: each
// holiday of the file, and whether the vault already knows it (a holiday on
// the same date, or for a yearly one, a yearly holiday on the same day of
// the year from that year or earlier). Importing adds only the new ones, so
// importing a file twice adds nothing.
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"
#include "worktime/ical.h"

namespace sarn::work {

struct PlannedHoliday {
  CalendarHoliday holiday;
  bool known = false;
};

// Throws the reader's OpError for a file that is not a calendar or has no holidays.
std::vector<PlannedHoliday> planHolidayImport(const VaultState& state, std::string_view text);

// {holidays: [{date, name, yearly, known}], added: number of new ones, known: number already there}
Json holidayPreviewJson(const std::vector<PlannedHoliday>& plan);

}  // namespace sarn::work
