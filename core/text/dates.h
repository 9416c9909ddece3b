#pragma once
// Calendar arithmetic on text dates. A calendar date is `YYYY-MM-DD`, a
// wall-clock date-time `YYYY-MM-DDTHH:MM:SS` with no zone ("naive"). All
// arithmetic reads a naive date-time as if it were UTC ("naive
// milliseconds"), adds whole days or minutes and writes it back, so no real
// time zone and no clock change can ever shift a date. Weeks start on Monday.
//
// Functions taking a date throw std::invalid_argument when it is not one.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarn {

inline constexpr std::array<const char*, 7> kWeekdayShort = {"Sun", "Mon", "Tue", "Wed",
                                                             "Thu", "Fri", "Sat"};
inline constexpr std::array<const char*, 7> kWeekdayLong = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
inline constexpr std::array<const char*, 12> kMonthShort = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr std::array<const char*, 12> kMonthLong = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

inline constexpr std::int64_t kDayMs = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d);
struct CivilDate {
  std::int64_t y;
  unsigned m;
  unsigned d;
};
CivilDate civilFromDays(std::int64_t days);

// `YYYY-MM-DD`, the year padded to four digits, month and day to two.
std::string makeDate(std::int64_t y, int m, int d);

// Naive milliseconds of `YYYY-MM-DD`, optionally followed by `T` or a space
// and `HH:MM` or `HH:MM:SS`. Values are not range-checked: month 13 is the
// next January, day 0 the last day of the month before.
std::optional<std::int64_t> parseNaive(std::string_view text);

// `YYYY-MM-DDTHH:MM:SS` of naive milliseconds.
std::string toNaiveIso(std::int64_t ms);

// True only for `YYYY-MM-DD` naming a real day.
bool isValidDate(std::string_view text);

// The date `n` days later; only the first ten characters of `date` count.
std::string addDays(std::string_view date, std::int64_t n);
// The naive date-time `n` minutes later (a bare date counts as its midnight).
std::string addMinutes(std::string_view dateTime, double n);
// Whole days from `a` to `b`, positive when `b` is later.
std::int64_t daysBetween(std::string_view a, std::string_view b);
// 0 (Sunday) … 6 (Saturday).
int weekday(std::string_view date);
// The Monday of the date's week.
std::string weekStart(std::string_view date);
// The same day number `n` months later, clamped to the end of the month.
std::string addMonths(std::string_view date, std::int64_t n);
// Hours × 60 + minutes of `H:MM`/`HH:MM`; missing or unreadable parts are 0.
std::int64_t clockMinutes(std::string_view hhmm);

// Labels. `ref` is a reference date: a label leaves out the year it shares.
std::string shortDate(std::string_view date, std::optional<std::string_view> ref = std::nullopt);
std::string weekdayDate(std::string_view date,
                        std::optional<std::string_view> ref = std::nullopt);
std::string dateRangeLabel(std::string_view from, std::string_view to,
                           std::optional<std::string_view> ref = std::nullopt);
std::string relativeDayLabel(std::optional<std::string_view> date,
                             std::optional<std::string_view> time, std::string_view today);
std::string monthLabel(std::string_view date, std::optional<std::string_view> ref = std::nullopt);
std::string dayMonthLabel(std::string_view date);
std::string longDate(std::string_view date);

}  // namespace sarn
