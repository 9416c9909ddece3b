/*
 * Checks the date helpers against fixed values, all passed in as text or numbers. parseNaive turns
 * text into milliseconds since 1970-01-01 with no time zone, and toNaiveIso turns them back. Text
 * of the wrong shape gives an empty result from parseNaive, while the arithmetic and label helpers
 * tried with bad input throw. Labels that depend on the current day take it as an argument, so the
 * expected strings hold whenever the tests run.
 */
#include "text/dates.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sarn {
namespace {

TEST(Dates, ParseNaiveAndBack) {
  EXPECT_EQ(parseNaive("1970-01-01"), 0);
  EXPECT_EQ(parseNaive("1970-01-02T00:00:01"), kDayMs + 1000);
  EXPECT_EQ(parseNaive("1970-01-01 01:02"), 3720000);
  // Not range-checked: the values roll over like a calendar.
  EXPECT_EQ(toNaiveIso(*parseNaive("2026-13-01")), "2027-01-01T00:00:00");
  // Day 0 is the day before the 1st, so it lands on the last day of February.
  EXPECT_EQ(toNaiveIso(*parseNaive("2026-03-00")), "2026-02-28T00:00:00");
  // Each string breaks the accepted shape: fixed digit widths, a T or space before the time, and
  // nothing after the seconds, neither a zone nor a fraction.
  for (const char* bad : {"", "2026-1-01", "2026-01-01T", "2026-01-01T9:00", "2026-01-01X09:00",
                          "2026-01-01T09:00:00Z", "2026-01-01T09:00:00.000", "x026-01-01"})
    EXPECT_FALSE(parseNaive(bad)) << bad;
  // Negative values round down to the second; cutting toward zero would give midnight of
  // 1970-01-01.
  EXPECT_EQ(toNaiveIso(-1), "1969-12-31T23:59:59");
  EXPECT_EQ(toNaiveIso(*parseNaive("0001-01-01T12:34:56")), "0001-01-01T12:34:56");
}

// Unlike parseNaive, this refuses dates that would roll over, and also a time part. 1900 is no
// leap year because 400 does not divide it; 2000 is one.
TEST(Dates, IsValidDate) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"2026-10-19", true},  {"2024-02-29", true},  {"2026-02-29", false},
               {"2026-02-30", false}, {"2000-02-29", true},  {"1900-02-29", false},
               {"2026-13-01", false}, {"2026-00-10", false}, {"2026-10-19T00:00", false},
               {"2026-1-19", false},  {"0000-01-01", true}};
  for (const Case& c : cases) EXPECT_EQ(isValidDate(c.text), c.valid) << c.text;
}

TEST(Dates, Arithmetic) {
  EXPECT_EQ(addDays("2026-10-31", 1), "2026-11-01");
  EXPECT_EQ(addDays("2026-03-01T10:00:00", -1), "2026-02-28");
  EXPECT_EQ(addDays("2026-10-25", 0), "2026-10-25");  // the clock-change day stays one day
  EXPECT_EQ(addMinutes("2026-10-24T23:30:00", 90), "2026-10-25T01:00:00");
  EXPECT_EQ(addMinutes("2026-10-25", -1), "2026-10-24T23:59:00");
  EXPECT_EQ(daysBetween("2026-10-19", "2026-10-26"), 7);
  // Times are ignored: only the two calendar days count, so 23:00 does not stretch the gap to
  // eight.
  EXPECT_EQ(daysBetween("2026-10-26T23:00:00", "2026-10-19"), -7);
  EXPECT_EQ(daysBetween("2024-01-01", "2025-01-01"), 366);
  // A day the target month lacks is cut to that month's last day, not rolled into the next month.
  EXPECT_EQ(addMonths("2024-01-31", 1), "2024-02-29");
  EXPECT_EQ(addMonths("2026-01-31", 1), "2026-02-28");
  EXPECT_EQ(addMonths("2026-03-31", -1), "2026-02-28");
  EXPECT_EQ(addMonths("2026-11-15", 3), "2027-02-15");
  EXPECT_EQ(addMonths("2026-01-15", -13), "2024-12-15");
  // 9 * 60 + 5 = 545. Missing minutes count as zero, and unreadable text gives 0, which a caller
  // cannot tell from midnight.
  EXPECT_EQ(clockMinutes("9:05"), 545);
  EXPECT_EQ(clockMinutes("23:59"), 1439);
  EXPECT_EQ(clockMinutes("7"), 420);
  EXPECT_EQ(clockMinutes(""), 0);
  EXPECT_EQ(clockMinutes("ab:cd"), 0);
}

TEST(Dates, WeeksStartOnMonday) {
  // 2026-10-19 is a Monday, 2026-10-25 a Sunday.
  EXPECT_EQ(weekday("2026-10-19"), 1);
  EXPECT_EQ(weekday("2026-10-25"), 0);
  EXPECT_EQ(weekday("1969-12-31"), 3);
  // Sunday is weekday 0 yet ends the week, so it goes back six days, not forward one.
  EXPECT_EQ(weekStart("2026-10-25"), "2026-10-19");
  EXPECT_EQ(weekStart("2026-10-19"), "2026-10-19");
  EXPECT_EQ(weekStart("2026-10-24"), "2026-10-19");
  EXPECT_EQ(weekStart("2027-01-01"), "2026-12-28");
}

TEST(Dates, BadInputThrowsInsteadOfInventingADate) {
  EXPECT_THROW(addDays("soon", 1), std::invalid_argument);
  EXPECT_THROW(weekday(""), std::invalid_argument);
  EXPECT_THROW(addMonths("2026-10", 1), std::invalid_argument);
  EXPECT_THROW(addDays("2026-10-19", 200000000), std::invalid_argument);
  // Converting a double this large to an integer is undefined in C++, so the range must be checked
  // before any conversion.
  EXPECT_THROW(addMinutes("2026-10-19", 1e300), std::invalid_argument);
  EXPECT_THROW(addDays("9999-12-31", 1), std::invalid_argument);  // no four-digit year left
  EXPECT_THROW(addMonths("0000-01-15", -1), std::invalid_argument);
  EXPECT_THROW(shortDate("19. 10."), std::invalid_argument);
}

TEST(Dates, Labels) {
  EXPECT_EQ(makeDate(26, 3, 5), "0026-03-05");
  EXPECT_EQ(shortDate("2026-10-03"), "3. 10. 2026");
  EXPECT_EQ(shortDate("2026-10-03", "2026-01-01"), "3. 10.");
  EXPECT_EQ(shortDate("2026-10-03", "2025-10-03"), "3. 10. 2026");
  EXPECT_EQ(weekdayDate("2026-10-19", "2026-10-20"), "Mon 19. 10.");
  EXPECT_EQ(dateRangeLabel("2026-10-19", "2026-10-25"), "19.–25. 10. 2026");
  EXPECT_EQ(dateRangeLabel("2026-10-19", "2026-10-25", "2026-01-01"), "19.–25. 10.");
  EXPECT_EQ(dateRangeLabel("2026-10-26", "2026-11-01", "2026-01-01"), "26. 10.–1. 11.");
  // Both ends carry their year when the years differ, even though one matches today's.
  EXPECT_EQ(dateRangeLabel("2026-12-28", "2027-01-03", "2026-12-30"),
            "28. 12. 2026–3. 1. 2027");
  EXPECT_EQ(monthLabel("2026-10-19"), "Oct 2026");
  EXPECT_EQ(monthLabel("2026-10", "2026-03-01"), "Oct");
  EXPECT_EQ(dayMonthLabel("2026-10-19"), "Mon 19 Oct");
  EXPECT_EQ(longDate("2026-10-19"), "Monday, 19 October 2026");
}

// Two to six days ahead, the weekday name alone is unambiguous. On the seventh day it would repeat
// today's, so the date is added.
TEST(Dates, RelativeDayLabel) {
  const char* today = "2026-10-19";  // a Monday
  struct Case {
    std::optional<std::string_view> date, time;
    const char* label;
  } cases[] = {
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "09:00", "09:00"},
      {"2026-10-19", std::nullopt, "Today"},
      {"2026-10-20", "14:00", "Tomorrow 14:00"},
      {"2026-10-21", std::nullopt, "Wed"},
      {"2026-10-25", std::nullopt, "Sun"},
      {"2026-10-26", std::nullopt, "Mon 26. 10."},
      {"2026-10-18", std::nullopt, "Sun 18. 10."},  // yesterday has no relative word
      {"2027-01-05", "08:30", "Tue 5. 1. 2027 08:30"},
  };
  for (const Case& c : cases) EXPECT_EQ(relativeDayLabel(c.date, c.time, today), c.label);
}

}  // namespace
}  // namespace sarn
