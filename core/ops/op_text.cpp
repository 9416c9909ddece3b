/*
 * Cuts, trims and labels text, and checks date-times that come in with requests. localDateTime is
 * the gate: it accepts two lengths only and returns the 19-character form, and the label functions
 * slice by the same fixed positions, the date at 0 to 9 and the clock at 11 to 15. momentLabel
 * builds on clockOf, so a bare date yields the day alone.
 */
#include "ops/op_text.h"

#include "text/dates.h"
#include "text/textutil.h"

namespace sarn::ops::text {

std::string cutUnits(std::string_view s, std::size_t max) {
  std::string out;
  std::size_t units = 0, i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    char32_t cp = textutil::decode(s, i);
    std::size_t w = cp >= 0x10000 ? 2 : 1;
    // A character that needs two units is left out whole when one unit remains, so the result can
    // be shorter than max.
    if (units + w > max) break;
    units += w;
    out.append(s.substr(start, i - start));
  }
  return out;
}

std::string trimmed(std::string_view s) { return std::string(textutil::trim(s)); }

std::optional<std::string> localDateTime(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& s = value.get_ref<const std::string&>();
  if (s.size() != 16 && s.size() != 19) return std::nullopt;
  if (s[10] != 'T' || s[13] != ':' || (s.size() == 19 && s[16] != ':')) return std::nullopt;
  // A non-digit gives -1, which the range checks below refuse.
  auto two = [&s](std::size_t at) -> int {
    if (!textutil::isDigit(s[at]) || !textutil::isDigit(s[at + 1])) return -1;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
  };
  const int h = two(11), m = two(14), sec = s.size() == 19 ? two(17) : 0;
  if (!isValidDate(s.substr(0, 10)) || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
    return std::nullopt;
  return s.size() == 19 ? s : s + ":00";
}

std::string dayLabel(std::string_view date, std::string_view today) { return weekdayDate(date, today); }

std::string momentLabel(std::string_view dateTime, std::string_view today) {
  const std::string_view date = dateTime.substr(0, 10);
  const std::int64_t days = daysBetween(today, date);
  std::string day = days == 0 ? "today" : days == 1 ? "tomorrow" : shortDate(date, today);
  const std::string clock = clockOf(dateTime);
  return clock.empty() ? day : day + " " + clock;
}

std::string clockOf(std::string_view dateTime) {
  if (dateTime.size() < 16 || dateTime[10] != 'T') return std::string();
  return std::string(dateTime.substr(11, 5));
}

}  // namespace sarn::ops::text
