#pragma once
// What a report asks: a range of dates (given, or named and resolved against
// today), the filters and one or two groupings. Read from the JSON a caller
// sends; bad values fail with an `invalid` OpError naming the field.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace sarn::reports {

enum class Grouping { Project, Tag, Description, Day, Week, Month };
enum class TagMode { Any, All };
enum class BillableFilter { All, Yes, No };

struct ReportQuery {
  std::string range;  // a range name, or empty for the given dates
  std::string from;
  std::string to;
  std::vector<std::string> projects;  // empty: every project; "" stands for no project
  std::vector<std::string> tags;      // empty: no tag filter
  TagMode tagMode = TagMode::Any;
  BillableFilter billable = BillableFilter::All;
  std::string text;
  std::vector<Grouping> group{Grouping::Project};
};

// The range names a report can be saved with.
inline constexpr std::string_view kRangeNames[] = {"This week", "Last week",  "This month",
                                                  "Last month", "This year", "Last year"};

struct DateRange {
  std::string from;
  std::string to;
};
// The dates a range name stands for on `today`: whole weeks (Monday to
// Sunday), whole months and whole years. Nothing for an unknown name.
std::optional<DateRange> namedRange(std::string_view name, std::string_view today);

// Reads a query. `range` (a name from kRangeNames, or "Custom"/empty) wins
// over `from` and `to` and needs `today` (given, else the query's own
// `today`). Missing filters mean "all"; a
// missing `group` groups by project.
ReportQuery readQuery(const Json& query, std::string_view today = "");

std::string_view groupingName(Grouping g);
std::optional<Grouping> groupingOf(std::string_view name);
// Day, week and month group by time; the others by what the entry holds.
bool isTimeGrouping(Grouping g);

// The query as JSON, with its range resolved: what a saved report reopens.
Json queryJson(const ReportQuery& q);

// A figure as JSON: whole numbers as integers, which are quick to write
// (and written as JSON.stringify writes the same double).
Json figureJson(double value);

// The alert of a range that ends before it starts.
inline constexpr std::string_view kBackwardsRange = "Choose an end date on or after the start.";

}  // namespace sarn::reports
