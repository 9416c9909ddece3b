#include "reports/report_entries.h"

#include <algorithm>

#include "time/views.h"

namespace sarn::reports {

std::vector<std::string> distinctTags(const Json& entry) {
  std::vector<std::string> out;
  if (const Json* list = time::fieldOf(entry, "tags"); list && list->is_array())
    for (const auto& t : *list)
      if (t.is_string() && std::find(out.begin(), out.end(), t.get_ref<const std::string&>()) == out.end())
        out.push_back(t.get<std::string>());
  return out;
}

namespace {
bool tagsMatch(const Json& entry, const ReportQuery& q) {
  if (q.tags.empty()) return true;
  const Json* list = time::fieldOf(entry, "tags");
  if (!list || !list->is_array()) return false;
  auto holds = [list](const std::string& tag) {
    for (const auto& t : *list)
      if (t.is_string() && t.get_ref<const std::string&>() == tag) return true;
    return false;
  };
  return q.tagMode == TagMode::All ? std::all_of(q.tags.begin(), q.tags.end(), holds)
                                   : std::any_of(q.tags.begin(), q.tags.end(), holds);
}
}  // namespace

std::vector<RecordPtr> reportEntries(const VaultState& state, const ReportQuery& q, time::Now now) {
  if (q.from > q.to) return {};
  // One chosen project is the report's own project filter (its rows are
  // memoised per filter); several are checked here.
  const std::string single = q.projects.size() == 1 ? q.projects.front() : std::string();
  time::Report base = time::reportFor(state, q.from, q.to, now, single, q.text);
  const bool byProjects = q.projects.size() > 1 || (q.projects.size() == 1 && single.empty());
  std::vector<RecordPtr> out;
  out.reserve(base.rows.size());
  for (auto& e : base.rows) {
    const Json& entry = *e;
    if (byProjects) {
      const std::string_view project = time::viewOf(entry, "project");
      if (std::find(q.projects.begin(), q.projects.end(), project) == q.projects.end()) continue;
    }
    if (q.billable != BillableFilter::All && time::isBillable(entry) != (q.billable == BillableFilter::Yes))
      continue;
    if (!tagsMatch(entry, q)) continue;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace sarn::reports
