// Arbitrary bytes as an iCalendar file of public holidays: the reader either
// refuses the file in words or answers real days without repeats, and the
// import preview of the seed vault counts every one of them as new.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "records/op_error.h"
#include "text/dates.h"
#include "vault/document.h"
#include "worktime/holiday_import.h"
#include "worktime/ical.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const sarn::StatePtr state = sarn::stateFromDocument(sarn::seedVault());
  try {
    const auto list = sarn::work::readCalendarHolidays(text);
    if (list.empty()) std::abort();
    std::set<std::pair<std::string, bool>> seen;
    for (const auto& h : list) {
      if (!sarn::isValidDate(h.date) || h.name.empty() || h.name.size() > 200) std::abort();
      if (!seen.insert({h.date, h.yearly}).second) std::abort();
    }
    const auto preview = sarn::work::holidayPreviewJson(sarn::work::planHolidayImport(*state, text));
    if (preview["added"].get<std::size_t>() != list.size()) std::abort();
  } catch (const sarn::OpError& e) {
    if (e.message != "This file is not an iCalendar calendar (.ics)" &&
        e.message != "No holidays found in this calendar")
      std::abort();
  }
  return 0;
}
