#pragma once
// Totals over every year of a vault, the closed ones read from the index of
// the live document (no volume opened) and the open ones from its entries.
// Each answers as the same view does over a vault whose entries all live in
// one document (views.h), apart from the order of rows with equal totals,
// which follows the first day they appear.
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "time/views.h"
#include "vault/state.h"

namespace sarn::volumes {

// The week sheet of weekStart … weekStart + 6.
time::WeekSheet weekSheetAcross(const VaultState& state, const Json& index, std::string_view weekStart,
                                time::Now now);

// Per calendar year with entries, oldest first: the report's totals of that
// year (archived entries left out, running ones counted to `now`).
struct YearTotal {
  int year = 0;
  double minutes = 0;
  double billable = 0;
  std::size_t count = 0;
};
std::vector<YearTotal> yearTotals(const VaultState& state, const Json& index, time::Now now);

// The report's project groups and totals for from … to (no project filter,
// no search): {total, billable, count, projects}.
struct ProjectTotals {
  double total = 0;
  double billable = 0;
  std::size_t count = 0;
  std::vector<time::ReportGroup> projects;
};
ProjectTotals projectTotals(const VaultState& state, const Json& index, std::string_view from, std::string_view to,
                            time::Now now);

Json toJson(const time::WeekSheet& sheet);
Json toJson(const std::vector<YearTotal>& years);
Json toJson(const ProjectTotals& totals);

}  // namespace sarn::volumes
