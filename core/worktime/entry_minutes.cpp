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

// Epoch milliseconds of "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "±HH:MM";
// nothing for any other text (which may still be an instant in another form).
std::optional<std::int64_t> commonInstant(std::string_view s) {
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
  const std::int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  const std::int64_t local = ((days * 24 + hh) * 60 + mm) * 60 + ss;
  return (local - offset * 60) * 1000;
}

}  // namespace

double stoppedEntryMinutes(const Json& entry) {
  const Json* start = nullptr;
  const Json* end = nullptr;
  if (entry.is_object())
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      const std::string& key = it.key();
      if (key == "start") start = &it.value();
      else if (key == "end") end = &it.value();
    }
  return stoppedEntryMinutes(entry, start, end);
}

double stoppedEntryMinutes(const Json& entry, const Json* start, const Json* end) {
  if (start && end && start->is_string() && end->is_string()) {
    auto a = commonInstant(start->get_ref<const std::string&>());
    auto b = commonInstant(end->get_ref<const std::string&>());
    if (a && b) return std::max(0.0, time::roundHalfUp(static_cast<double>(*b - *a) / 60000.0));
  }
  return time::entryMinutes(entry);
}

}  // namespace sarn::work
