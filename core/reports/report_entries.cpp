/*
 * Selects the time entries a report covers and tells whether rounding rules affect them. The time
 * page's filter first narrows by range, text and at most one project; the memoised entry facts
 * then decide on archiving, several projects, billability and tags. The rounding checks run from
 * cheap to specific: whether a rule exists at all, then whether one applies to the given entries.
 */
#include "reports/report_entries.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "billing/rounding.h"
#include "reports/entry_facts.h"
#include "time/views.h"

namespace sarn::reports {

// Clears `out` first, so a caller can reuse one buffer across entries. Non-string members are
// skipped: ["a", "b", "a", 3] gives "a", "b".
void distinctTags(const Json* list, std::vector<std::string>& out) {
  out.clear();
  if (!list || !list->is_array()) return;
  for (const auto& t : *list)
    if (t.is_string() && std::find(out.begin(), out.end(), t.get_ref<const std::string&>()) == out.end())
      out.push_back(t.get<std::string>());
}

std::vector<std::string> distinctTags(const Json& entry) {
  std::vector<std::string> out;
  distinctTags(time::fieldOf(entry, "tags"), out);
  return out;
}

namespace {
// With no tags asked for, every entry passes, even an untagged one; otherwise an entry without a
// tag list fails in both modes.
bool tagsMatch(const Json* list, const ReportQuery& q) {
  if (q.tags.empty()) return true;
  if (!list) return false;
  auto holds = [list](const std::string& tag) {
    for (const auto& t : *list)
      if (t.is_string() && t.get_ref<const std::string&>() == tag) return true;
    return false;
  };
  return q.tagMode == TagMode::All ? std::all_of(q.tags.begin(), q.tags.end(), holds)
                                   : std::any_of(q.tags.begin(), q.tags.end(), holds);
}
}  // namespace

std::vector<RecordPtr> reportEntries(const VaultState& state, const ReportQuery& q) {
  if (q.from > q.to) return {};
  // One chosen project is the entry filter's own project filter; several are checked here.
  time::EntryFilter filter;
  if (q.projects.size() == 1) filter.projectFilter = q.projects.front();
  filter.query = q.text;
  // A single empty project is compared here too, so that just the entries without a project
  // remain.
  const bool byProjects = q.projects.size() > 1 || (q.projects.size() == 1 && q.projects.front().empty());
  const FactsMap& facts = entryFacts(state);
  std::vector<RecordPtr> rows = time::filteredEntriesBetween(state, filter, q.from, q.to);
  std::vector<RecordPtr> out;
  out.reserve(rows.size());
  for (auto& e : rows) {
    // `at` throws for a record missing from the map, so the rows must be this state's own stored
    // records, not copies.
    const EntryFacts& f = facts.at(e.get());
    if (f.archived) continue;
    if (byProjects && std::find(q.projects.begin(), q.projects.end(), f.project) == q.projects.end()) continue;
    if (q.billable != BillableFilter::All && f.billable != (q.billable == BillableFilter::Yes)) continue;
    if (!tagsMatch(f.tags, q)) continue;
    out.push_back(std::move(e));
  }
  return out;
}

bool anyRoundingRule(const VaultState& state) {
  if (billing::ruleFor(state, "").applies()) return true;
  for (const auto& p : recordsOfType(state, "project"))
    if (billing::ruleFor(state, time::textOf(*p, "id")).applies()) return true;
  return false;
}

bool roundingApplies(const VaultState& state, const std::vector<RecordPtr>& entries) {
  // Most vaults round nothing: no default rule and no project with its own.
  if (!anyRoundingRule(state)) return false;
  const FactsMap& facts = entryFacts(state);
  std::unordered_set<std::string_view> seen;
  for (const auto& e : entries) {
    auto found = facts.find(e.get());
    const std::string_view project = found != facts.end() ? found->second.project : time::viewOf(*e, "project");
    // The insertion succeeds once per project, so entries of projects A, A, B look up at most two
    // rules.
    if (seen.insert(project).second && billing::ruleFor(state, std::string(project)).applies()) return true;
  }
  return false;
}

}  // namespace sarn::reports
