#include "worktime/balance.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "records/op_error.h"
#include "text/dates.h"
#include "worktime/entry_minutes.h"
#include "worktime/work_records.h"

namespace sarn::work {
namespace {

using time::entryMinutes;
using time::isArchived;
using time::isRunning;
using time::textOf;
using time::viewOf;

constexpr std::int64_t kMaxDays = 3700;

// Days since 1970-01-01 of "YYYY-MM-DD", without checks beyond the digits.
std::optional<std::int64_t> dayNumber(std::string_view date) {
  if (date.size() < 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t at[3][2] = {{0, 4}, {5, 2}, {8, 2}};
  for (int p = 0; p < 3; ++p)
    for (std::size_t i = at[p][0]; i < at[p][0] + at[p][1]; ++i) {
      if (date[i] < '0' || date[i] > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (date[i] - '0');
    }
  return daysFromCivil(parts[0], static_cast<unsigned>(parts[1]), static_cast<unsigned>(parts[2]));
}

std::int64_t mustDay(std::string_view date, const char* field) {
  if (!isValidDate(date)) throw OpError("invalid", "Pick a date", field);
  return *dayNumber(date);
}

std::string dateText(std::int64_t day) {
  const CivilDate c = civilFromDays(day);
  return makeDate(c.y, static_cast<int>(c.m), static_cast<int>(c.d));
}

struct Worked {
  std::unordered_map<std::int64_t, double> byDay;                  // stopped entries
  std::vector<std::pair<std::int64_t, Json>> running;              // counted to `now`
};

const std::unordered_set<std::string>& notCounting(const VaultState& state) {
  return state.memo<std::unordered_set<std::string>>("work.notCounting", [&state]() {
    std::unordered_set<std::string> out;
    for (const auto& p : recordsOfType(state, "project"))
      if (!countsAsWork(*p)) out.insert(textOf(*p, "id"));
    return out;
  });
}

// Whether `key`, already known to be as long, is `word`: compared byte by
// byte, which the compiler unrolls (a call to memcmp costs more than the
// compare in WebAssembly).
template <std::size_t N>
bool sameKey(std::string_view key, const char (&word)[N]) {
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (key[i] != word[i]) return false;
  return true;
}

// What one record adds to the minutes worked.
struct Counted {
  enum class Kind { None, Running, Stopped } kind = Kind::None;
  std::int64_t day = 0;
  double minutes = 0;
};

// The day number of a date text, remembering the last one read: entries come
// mostly day after day, so most dates are the one before.
struct DayReader {
  std::string_view last;
  std::int64_t lastDay = 0;
  std::optional<std::int64_t> operator()(std::string_view date) {
    if (!last.empty() && date.size() == last.size() && date.size() == 10 &&
        std::memcmp(date.data(), last.data(), 10) == 0)
      return lastDay;
    auto day = dayNumber(date);
    if (day && date.size() == 10) {
      last = date;
      lastDay = *day;
    }
    return day;
  }
};

// `typed`: the record is known to be a time entry (it came from the entries
// by type), so its type is not read again.
Counted read(const Json& rec, const std::unordered_set<std::string>& skip, DayReader& days, bool typed = false) {
  Counted out;
  if (!rec.is_object()) return out;
  // One pass over the members (an entry has a dozen or so), straight over
  // the stored pairs rather than through the generic iterator.
  const Json *type = nullptr, *archived = nullptr, *date = nullptr, *project = nullptr, *start = nullptr,
             *end = nullptr, *minutes = nullptr, *hours = nullptr;
  // Keys told apart by their length first: most members are none of these.
  for (const auto& member : rec.get_ref<const Json::object_t&>()) {
    const std::string_view key = member.first;
    switch (key.size()) {
      case 3:
        if (sameKey(key, "end")) end = &member.second;
        break;
      case 4:
        if (sameKey(key, "type")) type = &member.second;
        else if (sameKey(key, "date")) date = &member.second;
        break;
      case 5:
        if (sameKey(key, "start")) start = &member.second;
        else if (sameKey(key, "hours")) hours = &member.second;
        break;
      case 7:
        if (sameKey(key, "project")) project = &member.second;
        else if (sameKey(key, "minutes")) minutes = &member.second;
        break;
      case 8:
        if (sameKey(key, "archived")) archived = &member.second;
        break;
      default:
        break;
    }
  }
  if (!typed && (!type || !type->is_string() || type->get_ref<const std::string&>() != time::kEntryType))
    return out;
  if (archived && !archived->is_null()) return out;
  auto day = date && date->is_string() ? days(date->get_ref<const std::string&>()) : std::nullopt;
  if (!day) return out;
  if (!skip.empty() && project && project->is_string() && skip.count(project->get_ref<const std::string&>()))
    return out;
  out.day = *day;
  if (start && end && end->is_null()) {
    out.kind = Counted::Kind::Running;
    return out;
  }
  out.kind = Counted::Kind::Stopped;
  out.minutes = stoppedEntryMinutes(rec, start, end, minutes, hours);
  return out;
}

// Adds (sign 1) or takes away (sign -1) what one record contributes.
void count(Worked& w, const Json& rec, const std::unordered_set<std::string>& skip, int sign) {
  DayReader days;
  const Counted c = read(rec, skip, days);
  if (c.kind == Counted::Kind::None) return;
  if (c.kind == Counted::Kind::Running) {
    if (sign > 0) {
      w.running.emplace_back(c.day, rec);
    } else {
      const std::string_view id = viewOf(rec, "id");
      w.running.erase(std::remove_if(w.running.begin(), w.running.end(),
                                     [id](const auto& r) { return viewOf(r.second, "id") == id; }),
                      w.running.end());
    }
    return;
  }
  double& total = w.byDay[c.day];
  total += sign * c.minutes;
  if (sign < 0 && std::abs(total) < 1e-9) total = 0;
}

// After an op, the minutes per day are the old ones with the changed entries
// counted again; a change to a project (whether it counts) counts afresh.
std::shared_ptr<std::any> carryWorked(const VaultState& before, const std::any& memo, const VaultState& after,
                                      const std::vector<Change>& changes) {
  if (changes.size() > 256) return nullptr;
  for (const auto& c : changes)
    if (c.kind == Change::Kind::Rec && c.id.compare(0, 8, "project:") == 0) return nullptr;
  Worked w = std::any_cast<const Worked&>(memo);
  const auto& skipBefore = notCounting(before);
  const auto& skipAfter = notCounting(after);
  // Each changed entry once: what it was in the old state, what it is now.
  std::unordered_set<std::string> seen;
  for (const auto& c : changes) {
    if (c.kind != Change::Kind::Rec || c.id.compare(0, time::kEntryPrefix.size(), time::kEntryPrefix) != 0)
      continue;
    if (!seen.insert(c.id).second) continue;
    if (const Json* was = before.record(c.id)) count(w, *was, skipBefore, -1);
    if (const Json* now = after.record(c.id)) count(w, *now, skipAfter, 1);
  }
  return std::make_shared<std::any>(std::move(w));
}

const bool workedCarried = (VaultState::carryMemo("work.worked", carryWorked), true);

const Worked& workedIndex(const VaultState& state) {
  return state.memo<Worked>("work.worked", [&state]() {
    Worked w;
    const auto& skip = notCounting(state);
    const auto& entries = recordsOfType(state, std::string(time::kEntryType));
    DayReader days;
    // The running total of the day last added to: entries come mostly day
    // after day, so most of them add to the one before.
    std::int64_t lastDay = 0;
    double* lastTotal = nullptr;
    for (const auto& e : entries) {
      const Counted c = read(*e, skip, days, true);
      if (c.kind == Counted::Kind::Running) {
        w.running.emplace_back(c.day, *e);
      } else if (c.kind == Counted::Kind::Stopped) {
        if (!lastTotal || c.day != lastDay) {
          lastTotal = &w.byDay[c.day];  // node-based: the address stays while more days are added
          lastDay = c.day;
        }
        *lastTotal += c.minutes;
      }
    }
    return w;
  });
}

// The schedules' minutes as day numbers, in order.
struct DaySchedule {
  std::int64_t from;
  const Schedule* schedule;
};

std::vector<DaySchedule> daySchedules(const VaultState& state) {
  std::vector<DaySchedule> out;
  for (const auto& s : schedulesOf(state))
    if (auto d = dayNumber(s.from)) out.push_back({*d, &s});
  return out;
}

struct Yearly {
  unsigned month;
  unsigned day;
  std::int64_t first;
};

// Public holidays as a lookup by day number.
class HolidayDays {
 public:
  explicit HolidayDays(const VaultState& state) {
    for (const auto& h : holidaysOf(state)) {
      auto d = dayNumber(h.date);
      if (!d) continue;
      if (h.yearly) {
        const CivilDate c = civilFromDays(*d);
        yearly_.push_back({c.m, c.d, *d});
      } else {
        once_.insert(*d);
      }
    }
  }
  bool on(std::int64_t day) const {
    if (once_.count(day)) return true;
    if (yearly_.empty()) return false;
    const CivilDate c = civilFromDays(day);
    for (const auto& y : yearly_)
      if (y.month == c.m && y.day == c.d && day >= y.first) return true;
    return false;
  }

 private:
  std::unordered_set<std::int64_t> once_;
  std::vector<Yearly> yearly_;
};

// The share of each day (0 to 1) that absences cover, over first..last.
std::unordered_map<std::int64_t, double> absenceShares(const VaultState& state, std::int64_t first,
                                                       std::int64_t last, bool vacationOnly = false) {
  std::unordered_map<std::int64_t, double> out;
  for (const auto& a : absencesOf(state)) {
    if (vacationOnly && a.kind != AbsenceKind::Vacation) continue;
    auto from = dayNumber(a.from);
    auto to = dayNumber(a.to.empty() ? a.from : a.to);
    if (!from || !to) continue;
    const double share = a.half ? 0.5 : 1.0;
    for (std::int64_t d = std::max(*from, first); d <= std::min(*to, last); ++d)
      out[d] = std::min(1.0, out[d] + share);
  }
  return out;
}

}  // namespace

bool countsAsWork(const Json& project) {
  auto it = project.find("notWorkTime");
  return !(it != project.end() && it->is_boolean() && it->get<bool>());
}

double workedOn(const VaultState& state, std::string_view date) {
  auto day = dayNumber(date);
  if (!day) return 0;
  const auto& w = workedIndex(state);
  auto it = w.byDay.find(*day);
  return it == w.byDay.end() ? 0 : it->second;
}

WorkBalance workBalance(const VaultState& state, std::string_view from, std::string_view to,
                        std::string_view today, time::Now now) {
  const std::int64_t first = mustDay(from, "from");
  const std::int64_t last = mustDay(to, "to");
  const std::int64_t todayDay = mustDay(today, "today");
  if (last < first) throw OpError("invalid", "The range can't end before it starts", "to");
  if (last - first >= kMaxDays) throw OpError("invalid", "Pick a range of at most ten years", "to");

  WorkBalance out;
  const std::vector<DaySchedule> schedules = daySchedules(state);
  const auto start = startBalanceOf(state);
  constexpr std::int64_t kNever = INT64_MAX / 2;
  const std::int64_t startDay = start ? dayNumber(start->date).value_or(kNever) : kNever;

  // Days count from the first schedule on, or from the starting balance's
  // date when that is later: the balance brought in covers what came before.
  std::optional<std::int64_t> countFrom;
  if (!schedules.empty())
    countFrom = startDay == kNever ? schedules.front().from : std::max(schedules.front().from, startDay);
  const std::int64_t countTo = std::min(last, todayDay);

  const std::int64_t loopFrom = countFrom ? std::min(first, *countFrom) : first;
  const Worked& worked = workedIndex(state);
  std::unordered_map<std::int64_t, double> running;
  if (now)
    for (const auto& [day, e] : worked.running)
      if (day >= loopFrom && day <= last) running[day] += entryMinutes(e, now);
  const HolidayDays holidays(state);
  const auto shares = absenceShares(state, loopFrom, last);

  const bool startCounts = startDay <= countTo;
  double balance = startCounts ? start->minutes : 0;
  std::size_t next = 0;  // the first schedule not yet in force
  const Schedule* schedule = nullptr;
  out.days.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int64_t d = loopFrom; d <= last; ++d) {
    while (next < schedules.size() && schedules[next].from <= d) schedule = schedules[next++].schedule;
    const bool inRange = d >= first;
    const bool counted = countFrom && d >= *countFrom && d <= countTo;
    if (!inRange && !counted) continue;
    DayBalance day;
    if (schedule) {
      const int weekdayMon = static_cast<int>(((d % 7) + 7 + 3) % 7);  // 1970-01-01 was a Thursday
      day.target = schedule->minutes[static_cast<std::size_t>(weekdayMon)];
    }
    auto w = worked.byDay.find(d);
    if (w != worked.byDay.end()) day.worked = w->second;
    if (!running.empty()) {
      auto r = running.find(d);
      if (r != running.end()) day.worked += r->second;
    }
    if (day.target > 0) {
      double share = holidays.on(d) ? 1.0 : 0.0;
      auto a = shares.find(d);
      if (a != shares.end()) share = std::min(1.0, share + a->second);
      day.absence = share * day.target;
    }
    if (counted) {
      day.diff = day.worked + day.absence - day.target;
      balance += day.diff;
    }
    if (!inRange) continue;
    day.date = dateText(d);
    out.total.target += day.target;
    out.total.worked += day.worked;
    out.total.absence += day.absence;
    out.total.diff += day.diff;
    out.days.push_back(std::move(day));
  }
  out.balance = balance;
  return out;
}

Json toJson(const WorkBalance& b) {
  Json days = Json::array();
  for (const auto& d : b.days)
    days.push_back(Json::object(
        {{"date", d.date}, {"target", d.target}, {"worked", d.worked}, {"absence", d.absence}, {"diff", d.diff}}));
  return Json::object({{"days", std::move(days)},
                       {"total", Json::object({{"target", b.total.target},
                                               {"worked", b.total.worked},
                                               {"absence", b.total.absence},
                                               {"diff", b.total.diff}})},
                       {"balance", b.balance}});
}

VacationYear vacationYear(const VaultState& state, int year) {
  VacationYear v;
  v.year = year;
  v.allowance = allowanceOf(state).value_or(0);
  const std::int64_t first = daysFromCivil(year, 1, 1);
  const std::int64_t last = daysFromCivil(year, 12, 31);
  const std::vector<DaySchedule> schedules = daySchedules(state);
  const HolidayDays holidays(state);
  for (const auto& [d, share] : absenceShares(state, first, last, true)) {
    const Schedule* schedule = nullptr;
    for (const auto& s : schedules)
      if (s.from <= d) schedule = s.schedule;
    if (!schedule || holidays.on(d)) continue;
    const int weekdayMon = static_cast<int>(((d % 7) + 7 + 3) % 7);
    if (schedule->minutes[static_cast<std::size_t>(weekdayMon)] > 0) v.taken += share;
  }
  v.left = v.allowance - v.taken;
  return v;
}

Json toJson(const VacationYear& v) {
  return Json::object({{"year", v.year}, {"allowance", v.allowance}, {"taken", v.taken}, {"left", v.left}});
}

}  // namespace sarn::work
