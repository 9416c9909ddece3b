#include "reports/report_table.h"

#include <algorithm>
#include <numeric>

#include "records/op_error.h"
#include "reports/entry_facts.h"
#include "reports/report_entries.h"
#include "text/durations.h"
#include "time/instant.h"
#include "time/views.h"
#include "unicode/text_services.h"

namespace sarn::reports {

std::optional<TableColumn> tableColumnOf(std::string_view name) {
  static const std::pair<std::string_view, TableColumn> names[] = {
      {"date", TableColumn::Date},       {"time", TableColumn::Time},
      {"duration", TableColumn::Duration}, {"project", TableColumn::Project},
      {"description", TableColumn::Description}, {"tags", TableColumn::Tags},
      {"billable", TableColumn::Billable}, {"amount", TableColumn::Amount}};
  for (const auto& [n, c] : names)
    if (n == name) return c;
  return std::nullopt;
}

TableSort readTableSort(const Json& sort) {
  TableSort out;
  if (sort.is_null()) return out;
  if (!sort.is_object()) throw OpError("invalid", "A table sort must be an object");
  if (auto it = sort.find("column"); it != sort.end() && !it->is_null()) {
    auto c = it->is_string() ? tableColumnOf(it->get<std::string>()) : std::nullopt;
    if (!c)
      throw OpError("invalid",
                    "Sort by date, time, duration, project, description, tags, billable or amount", "column");
    out.column = *c;
  }
  if (auto it = sort.find("direction"); it != sort.end() && !it->is_null()) {
    if (*it == "desc") out.descending = true;
    else if (*it != "asc") throw OpError("invalid", "Sort up (asc) or down (desc)", "direction");
  }
  auto count = [&sort](const char* key) -> std::optional<std::size_t> {
    auto it = sort.find(key);
    if (it == sort.end() || it->is_null()) return std::nullopt;
    if (!it->is_number() || it->get<double>() < 0 || it->get<double>() != static_cast<double>(it->get<std::int64_t>()))
      throw OpError("invalid", std::string("The table's ") + key + " must be a whole number of rows", key);
    return static_cast<std::size_t>(it->get<std::int64_t>());
  };
  out.offset = count("offset").value_or(0);
  out.limit = count("limit");
  return out;
}

namespace {

std::string clock(std::string_view instant) { return instant.size() >= 16 ? std::string(instant.substr(11, 5)) : ""; }

TableRow rowOf(const RecordPtr& e, const VaultState& state, time::Now now) {
  const Json& entry = *e;
  TableRow r;
  r.entry = e;
  r.id = time::textOf(entry, "id");
  r.date = time::textOf(entry, "date");
  r.start = time::textOf(entry, "start");
  r.end = time::textOf(entry, "end");
  r.running = time::isRunning(entry);
  r.range = r.start.empty() ? "—" : clock(r.start) + "–" + (r.running ? std::string() : clock(r.end));
  EntryFacts own;
  const EntryFacts& f = factsOf(state, entry, own);
  r.minutes = f.running ? time::entryMinutes(entry, now) : f.minutes;
  r.duration = clockDuration(r.minutes);
  r.project = time::textOf(entry, "project");
  r.projectName = time::projectName(entry, state, time::NamePlace::Report);
  r.desc = time::textOf(entry, "desc");
  r.tags = distinctTags(entry);
  r.billable = time::isBillable(entry);
  r.amount = f.running ? time::billableAmount(entry, state, now) : f.amount;
  return r;
}

// What a row sorts by in each column, worked out once per row.
struct SortKey {
  std::string text;
  double number = 0;
  std::optional<std::int64_t> start;
};

SortKey keyOf(const TableRow& r, TableColumn c) {
  SortKey k;
  switch (c) {
    case TableColumn::Date: break;
    case TableColumn::Time: k.start = time::momentOf(r.start); break;
    case TableColumn::Duration: k.number = r.minutes; break;
    case TableColumn::Project: k.text = unicode::toLower(r.projectName); break;
    case TableColumn::Description: k.text = unicode::toLower(r.desc); break;
    case TableColumn::Tags: {
      std::string joined;
      for (const auto& t : r.tags) joined += (joined.empty() ? "" : ", ") + t;
      k.text = unicode::toLower(joined);
      break;
    }
    case TableColumn::Billable: k.number = r.billable ? 1 : 0; break;
    case TableColumn::Amount: k.number = r.amount; break;
  }
  return k;
}

// -1, 0 or 1: the column's own order (entries without a start before timed ones).
int compareColumn(TableColumn c, const TableRow& a, const SortKey& ka, const TableRow& b, const SortKey& kb) {
  switch (c) {
    case TableColumn::Date: return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
    case TableColumn::Time:
      if (ka.start.has_value() != kb.start.has_value()) return ka.start ? 1 : -1;
      if (!ka.start) return 0;
      return *ka.start < *kb.start ? -1 : *ka.start > *kb.start ? 1 : 0;
    case TableColumn::Project:
    case TableColumn::Description:
    case TableColumn::Tags: return ka.text < kb.text ? -1 : ka.text > kb.text ? 1 : 0;
    default: return ka.number < kb.number ? -1 : ka.number > kb.number ? 1 : 0;
  }
}

}  // namespace

ReportTable reportTable(const VaultState& state, const ReportQuery& query, time::Now now, const TableSort& sort) {
  ReportTable t;
  if (query.from > query.to) {
    t.alert = std::string(kBackwardsRange);
    return t;
  }
  std::vector<TableRow> rows;
  for (const auto& e : reportEntries(state, query)) rows.push_back(rowOf(e, state, now));
  std::vector<SortKey> keys, starts;
  keys.reserve(rows.size());
  starts.reserve(rows.size());
  for (const auto& r : rows) {
    keys.push_back(keyOf(r, sort.column));
    starts.push_back(keyOf(r, TableColumn::Time));
  }
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  // The tie order: date, then timed entries by start (those without a start
  // after them), then identifier.
  auto tie = [&](std::size_t i, std::size_t j) {
    const TableRow &a = rows[i], &b = rows[j];
    if (a.date != b.date) return a.date < b.date;
    const auto &sa = starts[i].start, &sb = starts[j].start;
    if (sa.has_value() != sb.has_value()) return sa.has_value();
    if (sa && *sa != *sb) return *sa < *sb;
    return a.id < b.id;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    const int c = compareColumn(sort.column, rows[i], keys[i], rows[j], keys[j]);
    if (c != 0) return sort.descending ? c > 0 : c < 0;
    return tie(i, j);
  });
  t.count = rows.size();
  const std::size_t first = std::min(sort.offset, rows.size());
  const std::size_t last = sort.limit ? std::min(rows.size(), first + *sort.limit) : rows.size();
  for (std::size_t i = first; i < last; ++i) t.rows.push_back(std::move(rows[order[i]]));
  return t;
}

Json reportTableJson(const ReportTable& t) {
  Json rows = Json::array();
  for (const auto& r : t.rows)
    rows.push_back(Json::object({{"id", r.id},
                                 {"date", r.date},
                                 {"start", r.start.empty() ? Json() : Json(r.start)},
                                 {"end", r.end.empty() ? Json() : Json(r.end)},
                                 {"range", r.range},
                                 {"minutes", figureJson(r.minutes)},
                                 {"duration", r.duration},
                                 {"project", r.project.empty() ? Json() : Json(r.project)},
                                 {"projectName", r.projectName},
                                 {"desc", r.desc},
                                 {"tags", r.tags},
                                 {"billable", r.billable},
                                 {"running", r.running},
                                 {"amount", figureJson(r.amount)}}));
  return Json::object({{"alert", t.alert.empty() ? Json() : Json(t.alert)}, {"count", t.count}, {"rows", rows}});
}

}  // namespace sarn::reports
