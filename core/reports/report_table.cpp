/*
 * Answers a report as a sorted and paged list of its entries. reportTable gathers facts, billed
 * minutes and sort keys in vectors that share the entries' index, then sorts a list of positions
 * and leaves those vectors where they are. Full rows are built by rowOf for the requested page
 * alone, which keeps a small page of a large report cheap. readTableSort supplies the column,
 * direction and page limits from JSON, and reportTableJson writes the finished table.
 */
#include "reports/report_table.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "billing/rounding.h"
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
      {"billable", TableColumn::Billable}, {"amount", TableColumn::Amount},
      {"billed", TableColumn::Billed}};
  for (const auto& [n, c] : names)
    if (n == name) return c;
  return std::nullopt;
}

// Null, missing members and null members all keep the defaults, so a caller sends just what it
// wants to change.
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
    // A value that isn't text equals neither word and so ends in the error as well.
    if (*it == "desc") out.descending = true;
    else if (*it != "asc") throw OpError("invalid", "Sort up (asc) or down (desc)", "direction");
  }
  // Tells a missing count from zero: no offset becomes 0, while no limit means all remaining rows.
  // 3.0 is accepted, 2.5 fails because its integer part differs, and -1 fails as negative.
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

// Cuts HH:MM out by position and as written, with no time zone conversion: 2024-05-15T09:30:00
// gives 09:30. Text too short for that gives an empty string.
std::string clock(std::string_view instant) { return instant.size() >= 16 ? std::string(instant.substr(11, 5)) : ""; }

// Leaves `billed` for reportTable to fill in, because that figure can depend on other entries of
// the report.
TableRow rowOf(const RecordPtr& e, const VaultState& state, time::Now now) {
  const Json& entry = *e;
  TableRow r;
  r.entry = e;
  r.id = time::textOf(entry, "id");
  r.date = time::textOf(entry, "date");
  r.start = time::textOf(entry, "start");
  r.end = time::textOf(entry, "end");
  r.running = time::isRunning(entry);
  // Three shapes: "—" without a start, "09:30–" while running, "09:30–11:00" once ended.
  r.range = r.start.empty() ? "—" : clock(r.start) + "–" + (r.running ? std::string() : clock(r.end));
  // Declared before the reference because `f` may refer to it and must stay valid to the end of
  // the function.
  EntryFacts own;
  const EntryFacts& f = factsOf(state, entry, own);
  // A running entry's minutes grow with `now`, so they are worked out here; a finished entry's
  // come ready from the facts. The amount below follows the same rule.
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

// What a row sorts by in its column, worked out once per row from the
// entry's facts; the rows themselves are made only for the page answered.
struct SortKey {
  std::string text;
  double number = 0;
};

// The column's own order (entries without a start before timed ones): -1, 0 or 1.
template <typename T>
int order(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

}  // namespace

ReportTable reportTable(const VaultState& state, const ReportQuery& query, time::Now now, const TableSort& sort) {
  ReportTable t;
  // Returns before any entry is fetched, so the caller gets the alert and no rows.
  if (query.from > query.to) {
    t.alert = std::string(kBackwardsRange);
    return t;
  }
  const std::vector<RecordPtr> entries = reportEntries(state, query);
  const FactsMap& all = entryFacts(state);
  std::vector<const EntryFacts*> facts;
  facts.reserve(entries.size());
  // Facts are looked up by the entry's address, so the entries have to be the very records the map
  // was made from; `at` throws for one it doesn't hold.
  for (const auto& e : entries) facts.push_back(&all.at(e.get()));

  // Billed minutes hang on the other entries of a day under a per-day rule,
  // so they are worked out over every entry of the report at once.
  std::vector<double> billed;
  t.rounded = roundingApplies(state, entries);
  if (t.rounded) {
    billed.reserve(entries.size());
    // The results line up with `entries` by position. Without a rounding rule the vector stays
    // empty, so each use of it checks t.rounded first.
    for (const auto& b : billing::billedOf(state, entries, now)) billed.push_back(b.billed);
  }

  std::vector<SortKey> keys(entries.size());
  std::unordered_map<std::string_view, std::string> projectNames;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const EntryFacts& f = *facts[i];
    SortKey& k = keys[i];
    switch (sort.column) {
      case TableColumn::Date:
      // These two compare straight from the facts and need no key.
      case TableColumn::Time: break;
      case TableColumn::Duration: k.number = f.running ? time::entryMinutes(*entries[i], now) : f.minutes; break;
      case TableColumn::Amount: k.number = f.running ? time::billableAmount(*entries[i], state, now) : f.amount; break;
      case TableColumn::Billable: k.number = f.billable ? 1 : 0; break;
      case TableColumn::Billed:
        // When no rounding rule applies, billed minutes are the tracked ones, so this column then
        // sorts exactly as Duration does.
        k.number = t.rounded ? billed[i] : f.running ? time::entryMinutes(*entries[i], now) : f.minutes;
        break;
      case TableColumn::Project: {
        // Many entries share a project, so its lower-case name is worked out once, at the first
        // entry that has it.
        auto [it, fresh] = projectNames.try_emplace(f.project);
        if (fresh) it->second = unicode::toLower(time::projectName(*entries[i], state, time::NamePlace::Report));
        k.text = it->second;
        break;
      }
      case TableColumn::Description: k.text = unicode::toLower(f.desc); break;
      case TableColumn::Tags: {
        std::vector<std::string> tags;
        distinctTags(f.tags, tags);
        std::string joined;
        // Entries compare by their first tag, then the next, as one text such as "design, web".
        // Without tags the key is empty and sorts first going up.
        for (const auto& tag : tags) joined += (joined.empty() ? "" : ", ") + tag;
        k.text = unicode::toLower(joined);
        break;
      }
    }
  }
  // Answers -1, 0 or 1 instead of a plain "less", so the sort can reverse the column alone and
  // still recognise a tie.
  auto compareColumn = [&](std::size_t i, std::size_t j) {
    const EntryFacts &a = *facts[i], &b = *facts[j];
    switch (sort.column) {
      case TableColumn::Date: return order(a.date, b.date);
      case TableColumn::Time:
        // Presence is settled first, so the starts are read only when both entries have one.
        if (a.start.has_value() != b.start.has_value()) return a.start ? 1 : -1;
        return a.start ? order(*a.start, *b.start) : 0;
      case TableColumn::Project:
      case TableColumn::Description:
      case TableColumn::Tags: return order(keys[i].text, keys[j].text);
      // Covers the columns whose key is a number. A new text column has to join the cases above,
      // or all its rows would compare as equal here.
      default: return order(keys[i].number, keys[j].number);
    }
  };
  // The tie order: date, then timed entries by start (those without a start
  // after them), then identifier.
  auto tie = [&](std::size_t i, std::size_t j) {
    const EntryFacts &a = *facts[i], &b = *facts[j];
    if (a.date != b.date) return a.date < b.date;
    if (a.start.has_value() != b.start.has_value()) return a.start.has_value();
    if (a.start && *a.start != *b.start) return *a.start < *b.start;
    return time::viewOf(*entries[i], "id") < time::viewOf(*entries[j], "id");
  };
  std::vector<std::size_t> rank(entries.size());
  std::iota(rank.begin(), rank.end(), 0);
  std::stable_sort(rank.begin(), rank.end(), [&](std::size_t i, std::size_t j) {
    const int c = compareColumn(i, j);
    // Descending reverses the column but not the ties: two 60-minute entries of 1 and 2 May keep
    // that order whichever way Duration is sorted.
    if (c != 0) return sort.descending ? c > 0 : c < 0;
    return tie(i, j);
  });
  // The count is taken before paging, so it tells the caller how many rows there are in all.
  t.count = entries.size();
  // Both ends are held to the number of entries: of 12 entries, offset 10 with limit 5 gives the
  // last two, and offset 20 gives none. A limit of 0 gives no rows but still the count.
  const std::size_t first = std::min(sort.offset, entries.size());
  const std::size_t last = sort.limit ? std::min(entries.size(), first + *sort.limit) : entries.size();
  for (std::size_t i = first; i < last; ++i) {
    t.rows.push_back(rowOf(entries[rank[i]], state, now));
    // `billed` is in the order the entries were fetched, so it is read through rank; plain `i`
    // would give the row another entry's minutes.
    t.rows.back().billed = t.rounded ? billed[rank[i]] : t.rows.back().minutes;
  }
  return t;
}

Json reportTableJson(const ReportTable& t) {
  Json rows = Json::array();
  for (const auto& r : t.rows) {
    // An empty start, end or project is written as null, so a reader need not treat "" as a
    // special case.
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
    // Rows carry this member only under a rounding rule, and the table's "rounded" tells the
    // reader whether to expect it.
    if (t.rounded) rows.back()["billed"] = figureJson(r.billed);
  }
  return Json::object({{"alert", t.alert.empty() ? Json() : Json(t.alert)},
                       {"count", t.count},
                       {"rows", rows},
                       {"rounded", t.rounded}});
}

}  // namespace sarn::reports
