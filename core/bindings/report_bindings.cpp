// Reports in the function table: the grouped report and its chart, the
// detailed table, the summary CSV, named ranges and the tag list. Functions
// that read the vault take a vault document (or the held vault's reference)
// in the state's place; `now` is epoch milliseconds, an instant text, or null.
#include "bindings/now_arg.h"
#include "bindings/state_arg.h"
#include "bindings/table.h"
#include "reports/report_groups.h"
#include "reports/report_query.h"
#include "reports/report_table.h"
#include "reports/summary_csv.h"
#include "reports/tag_list.h"
#include "time/instant.h"

namespace sarn::bindings {
namespace {

using namespace sarn::reports;

}  // namespace

void bindReports(Table& t) {
  // reportGroups(document, query, now?) → {query, alert, total, groups, multiTagged, note, series}
  t.add("reportGroups", 2, 3, [](const Json& a) {
    return reportGroupsJson(reportGroups(*stateArg(a, 0), readQuery(argObject(a, 1)), nowArg(a, 2)));
  });
  // reportTable(document, query, now?, sort?) → {alert, count, rows}
  t.add("reportTable", 2, 4, [](const Json& a) {
    const Json sort = a.size() > 3 ? a[3] : Json();
    return reportTableJson(
        reportTable(*stateArg(a, 0), readQuery(argObject(a, 1)), nowArg(a, 2), readTableSort(sort)));
  });
  // summaryCsv(document, query, now?) → {name, type, text}
  t.add("summaryCsv", 2, 3, [](const Json& a) {
    const ReportGroups r = reportGroups(*stateArg(a, 0), readQuery(argObject(a, 1)), nowArg(a, 2));
    return Json::object({{"name", summaryCsvFileName(r.query.from, r.query.to)},
                         {"type", "text/csv;charset=utf-8"},
                         {"text", summaryCsv(r)}});
  });
  // reportQuery(query, today?) → the query with its range resolved, as a saved report reopens it
  t.add("reportQuery", 1, 2, [](const Json& a) {
    return queryJson(readQuery(argObject(a, 0), a.size() > 1 && a[1].is_string() ? a[1].get<std::string>() : ""));
  });
  // namedRange(name, today) → {from, to} or null
  t.add("namedRange", 2, 2, [](const Json& a) {
    auto r = namedRange(argString(a, 0), argString(a, 1));
    return r ? Json::object({{"from", r->from}, {"to", r->to}}) : Json();
  });
  t.add("reportRangeNames", 0, 0, [](const Json&) {
    Json out = Json::array();
    for (auto n : kRangeNames) out.push_back(std::string(n));
    return out;
  });
  // tagList(document, now?) → [{tag, count, minutes}]
  t.add("tagList", 1, 2, [](const Json& a) { return tagListJson(tagList(*stateArg(a, 0), nowArg(a, 1))); });
}

}  // namespace sarn::bindings
