#pragma once
// The chart of a report over time: one bar per day for a range of up to 31
// days, per week (Monday to Sunday, cut to the range) up to a year (366 days),
// per month beyond. Each bar is stacked by the top groups of the report's
// first grouping that is not itself a time (the rest as "Other"); a report
// grouped only by time has one stack, "Total".
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "json/json.h"
#include "reports/report_query.h"

namespace sarn::reports {

enum class BarUnit { Day, Week, Month };
BarUnit barUnitFor(std::string_view from, std::string_view to);
std::string_view barUnitName(BarUnit u);

struct SeriesPeriod {
  std::string key;  // the day, the Monday of the week, or YYYY-MM
  std::string from;  // the period's first and last day inside the range
  std::string to;
  std::string label;
  double minutes = 0;  // each entry once
  double height = 0;   // percent of the chart's height
  std::vector<double> parts;        // minutes per stack
  std::vector<double> partHeights;  // percent per stack
};
struct SeriesStack {
  std::string key;  // the group's key; empty for "Other" and "Total"
  std::string name;
  bool other = false;
  double minutes = 0;
};
struct Series {
  BarUnit unit = BarUnit::Day;
  std::vector<SeriesPeriod> periods;
  std::vector<SeriesStack> stacks;
};

// How many groups get a stack of their own before the rest become "Other".
inline constexpr std::size_t kTopStacks = 5;

// Sums minutes into bars as the report walks its entries.
class SeriesBuilder {
 public:
  // An empty builder (from after to) gives no periods.
  SeriesBuilder(std::string_view from, std::string_view to);
  // The bar a date falls in, or -1 outside the range.
  int periodOf(std::string_view date) const;
  // One entry's minutes in a bar: once to the bar's total, and to each of its stack keys.
  void addTotal(int period, double minutes);
  void addPart(int period, const std::string& stackKey, const std::string& stackName, double minutes);
  // The same through a stack's number (stackOf makes it on first sight).
  std::size_t stackOf(const std::string& stackKey, const std::string& stackName);
  void addPart(int period, std::size_t stack, double minutes);
  // The series, with the stacks ordered as `order` (the groups' keys, biggest
  // first) and cut to the top kTopStacks plus "Other". A builder without
  // stacks answers one "Total" stack.
  Series finish(const std::vector<std::string>& order, bool stacked) &&;

 private:
  BarUnit unit_;
  std::string from_, to_;
  std::string firstKey_;
  std::int64_t firstDay_ = 0;  // day number of the first bar's first day (day and week bars)
  std::vector<SeriesPeriod> periods_;
  struct Stack {
    std::string name;
    std::vector<double> minutes;
  };
  std::unordered_map<std::string, std::size_t> stackIndex_;
  std::vector<std::pair<std::string, Stack>> stacks_;
};

Json seriesJson(const Series& s);

}  // namespace sarn::reports
