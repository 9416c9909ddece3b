/*
 * Does calendar arithmetic on dates and times written as text, without any time zone, and turns
 * dates into short labels. Text is read into milliseconds since 1970, changed as whole days or
 * milliseconds, and written back through the civil date conversion. Reading is lenient about
 * ranges and lets a day or month that is too large roll over; only isValidDate insists on a day
 * that exists. Text of the wrong shape makes the arithmetic and the labels throw
 * std::invalid_argument, while parseNaive returns nothing.
 */
#include "text/dates.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "text/textutil.h"

namespace sarn {

using textutil::isDigit;

namespace {

// The range of a JavaScript Date: ±100 000 000 days around 1970.
constexpr std::int64_t kMaxMs = 8640000000000000;

// Rounds down where C++ division rounds towards zero. One millisecond before 1970 must fall on day
// -1, not on day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Answers false when the text is too short, so callers can test a position without checking the
// length first.
bool digitsAt(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i)
    if (!isDigit(s[i])) return false;
  return true;
}

// The characters must already be known to be digits, and at most nine of them, so that the result
// fits an int.
int numberAt(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// Marked as not returning, so callers can use the parsed value straight after the check.
[[noreturn]] void notADate(std::string_view text) {
  throw std::invalid_argument("Not a date: " + std::string(text));
}

// Naive milliseconds of the first ten characters, or a throw.
std::int64_t dateMs(std::string_view date) {
  auto ms = parseNaive(date.substr(0, 10));
  if (!ms) notADate(date);
  return *ms;
}

// Results past year 9999 (or before year 0) have no `YYYY-MM-DD` form; they
// fail instead of coming back as text that is not a date.
std::string checkedIso(double ms) {
  // Written as a negated comparison so that NaN fails too. It has to come before the cast, which
  // is undefined for a double outside the integer's range.
  if (!(std::fabs(ms) <= static_cast<double>(kMaxMs)))
    throw std::invalid_argument("Date out of range");
  std::string iso = toNaiveIso(static_cast<std::int64_t>(ms));
  if (iso[0] == '+' || iso[0] == '-') throw std::invalid_argument("Date out of range");
  return iso;
}

struct Ymd {
  int y, m, d;
};
// Checks the shape only. Month 13 passes, so callers that look up a month name must check the
// range themselves.
Ymd partsOf(std::string_view date) {
  if (date.size() < 10 || !digitsAt(date, 0, 4) || date[4] != '-' || !digitsAt(date, 5, 2) ||
      date[7] != '-' || !digitsAt(date, 8, 2))
    notADate(date);
  return {numberAt(date, 0, 4), numberAt(date, 5, 2), numberAt(date, 8, 2)};
}

// Without a reference date this is false, and the label then shows its year.
bool sameYear(std::string_view date, std::optional<std::string_view> ref) {
  return ref && ref->size() >= 4 && date.substr(0, 4) == ref->substr(0, 4);
}

}  // namespace

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last. For 1970-01-01 that gives year 1969, era 4, day 135080 of the era, and 4 ×
  // 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // The divisions take out the leap days before dividing by 365, so that the last day of a leap
  // year does not spill into the next year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// Only formats; it does not check that the day exists.
std::string makeDate(std::int64_t y, int m, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(y), m, d);
  return buf;
}

std::optional<std::int64_t> parseNaive(std::string_view s) {
  if (s.size() != 10 && s.size() != 16 && s.size() != 19) return std::nullopt;
  if (!digitsAt(s, 0, 4) || s[4] != '-' || !digitsAt(s, 5, 2) || s[7] != '-' ||
      !digitsAt(s, 8, 2))
    return std::nullopt;
  int h = 0, mi = 0, sec = 0;
  if (s.size() > 10) {
    if ((s[10] != 'T' && s[10] != ' ') || !digitsAt(s, 11, 2) || s[13] != ':' ||
        !digitsAt(s, 14, 2))
      return std::nullopt;
    h = numberAt(s, 11, 2);
    mi = numberAt(s, 14, 2);
    if (s.size() == 19) {
      if (s[16] != ':' || !digitsAt(s, 17, 2)) return std::nullopt;
      sec = numberAt(s, 17, 2);
    }
  }
  // A month out of range carries into the year: 2027-13 becomes January 2028. The day is added to
  // the first of the month, so 2027-02-30 becomes 2 March, and hour 24 becomes the next midnight.
  const std::int64_t months = numberAt(s, 0, 4) * 12LL + numberAt(s, 5, 2) - 1;
  const std::int64_t y = floorDiv(months, 12);
  const unsigned m = static_cast<unsigned>(months - y * 12 + 1);
  const std::int64_t days = daysFromCivil(y, m, 1) + numberAt(s, 8, 2) - 1;
  return days * kDayMs + h * 3600000LL + mi * 60000LL + sec * 1000LL;
}

std::string toNaiveIso(std::int64_t ms) {
  // Rounding down keeps the rest of the day from being negative, so times before 1970 still give a
  // proper clock time.
  const std::int64_t days = floorDiv(ms, kDayMs);
  const std::int64_t rest = ms - days * kDayMs;
  const CivilDate c = civilFromDays(days);
  const int h = static_cast<int>(rest / 3600000);
  const int mi = static_cast<int>(rest / 60000 % 60);
  const int sec = static_cast<int>(rest / 1000 % 60);
  char buf[80];
  // Years outside 0…9999 take JavaScript's expanded form (+010000, -000001),
  // of which the first 19 characters are kept.
  if (c.y >= 0 && c.y <= 9999)
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d",
                  static_cast<long long>(c.y), c.m, c.d, h, mi, sec);
  else
    std::snprintf(buf, sizeof buf, "%c%06lld-%02u-%02uT%02d:%02d:%02d", c.y < 0 ? '-' : '+',
                  static_cast<long long>(c.y < 0 ? -c.y : c.y), c.m, c.d, h, mi, sec);
  return std::string(buf).substr(0, 19);
}

bool isValidDate(std::string_view text) {
  // A calendar day written YYYY-MM-DD: the month 01…12 and the day within
  // that month (the text reads back unchanged from the day it names).
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  const int y = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
  const int m = (text[5] - '0') * 10 + (text[6] - '0');
  const int d = (text[8] - '0') * 10 + (text[9] - '0');
  // Must come before the table lookup, which the month indexes.
  if (m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string addDays(std::string_view date, std::int64_t n) {
  // The sum is made in double so that a huge count can't overflow an integer; checkedIso then
  // refuses it. Within the accepted range whole milliseconds are exact.
  return checkedIso(static_cast<double>(dateMs(date)) + static_cast<double>(n) * kDayMs)
      .substr(0, 10);
}

std::string addMinutes(std::string_view dateTime, double n) {
  auto ms = parseNaive(dateTime);
  if (!ms) notADate(dateTime);
  // Fractions of a minute count down to the millisecond, but the text shows whole seconds only.
  return checkedIso(static_cast<double>(*ms) + std::trunc(n * 60000));
}

// Negative when b is earlier. Times of day are ignored, so 23:59 to 00:01 the next day is one day.
std::int64_t daysBetween(std::string_view a, std::string_view b) {
  return floorDiv(dateMs(b) - dateMs(a) + kDayMs / 2, kDayMs);
}

int weekday(std::string_view date) {
  const std::int64_t days = floorDiv(dateMs(date), kDayMs);
  // Day 0 was a Thursday, hence the 4 with Sunday as 0. The second + 7 corrects the negative
  // remainder of days before 1970.
  return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

std::string weekStart(std::string_view date) {
  const int wd = weekday(date);
  // A Sunday closes the week that began six days earlier.
  return addDays(date, wd == 0 ? -6 : -(wd - 1));
}

std::string addMonths(std::string_view date, std::int64_t n) {
  const CivilDate c = civilFromDays(floorDiv(dateMs(date), kDayMs));
  // Comes before the sum below, so that an extreme count can't overflow it.
  if (n > 1200000 || n < -1200000) throw std::invalid_argument("Date out of range");
  const std::int64_t months = c.y * 12 + (c.m - 1) + n;
  const std::int64_t y = floorDiv(months, 12);
  const unsigned m = static_cast<unsigned>(months - y * 12 + 1);
  // The month's length is the distance between two firsts. The day is held to it, so 31 January
  // plus one month is 28 or 29 February.
  const std::int64_t nextMonth = daysFromCivil(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1);
  const unsigned last = static_cast<unsigned>(nextMonth - daysFromCivil(y, m, 1));
  const std::int64_t days = daysFromCivil(y, m, c.d < last ? c.d : last);
  return checkedIso(static_cast<double>(days) * kDayMs).substr(0, 10);
}

// Lenient: a part that is not a number counts as 0, and so does one too long for an int. "9" gives
// 540 and "9:30" gives 570; hours past 23 are not refused.
std::int64_t clockMinutes(std::string_view hhmm) {
  const std::size_t colon = hhmm.find(':');
  auto part = [](std::string_view p) -> std::int64_t {
    if (!textutil::allDigits(p) || p.size() > 9) return 0;
    return numberAt(p, 0, p.size());
  };
  if (colon == std::string_view::npos) return part(hhmm) * 60;
  return part(hhmm.substr(0, colon)) * 60 + part(hhmm.substr(colon + 1));
}

std::string shortDate(std::string_view date, std::optional<std::string_view> ref) {
  const Ymd p = partsOf(date);
  std::string out = std::to_string(p.d) + ". " + std::to_string(p.m) + ".";
  if (!sameYear(date, ref)) (out += ' ') += std::to_string(p.y);
  return out;
}

std::string weekdayDate(std::string_view date, std::optional<std::string_view> ref) {
  return std::string(kWeekdayShort[weekday(date)]) + " " + shortDate(date, ref);
}

std::string dateRangeLabel(std::string_view from, std::string_view to,
                           std::optional<std::string_view> ref) {
  const Ymd a = partsOf(from);
  const Ymd b = partsOf(to);
  // Across years both ends carry their year. Otherwise the year appears at most once, at the end,
  // and a shared month is written once: "4.–8. 1."
  if (a.y != b.y) return shortDate(from) + "–" + shortDate(to);
  std::string out =
      a.m == b.m ? std::to_string(a.d) + ".–" + std::to_string(b.d) + ". " + std::to_string(b.m) + "."
                 : std::to_string(a.d) + ". " + std::to_string(a.m) + ".–" + std::to_string(b.d) +
                       ". " + std::to_string(b.m) + ".";
  if (!sameYear(from, ref)) (out += ' ') += std::to_string(a.y);
  return out;
}

std::string relativeDayLabel(std::optional<std::string_view> date,
                             std::optional<std::string_view> time, std::string_view today) {
  if (!date || date->empty()) return time ? std::string(*time) : std::string();
  // Only two to six days ahead get a bare weekday name, as the seventh would repeat today's. Past
  // days, yesterday included, get the full label.
  const std::int64_t n = daysBetween(today, *date);
  std::string out;
  if (n == 0)
    out = "Today";
  else if (n == 1)
    out = "Tomorrow";
  else if (n >= 2 && n <= 6)
    out = kWeekdayShort[weekday(*date)];
  else
    out = weekdayDate(*date, today);
  if (time && !time->empty()) (out += ' ') += *time;
  return out;
}

std::string monthLabel(std::string_view date, std::optional<std::string_view> ref) {
  // Needs only the first seven characters, so a plain `YYYY-MM` works too.
  if (date.size() < 7 || !digitsAt(date, 0, 4) || date[4] != '-' || !digitsAt(date, 5, 2))
    notADate(date);
  const int m = numberAt(date, 5, 2);
  if (m < 1 || m > 12) notADate(date);
  std::string out = kMonthShort[m - 1];
  if (!sameYear(date, ref)) (out += ' ') += std::to_string(numberAt(date, 0, 4));
  return out;
}

std::string dayMonthLabel(std::string_view date) {
  const Ymd p = partsOf(date);
  // The month indexes a table of names below, and partsOf does not check its range.
  if (p.m < 1 || p.m > 12) notADate(date);
  return std::string(kWeekdayShort[weekday(date)]) + " " + std::to_string(p.d) + " " +
         kMonthShort[p.m - 1];
}

std::string longDate(std::string_view date) {
  const Ymd p = partsOf(date);
  if (p.m < 1 || p.m > 12) notADate(date);
  return std::string(kWeekdayLong[weekday(date)]) + ", " + std::to_string(p.d) + " " +
         kMonthLong[p.m - 1] + " " + std::to_string(p.y);
}

}  // namespace sarn
