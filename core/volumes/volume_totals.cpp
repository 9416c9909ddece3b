/*
 * Builds a week sheet, per-year totals and per-project totals by adding up two sources: day cells
 * sealed in the index passed in, and the entries still live in the state. Each builder feeds both
 * sources through one local `add`, sealed cells first, so a project found in both ends up in a
 * single row and first-seen order starts with the sealed days. The week sheet takes in archived
 * time; the other two leave it out of both sources. The results then become JSON through the
 * `toJson` overloads.
 */
#include "volumes/volume_totals.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "text/dates.h"
#include "time/entry_rules.h"
#include "volumes/volume_document.h"
#include "volumes/volume_index.h"

namespace sarn::volumes {

namespace {

using time::textOf;
using time::viewOf;

// One project's share of one sealed day. `billable` is an amount of minutes, not a flag, so it can
// be less than `minutes`.
struct SealedCell {
  std::string project;
  double minutes = 0;
  double billable = 0;
  std::size_t count = 0;
};

// Calls `f(date, cell)` for every cell of the index dated from … to; with
// `archived`, the archived entries' cells as well.
template <typename F>
void forEachCell(const Json& index, std::string_view from, std::string_view to, bool archived, F&& f) {
  for (const auto& v : index) {
    const std::string_view first = v["first"].get_ref<const std::string&>();
    const std::string_view last = v["last"].get_ref<const std::string&>();
    // Dates are compared as text, which orders them correctly because they are year-first and
    // zero-padded; both bounds are inclusive. For the week 2024-12-30 to 2025-01-05, a volume
    // ending 2024-12-31 passes here and its earlier days are dropped one by one below, while a
    // volume starting 2025-02-01 is skipped whole.
    if (last < from || first > to) continue;
    const Json& projects = v["projects"];
    for (const char* field : {"days", "archivedDays"}) {
      if (!v.contains(field) || (!archived && std::string_view(field) == "archivedDays")) continue;
      const Json& days = v[field];
      const int year = v["year"].get<int>();
      for (auto it = days.begin(); it != days.end(); ++it) {
        const std::string date = cellDate(year, it.key());
        if (std::string_view(date) < from || std::string_view(date) > to) continue;
        const auto day = readDay(it.value());
        for (const DayCell& cell : *day) {
          // A cell names its project by position in this volume's own list, so the position is
          // turned into an id here, before cells of different volumes are added together.
          f(date, SealedCell{projects[cell.project].get<std::string>(), cell.minutes, cell.billable,
                             static_cast<std::size_t>(cell.count)});
        }
      }
    }
  }
}

// Null for an empty id, an id with no record, or a record that is not a project; the week sheet
// treats all three as "no project".
const Json* projectOf(const VaultState& state, const std::string& id) {
  if (id.empty()) return nullptr;
  const Json* rec = state.record(id);
  return rec && textOf(*rec, "type") == "project" ? rec : nullptr;
}

std::vector<RecordPtr> entriesDated(const VaultState& state, std::string_view from, std::string_view to) {
  std::vector<RecordPtr> out;
  for (const auto& e : recordsOfType(state, std::string(time::kEntryType))) {
    const std::string_view date = viewOf(*e, "date");
    if (date >= from && date <= to) out.push_back(e);
  }
  return out;
}

}  // namespace

time::WeekSheet weekSheetAcross(const VaultState& state, const Json& index, std::string_view weekStart,
                                time::Now now) {
  struct Group {
    time::SheetRow row;
    std::size_t firstSeen;
  };
  time::WeekSheet sheet;
  for (int i = 0; i < 7; ++i) sheet.days[static_cast<std::size_t>(i)] = addDays(weekStart, i);
  std::vector<Group> groups;
  std::size_t seen = 0;
  const auto add = [&](const std::string& project, std::string_view date, double minutes, bool billable) {
    // Time of zero or less opens no row, so a project with nothing worked that week does not
    // appear.
    if (minutes <= 0) return;
    const auto day = static_cast<std::size_t>(
        std::find(sheet.days.begin(), sheet.days.end(), date) - sheet.days.begin());
    // `find` gives the end, position 7, for a date outside the week; such time is dropped rather
    // than written past the seven slots.
    if (day >= 7) return;
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.row.project == project; });
    if (it == groups.end()) {
      // `seen` counts the additions made so far, so no two groups share a value: if the first
      // project takes three additions, the next new one gets 3. That makes the sort's last
      // tie-break decisive, and a plain `std::sort` is enough.
      Group g{{}, seen};
      g.row.project = project;
      g.row.name = time::projectName(Json{{"project", project}}, state, time::NamePlace::Timesheet);
      if (project.empty()) g.row.name = time::projectName(Json::object(), state, time::NamePlace::Timesheet);
      const Json* rec = projectOf(state, project);
      const std::string color = rec ? textOf(*rec, "color") : std::string();
      g.row.color = color.empty() ? "gray" : color;
      groups.push_back(std::move(g));
      it = groups.end() - 1;
    }
    ++seen;
    it->row.days[day] += minutes;
    it->row.total += minutes;
    // One billable addition marks the whole row, and later unbillable time does not clear it.
    if (billable) it->row.billable = true;
  };
  // Sealed days first (closed years are older than open ones), then live entries.
  forEachCell(index, sheet.days[0], sheet.days[6], true, [&](const std::string& date, const SealedCell& c) {
    // Any billable minutes in the cell count as a billable addition, matching the yes or no a live
    // entry gives.
    add(c.project, date, c.minutes, c.billable > 0);
  });
  for (const auto& e : entriesDated(state, sheet.days[0], sheet.days[6]))
    add(textOf(*e, "project"), viewOf(*e, "date"), time::entryMinutes(*e, now), time::isBillable(*e));

  // Rows with an existing project come first, then larger totals, then the earlier seen.
  std::sort(groups.begin(), groups.end(), [&state](const Group& a, const Group& b) {
    const bool na = !projectOf(state, a.row.project), nb = !projectOf(state, b.row.project);
    if (na != nb) return nb;
    if (a.row.total != b.row.total) return a.row.total > b.row.total;
    return a.firstSeen < b.firstSeen;
  });
  for (auto& g : groups) {
    // Ids that no longer lead to a project are cleared only after grouping and sorting, since the
    // comparison looks them up. Two such ids therefore stay two rows, both without a project.
    if (!projectOf(state, g.row.project)) g.row.project.clear();
    for (std::size_t d = 0; d < 7; ++d) sheet.totals[d] += g.row.days[d];
    sheet.rows.push_back(std::move(g.row));
  }
  for (double t : sheet.totals) sheet.total += t;
  return sheet;
}

std::vector<YearTotal> yearTotals(const VaultState& state, const Json& index, time::Now now) {
  // The ordered map is what puts the years oldest first in the answer.
  std::map<int, YearTotal> years;
  const auto add = [&](std::string_view date, double minutes, double billable, std::size_t count) {
    YearTotal& y = years[yearOf(date)];
    y.year = yearOf(date);
    y.minutes += minutes;
    y.billable += billable;
    y.count += count;
  };
  forEachCell(index, "0000-01-01", "9999-12-31", false,
              [&](const std::string& date, const SealedCell& c) { add(date, c.minutes, c.billable, c.count); });
  for (const auto& e : recordsOfType(state, std::string(time::kEntryType))) {
    if (time::isArchived(*e)) continue;
    const double minutes = time::entryMinutes(*e, now);
    // A live entry is billable in full or not at all. It counts as one entry even with zero
    // minutes, so a year holding only such entries is still listed.
    add(viewOf(*e, "date"), minutes, time::isBillable(*e) ? minutes : 0, 1);
  }
  std::vector<YearTotal> out;
  for (auto& [_, y] : years) out.push_back(y);
  return out;
}

ProjectTotals projectTotals(const VaultState& state, const Json& index, std::string_view from, std::string_view to,
                            time::Now now) {
  ProjectTotals out;
  if (from > to) return out;
  // Maps a project id to its position in `out.projects`. Positions survive the vector growing,
  // where pointers would not; they no longer hold after the final sort.
  std::unordered_map<std::string, std::size_t> at;
  const auto add = [&](const std::string& project, double minutes, double billable, std::size_t count) {
    // The current size is the position a new group is about to take; for a known id `emplace`
    // changes nothing and returns the stored position.
    auto [slot, fresh] = at.emplace(project, out.projects.size());
    if (fresh) {
      time::ReportGroup g;
      g.id = project;
      g.name = project.empty() ? time::projectName(Json::object(), state, time::NamePlace::Report)
                               : time::projectName(Json{{"project", project}}, state, time::NamePlace::Report);
      out.projects.push_back(std::move(g));
    }
    time::ReportGroup& g = out.projects[slot->second];
    g.minutes += minutes;
    g.billable += billable;
    g.count += count;
    out.total += minutes;
    out.billable += billable;
    out.count += count;
  };
  forEachCell(index, from, to, false,
              [&](const std::string&, const SealedCell& c) { add(c.project, c.minutes, c.billable, c.count); });
  for (const auto& e : entriesDated(state, from, to)) {
    if (time::isArchived(*e)) continue;
    const double minutes = time::entryMinutes(*e, now);
    add(textOf(*e, "project"), minutes, time::isBillable(*e) ? minutes : 0, 1);
  }
  // Stable, so projects with equal minutes keep the order in which they were first added.
  std::stable_sort(out.projects.begin(), out.projects.end(),
                   [](const time::ReportGroup& a, const time::ReportGroup& b) { return a.minutes > b.minutes; });
  return out;
}

Json toJson(const time::WeekSheet& sheet) {
  Json out = Json::object();
  out["days"] = sheet.days;
  Json rows = Json::array();
  for (const auto& r : sheet.rows) {
    Json row = Json::object();
    // A row without a project has no "project" key at all, unlike the project totals below, which
    // write an empty "id".
    if (!r.project.empty()) row["project"] = r.project;
    row["name"] = r.name;
    row["color"] = r.color;
    row["days"] = r.days;
    row["total"] = r.total;
    row["billable"] = r.billable;
    rows.push_back(std::move(row));
  }
  out["rows"] = std::move(rows);
  out["totals"] = sheet.totals;
  out["total"] = sheet.total;
  return out;
}

Json toJson(const std::vector<YearTotal>& years) {
  Json out = Json::array();
  for (const auto& y : years)
    out.push_back(Json{{"year", y.year}, {"minutes", y.minutes}, {"billable", y.billable}, {"count", y.count}});
  return out;
}

Json toJson(const ProjectTotals& totals) {
  Json out = Json::object();
  out["total"] = totals.total;
  out["billable"] = totals.billable;
  out["count"] = totals.count;
  Json projects = Json::array();
  for (const auto& g : totals.projects)
    projects.push_back(
        Json{{"id", g.id}, {"name", g.name}, {"minutes", g.minutes}, {"billable", g.billable}, {"count", g.count}});
  out["projects"] = std::move(projects);
  return out;
}

}  // namespace sarn::volumes
