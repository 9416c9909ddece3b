// Reading public holidays from iCalendar files.
#include <gtest/gtest.h>

#include "records/op_error.h"
#include "worktime/ical.h"

namespace sarn::work {
namespace {

// A small national calendar as published: CRLF lines folded at 75 octets,
// a yearly rule, a timed event and an alarm that are not holidays, a
// cancelled event, escaped text and the same day listed twice.
const char* const kCalendar =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example//Public holidays//EN\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:new-year@example.org\r\n"
    "DTSTART;VALUE=DATE:20270101\r\n"
    "DTEND;VALUE=DATE:20270102\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1\r\n"
    "SUMMARY:New Year's Day\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:easter-monday-2027@example.org\r\n"
    "DTSTART;VALUE=DATE:20270329\r\n"
    "SUMMARY:Easter Monday\\, a day off in many coun\r\n"
    " tries\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:DISPLAY\r\n"
    "SUMMARY:Not the name\r\n"
    "END:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "DTSTART:20270401T090000Z\r\n"
    "SUMMARY:A meeting\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "DTSTART;VALUE=DATE:20270501\r\n"
    "STATUS:CANCELLED\r\n"
    "SUMMARY:Cancelled\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "DTST\r\n"
    "\tART;VALUE=DATE:20271225\r\n"
    "SUMMARY:Christmas Day\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "DTSTART;VALUE=DATE:20271225\r\n"
    "SUMMARY:Christmas (again)\r\n"
    "END:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// Three of the six events survive. The timed meeting, the cancelled day and the second entry for
// 25 December drop out, and the first name listed for that day stays.
TEST(CalendarHolidays, ReadsAllDayEventsOfAPublishedCalendar) {
  const auto list = readCalendarHolidays(kCalendar);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].date, "2027-01-01");
  EXPECT_EQ(list[0].name, "New Year's Day");
  EXPECT_TRUE(list[0].yearly);
  EXPECT_EQ(list[1].date, "2027-03-29");
  // The line folded after "coun" is joined without its line break and leading space, the escaped
  // comma is unescaped, and the alarm's own SUMMARY inside the event does not replace the name.
  EXPECT_EQ(list[1].name, "Easter Monday, a day off in many countries");
  EXPECT_FALSE(list[1].yearly);
  // Here the fold splits the property name itself, "DTST" and a tab before "ART", so lines have to
  // be joined before names are read.
  EXPECT_EQ(list[2].date, "2027-12-25");
  EXPECT_EQ(list[2].name, "Christmas Day");
}

TEST(CalendarHolidays, ReadsBareLineFeedsAndLowerCaseNames) {
  // The text opens with a UTF-8 byte order mark. It is a literal of its own because the "be" of
  // "begin" would otherwise be read as further hex digits of the last escape.
  const auto list = readCalendarHolidays(
      "\xEF\xBB\xBF" "begin:vcalendar\nbegin:vevent\ndtstart;value=date:20280229\nend:vevent\nend:vcalendar\n");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].date, "2028-02-29");
  // An event without a SUMMARY still counts and gets this stock name.
  EXPECT_EQ(list[0].name, "Holiday");
}

// Text that is no VCALENDAR gets one message. A real calendar without a usable day gets the other,
// be it empty, holding only a timed event, or naming 30 February.
TEST(CalendarHolidays, Refusals) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "This file is not an iCalendar calendar (.ics)"},
      {"date,name\n2027-01-01,New Year\n", "This file is not an iCalendar calendar (.ics)"},
      {"BEGIN:VCARD\r\nEND:VCARD\r\n", "This file is not an iCalendar calendar (.ics)"},
      {"BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", "No holidays found in this calendar"},
      {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20270401T090000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       "No holidays found in this calendar"},
      {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270230\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       "No holidays found in this calendar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      readCalendarHolidays(c.text);
      // Without this line a text that is read without an error would pass the test unnoticed.
      ADD_FAILURE() << "read";
    } catch (const OpError& e) {
      EXPECT_EQ(e.message, c.message);
    }
  }
}

}  // namespace
}  // namespace sarn::work
