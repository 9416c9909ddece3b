/*
 * Spreads a report's minutes over the bars of a chart and sizes those bars. The constructor lays
 * out every period of the range up front, so periodOf finds a date's bar by arithmetic instead of
 * a search. Bar totals and stack parts are then added separately, and finish comes last because it
 * moves the collected data out of the builder. Dates are compared as YYYY-MM-DD text, whose
 * alphabetical order is also date order.
 */
#include "reports/report_series.h"

#include <algorithm>

#include "text/dates.h"

namespace sarn::reports {
namespace {

// Expects nothing but digits and does not check for them.
int digits(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// Of a valid YYYY-MM-DD date (the report's dates are checked, the entries' by
// the vault): months since year 0, and days since 1970-01-01.
int monthIndex(std::string_view date) { return digits(date.substr(0, 4)) * 12 + digits(date.substr(5, 2)) - 1; }
std::int64_t dayNumber(std::string_view date) {
  return daysFromCivil(digits(date.substr(0, 4)), static_cast<unsigned>(digits(date.substr(5, 2))),
                       static_cast<unsigned>(digits(date.substr(8, 2))));
}

// The inverse of monthIndex: 2024-03 has index 2024 * 12 + 2 = 24290, which divides back into year
// 2024 with remainder 2, so month 3.
std::string monthKey(int index) {
  return makeDate(index / 12, index % 12 + 1, 1).substr(0, 7);
}

}  // namespace

BarUnit barUnitFor(std::string_view from, std::string_view to) {
  // Both end days count: 1 to 31 January is 30 days apart but 31 days long, and so still gets
  // daily bars.
  const std::int64_t days = daysBetween(from, to) + 1;
  if (days <= 31) return BarUnit::Day;
  if (days <= 366) return BarUnit::Week;
  return BarUnit::Month;
}

std::string_view barUnitName(BarUnit u) {
  return u == BarUnit::Day ? "day" : u == BarUnit::Week ? "week" : "month";
}

SeriesBuilder::SeriesBuilder(std::string_view from, std::string_view to)
    : unit_(barUnitFor(from, to)), from_(from), to_(to) {
  // Without periods periodOf answers -1 for every date, and the add methods ignore -1, so an empty
  // builder can be fed like a full one.
  if (from > to) return;
  auto add = [this](std::string key, std::string a, std::string b, std::string label) {
    SeriesPeriod p;
    p.key = std::move(key);
    // The first and last bars may reach beyond the range, so their dates are cut to it while the
    // key keeps the full period's start.
    p.from = std::max(a, from_);
    p.to = std::min(b, to_);
    p.label = std::move(label);
    periods_.push_back(std::move(p));
  };
  switch (unit_) {
    case BarUnit::Day:
      for (std::string d = from_; d <= to_; d = addDays(d, 1)) add(d, d, d, dayMonthLabel(d));
      firstKey_ = from_;
      firstDay_ = dayNumber(from_);
      break;
    case BarUnit::Week:
      firstKey_ = weekStart(from_);
      // Weeks are counted from the Monday, not from the range's first day. For a range from
      // Wednesday 2024-05-15, Monday 2024-05-20 is 7 days past the first Monday and lands in bar
      // 1; counted from the Wednesday it would be 5 days and fall in bar 0.
      firstDay_ = dayNumber(firstKey_);
      for (std::string m = firstKey_; m <= to_; m = addDays(m, 7)) {
        const std::string a = std::max(m, from_), b = std::min(addDays(m, 6), to_);
        add(m, a, b, dateRangeLabel(a, b, std::string_view(to_)));
      }
      break;
    case BarUnit::Month:
      // Month indexes run on across new year, so 2023-11 to 2025-02 gives 16 bars with no special
      // case.
      for (int i = monthIndex(from_), last = monthIndex(to_); i <= last; ++i) {
        const std::string first = monthKey(i) + "-01";
        add(monthKey(i), first, addDays(addMonths(first, 1), -1), monthLabel(first, std::string_view(to_)));
      }
      firstKey_ = from_.substr(0, 7);
      break;
  }
}

int SeriesBuilder::periodOf(std::string_view date) const {
  // These checks keep the results below between 0 and the last bar, which the add methods rely on
  // when they index without a check of their own. The length test comes before the date is cut by
  // position.
  if (periods_.empty() || date.size() < 10 || date < from_ || date > to_) return -1;
  switch (unit_) {
    case BarUnit::Day: return static_cast<int>(dayNumber(date) - firstDay_);
    case BarUnit::Week: return static_cast<int>((dayNumber(date) - firstDay_) / 7);
    case BarUnit::Month: return monthIndex(date) - monthIndex(from_);
  }
  return -1;
}

void SeriesBuilder::addTotal(int period, double minutes) {
  if (period >= 0) periods_[static_cast<std::size_t>(period)].minutes += minutes;
}

// The number is a position in stacks_, which only grows, so it stays valid until finish. The first
// name seen for a key is the one kept.
std::size_t SeriesBuilder::stackOf(const std::string& key, const std::string& name) {
  auto [it, fresh] = stackIndex_.try_emplace(key, stacks_.size());
  if (fresh) stacks_.push_back({key, Stack{name, std::vector<double>(periods_.size(), 0.0)}});
  return it->second;
}

void SeriesBuilder::addPart(int period, std::size_t stack, double minutes) {
  if (period >= 0) stacks_[stack].second.minutes[static_cast<std::size_t>(period)] += minutes;
}

void SeriesBuilder::addPart(int period, const std::string& key, const std::string& name, double minutes) {
  // The period is checked before stackOf, so an entry outside the range doesn't create an empty
  // stack.
  if (period >= 0) addPart(period, stackOf(key, name), minutes);
}

// `order` decides which stacks appear: a key without a stack is skipped, and a stack missing from
// `order` is left out of the parts though its minutes remain in the bar totals. Keys must not
// repeat, since a stack's minutes are moved out when it is placed.
Series SeriesBuilder::finish(const std::vector<std::string>& order, bool stacked) && {
  Series s;
  s.unit = unit_;
  std::vector<std::vector<double>> columns;
  if (stacked) {
    std::vector<double> other(periods_.size(), 0.0);
    bool hasOther = false;
    std::size_t placed = 0;
    for (const auto& key : order) {
      auto found = stackIndex_.find(key);
      if (found == stackIndex_.end()) continue;
      auto* it = &stacks_[found->second];
      // With seven stacks found, the first five keep their own and the last two are summed into
      // "Other". Skipped keys don't use up a place.
      if (placed < kTopStacks) {
        s.stacks.push_back(SeriesStack{key, it->second.name, false, 0});
        columns.push_back(std::move(it->second.minutes));
        ++placed;
      } else {
        hasOther = true;
        for (std::size_t i = 0; i < other.size(); ++i) other[i] += it->second.minutes[i];
      }
    }
    if (hasOther) {
      s.stacks.push_back(SeriesStack{"", "Other", true, 0});
      columns.push_back(std::move(other));
    }
  } else {
    s.stacks.push_back(SeriesStack{"", "Total", false, 0});
    std::vector<double> totals;
    for (const auto& p : periods_) totals.push_back(p.minutes);
    columns.push_back(std::move(totals));
  }
  // As the week chart: bars scale to the biggest bar but at least an hour,
  // and a bar with time is never thinner than 2 %.
  double biggest = 0;
  for (const auto& p : periods_) biggest = std::max(biggest, p.minutes);
  // If the biggest bar has 30 minutes the divisor is 60 and it stands at 50 %. If the biggest has
  // 240, a bar of 3 minutes works out at 1.25 % and is raised to 2 %.
  const double divisor = std::max(60.0, biggest);
  for (std::size_t i = 0; i < periods_.size(); ++i) {
    SeriesPeriod& p = periods_[i];
    p.height = p.minutes == 0 ? 0.0 : std::max(2.0, p.minutes / divisor * 100);
    for (std::size_t k = 0; k < columns.size(); ++k) {
      p.parts.push_back(columns[k][i]);
      // The 2 % minimum applies to the whole bar, not its parts. An entry added to several stacks
      // can also make the parts add up to more than the bar.
      p.partHeights.push_back(columns[k][i] / divisor * 100);
      s.stacks[k].minutes += columns[k][i];
    }
  }
  s.periods = std::move(periods_);
  return s;
}

namespace {
Json figuresList(const std::vector<double>& list) {
  Json out = Json::array();
  for (double v : list) out.push_back(figureJson(v));
  return out;
}
}  // namespace

Json seriesJson(const Series& s) {
  Json periods = Json::array();
  for (const auto& p : s.periods)
    periods.push_back(Json::object({{"key", p.key},
                                    {"from", p.from},
                                    {"to", p.to},
                                    {"label", p.label},
                                    {"minutes", figureJson(p.minutes)},
                                    {"height", figureJson(p.height)},
                                    {"parts", figuresList(p.parts)},
                                    {"partHeights", figuresList(p.partHeights)}}));
  Json stacks = Json::array();
  for (const auto& st : s.stacks) {
    // "Other" gets a null key, which keeps it apart from a group whose key is the empty string.
    Json j = Json::object({{"key", st.other ? Json() : Json(st.key)}, {"name", st.name}, {"minutes", figureJson(st.minutes)}});
    if (st.other) j["other"] = true;
    stacks.push_back(std::move(j));
  }
  return Json::object({{"unit", std::string(barUnitName(s.unit))}, {"periods", periods}, {"stacks", stacks}});
}

}  // namespace sarn::reports
