#pragma once
// Public holidays from an iCalendar file: the all-day events
// (`DTSTART;VALUE=DATE`) of its `VEVENT`s, with their SUMMARY, and
// `RRULE:FREQ=YEARLY` for those that come back every year. Lines may be
// folded; other components, properties and parameters are passed over.
#include <string>
#include <string_view>
#include <vector>

namespace sarn::work {

struct CalendarHoliday {
  std::string date;  // "YYYY-MM-DD"
  std::string name;  // the SUMMARY, unescaped; "Holiday" when it has none
  bool yearly = false;
};

// The holidays of the file in file order, without repeats. Throws OpError
// invalid "This file is not an iCalendar calendar (.ics)" when the text is not
// a calendar, and "No holidays found in this calendar" when it holds no
// all-day event.
std::vector<CalendarHoliday> readCalendarHolidays(std::string_view text);

}  // namespace sarn::work
