#include "worktime/entry_minutes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/dates.h"
#include "time/entry_rules.h"

namespace sarn::work {
namespace {

int digits(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The parts of "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "±HH:MM", checked:
// the day as its days since 1970 are left to the caller, who may not need
// them (two instants on the same date differ by their clocks alone).
struct CommonInstant {
  int y, mo, d;
  std::int64_t clock;  // seconds since the local midnight, less the offset
};

std::optional<CommonInstant> commonParts(std::string_view s) {
  if (s.size() != 20 && s.size() != 25) return std::nullopt;
  if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
  const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
  const int hh = digits(s, 11, 2), mm = digits(s, 14, 2), ss = digits(s, 17, 2);
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1000 || mo < 1 || mo > 12 || d < 1) return std::nullopt;
  if (d > kDays[mo - 1] + (mo == 2 && leap(y) ? 1 : 0)) return std::nullopt;
  if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return std::nullopt;
  int offset = 0;
  if (s.size() == 20) {
    if (s[19] != 'Z') return std::nullopt;
  } else {
    if ((s[19] != '+' && s[19] != '-') || s[22] != ':') return std::nullopt;
    const int oh = digits(s, 20, 2), om = digits(s, 23, 2);
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
    offset = (s[19] == '-' ? -1 : 1) * (oh * 60 + om);
  }
  return CommonInstant{y, mo, d, (hh * 60 + mm) * 60 + ss - offset * 60};
}

// Milliseconds from one common instant to another, or nothing when either
// is in another form.
std::optional<std::int64_t> commonSpan(std::string_view from, std::string_view to) {
  auto a = commonParts(from);
  if (!a) return std::nullopt;
  auto b = commonParts(to);
  if (!b) return std::nullopt;
  std::int64_t days = 0;
  if (a->y != b->y || a->mo != b->mo || a->d != b->d)
    days = daysFromCivil(b->y, static_cast<unsigned>(b->mo), static_cast<unsigned>(b->d)) -
           daysFromCivil(a->y, static_cast<unsigned>(a->mo), static_cast<unsigned>(a->d));
  return (days * 86400 + b->clock - a->clock) * 1000;
}

}  // namespace

double stoppedEntryMinutes(const Json& entry) {
  const Json *start = nullptr, *end = nullptr, *minutes = nullptr, *hours = nullptr;
  if (entry.is_object())
    for (const auto& member : entry.get_ref<const Json::object_t&>()) {
      const std::string& key = member.first;
      if (key == "start") start = &member.second;
      else if (key == "end") end = &member.second;
      else if (key == "minutes") minutes = &member.second;
      else if (key == "hours") hours = &member.second;
    }
  return stoppedEntryMinutes(entry, start, end, minutes, hours);
}

double stoppedEntryMinutes(const Json& entry, const Json* start, const Json* end) {
  if (start && end && start->is_string() && end->is_string()) {
    auto span = commonSpan(start->get_ref<const std::string&>(), end->get_ref<const std::string&>());
    if (span) return std::max(0.0, time::roundHalfUp(static_cast<double>(*span) / 60000.0));
  }
  return time::entryMinutes(entry);
}

double stoppedEntryMinutes(const Json& entry, const Json* start, const Json* end, const Json* minutes,
                           const Json* hours) {
  // Not timed (no start, or no end at all): the logged minutes, or hours.
  if (!start || start->is_null() || !end) {
    if (minutes && minutes->is_number()) return minutes->get<double>();
    if (hours && hours->is_number()) return hours->get<double>() * 60;
    return 0;
  }
  return stoppedEntryMinutes(entry, start, end);
}

}  // namespace sarn::work
