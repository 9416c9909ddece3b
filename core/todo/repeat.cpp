#include "todo/repeat.h"

#include "json/json.h"
#include "text/dates.h"

namespace sarn::todo {
namespace {

int monthLength(std::int64_t y, unsigned m) {
  const std::int64_t first = daysFromCivil(y, m, 1);
  const std::int64_t next = m == 12 ? daysFromCivil(y + 1, 1, 1) : daysFromCivil(y, m + 1, 1);
  return static_cast<int>(next - first);
}

bool weekend(const std::string& date) {
  const int d = weekday(date);
  return d == 0 || d == 6;
}

}  // namespace

std::string ruleText(const RepeatRule& rule) {
  Json j = Json::object();
  j["unit"] = rule.unit;
  j["interval"] = rule.interval;
  j["basis"] = rule.basis;
  if (rule.until) j["until"] = *rule.until;
  if (rule.remaining) j["remaining"] = *rule.remaining;
  if (rule.anchorLast)
    j["anchor"] = "last";
  else if (rule.anchorDay)
    j["anchor"] = *rule.anchorDay;
  return "velto:" + stringify(j);
}

std::optional<Occurrence> nextOccurrence(std::string_view day, std::string_view ruleText_,
                                         std::string_view today) {
  RepeatRule rule = parseRepeatRule(ruleText_);
  if (rule.remaining && *rule.remaining == 1) return std::nullopt;
  // Cutting to ten characters drops a time of day. The numeric parsing below relies on both days
  // being YYYY-MM-DD.
  const std::string base(rule.basis == "completion" || day.empty() ? today.substr(0, 10) : day.substr(0, 10));
  const CivilDate b = civilFromDays(daysFromCivil(std::stoll(base.substr(0, 4)),
                                                  static_cast<unsigned>(std::stoi(base.substr(5, 2))),
                                                  static_cast<unsigned>(std::stoi(base.substr(8, 2)))));
  std::string next;
  if (rule.unit == "month" || rule.unit == "year") {
    const int anchor = rule.anchorDay ? *rule.anchorDay : static_cast<int>(b.d);
    const std::int64_t months = static_cast<std::int64_t>(rule.interval) * (rule.unit == "year" ? 12 : 1);
    // Months are counted from year 0, and the division rounds down for negative counts too.
    // January 31, 2024 plus one month gives February, where day 31 is cut to 29.
    const std::int64_t index = b.y * 12 + (b.m - 1) + months;
    const std::int64_t y = index >= 0 ? index / 12 : (index - 11) / 12;
    const unsigned m = static_cast<unsigned>(index - y * 12) + 1;
    const int last = monthLength(y, m);
    const int d = rule.anchorLast || anchor > last ? last : anchor;
    next = makeDate(y, static_cast<int>(m), d);
    // Storing the 31 lets the step after February 29 land on March 31 instead of staying on the
    // 29th.
    if (rule.basis == "schedule" && !rule.anchorLast && !rule.anchorDay) rule.anchorDay = anchor;
  } else if (rule.unit == "weekdays") {
    next = base;
    // The interval counts working days: three from a Thursday are Friday, Monday and Tuesday.
    for (int i = 0; i < rule.interval; ++i) {
      next = addDays(next, 1);
      while (weekend(next)) next = addDays(next, 1);
    }
  } else {
    next = addDays(base, static_cast<std::int64_t>(rule.interval) * (rule.unit == "week" ? 7 : 1));
  }
  // ISO dates compare correctly as text; a day equal to `until` still counts.
  if (rule.until && next > *rule.until) return std::nullopt;
  if (rule.remaining) *rule.remaining -= 1;
  return Occurrence{next, ruleText(rule)};
}

}  // namespace sarn::todo
