#pragma once
// A report's answer: its totals, its groups (one or two levels deep) and its
// chart over time. Minutes are entryMinutes (running entries count to `now`),
// `billable` the minutes of billable entries and `amount` their billableAmount
// in cents, summed entry by entry.
#include <cstddef>
#include <string>
#include <vector>

#include "json/json.h"
#include "reports/report_query.h"
#include "reports/report_series.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::reports {

struct Figures {
  double minutes = 0;
  double billable = 0;
  double amount = 0;
  std::size_t count = 0;  // entries
  // Under a rounding rule: the billed minutes and their amount (cents).
  double billed = 0;
  double billedAmount = 0;
};

struct GroupNode {
  std::string key;  // project identifier, tag, description, day, Monday or YYYY-MM; "" for none
  std::string name;
  Figures figures;
  double share = 0;  // percent of the parent's minutes (of the total at the top), two decimals
  std::vector<GroupNode> groups;  // the second grouping, when there is one
};

struct ReportGroups {
  ReportQuery query;
  std::string alert;  // kBackwardsRange when the range runs backwards
  Figures total;
  std::vector<GroupNode> groups;
  // Entries counted in more than one tag group, and the note that says so.
  std::size_t multiTagged = 0;
  std::string note;
  Series series;
  // Whether a rounding rule applies to some entry of the report: the figures
  // then carry billed minutes and amounts beside the tracked ones.
  bool rounded = false;
};

// The note under a breakdown by tag when some entry holds several tags.
inline constexpr std::string_view kMultiTagNote =
    "An entry with several tags counts in each of its tag groups, so the tag groups add up to more than the "
    "total.";

ReportGroups reportGroups(const VaultState& state, const ReportQuery& query, time::Now now);

// The name a group of this grouping has for the entry's key, as shown.
std::string groupName(Grouping g, const std::string& key, const Json& entry, const VaultState& state,
                      std::string_view ref);

Json figuresJson(const Figures& f, bool rounded = false);
Json reportGroupsJson(const ReportGroups& r);

}  // namespace sarn::reports
