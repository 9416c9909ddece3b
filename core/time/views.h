#pragma once
// What the time page shows, computed from the vault state, the page's filters
// and the current moment. Each function is pure. The parts that do not depend
// on `now` are memoised per state (and per filter), so the page's one-second
// tick only adds the running entries' growing minutes on top. The week
// sheet, today's total and reports of up to two months add up per-day totals
// that follow each change: a new state adds up again only the days its
// changes touched (see views.cpp).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::time {

// ---- Projects -------------------------------------------------------------

// Where a project name is shown; each place names absent, archived and
// deleted projects its own way.
enum class NamePlace { List, Timesheet, Report, Csv };
std::string projectName(const Json& entry, const VaultState& state, NamePlace place);

// Project records that are not archived, in vault order (memoised).
const std::vector<RecordPtr>& activeProjects(const VaultState& state);

// Total minutes of all of a project's entries (running ones counted to now).
double projectMinutes(const VaultState& state, const std::string& projectId, Now now);

// ---- Entry list -----------------------------------------------------------

struct EntryFilter {
  std::string selectedProject;  // the project the page is narrowed to, or empty
  std::string projectFilter;    // the list/report project filter, or empty
  std::string query;            // search text
};

// Whether the entry's description and tags contain the query (case-insensitive).
bool matchesQuery(const VaultState& state, const Json& entry, std::string_view query);

// Time entries of the selected project (else of the project filter, when set)
// that match the query, in vault order (memoised per state and filter).
const std::vector<RecordPtr>& filteredEntries(const VaultState& state, const EntryFilter& filter);

// The entries of filteredEntries dated from..to (inclusive), in the same order,
// found through the date index rather than by reading every entry.
std::vector<RecordPtr> filteredEntriesBetween(const VaultState& state, const EntryFilter& filter,
                                              std::string_view from, std::string_view to);

struct DayGroup {
  std::string day;
  std::vector<RecordPtr> rows;
};
// Running entries first, then date, start text and identifier, all descending;
// cut into runs of one date.
std::vector<DayGroup> groupByDay(std::vector<RecordPtr> entries);

// Sum of entryMinutes over the entries dated `today` (the running one included).
double todayTotal(const VaultState& state, std::string_view today, Now now);

// ---- Week sheet -----------------------------------------------------------

struct SheetRow {
  std::string project;  // empty: no project (or a deleted one)
  std::string name;
  std::string color;
  std::array<double, 7> days{};
  double total = 0;
  bool billable = false;
};
struct WeekSheet {
  std::array<std::string, 7> days;
  std::vector<SheetRow> rows;
  std::array<double, 7> totals{};
  double total = 0;
};
WeekSheet weekSheet(const VaultState& state, std::string_view weekStart, Now now);

// Bar heights of the daily chart, in percent.
std::array<double, 7> chartHeights(const WeekSheet& sheet);

// ---- Report and CSV -------------------------------------------------------

struct ReportGroup {
  std::string id;  // project identifier, empty for none
  std::string name;
  double minutes = 0;
  double billable = 0;
  std::size_t count = 0;
};
struct Report {
  std::vector<RecordPtr> rows;
  double total = 0;
  double billable = 0;
  double amount = 0;  // what the billable rows are worth, in cents (billableAmount summed)
  std::vector<ReportGroup> projects;
};
Report reportFor(const VaultState& state, std::string_view from, std::string_view to, Now now,
                 std::string_view projectFilter = "", std::string_view query = "");
// The rows of reportFor alone (for the CSV), without adding anything up.
std::vector<RecordPtr> reportRows(const VaultState& state, std::string_view from, std::string_view to,
                                  std::string_view projectFilter = "", std::string_view query = "");

// The CSV text of report rows.
std::string entriesCsv(const std::vector<RecordPtr>& rows, const VaultState& state, Now now);
// "time-{from}-{to}.csv"
std::string csvFileName(std::string_view from, std::string_view to);

// ---- Splits ---------------------------------------------------------------

struct SplitPart {
  std::string start;
  std::string end;
  double minutes = 0;  // exact, fractional
};
struct SplitPlan {
  SplitPart first;
  SplitPart second;
  double total = 0;
};
// Fails (OpError invalid) unless the entry is a stopped, active timed session
// without invoice, legacy link, day range or hours, and `at` lies strictly
// inside it.
SplitPlan splitPlan(const Json& entry, std::string_view at);
// Whether the split form lists the entry.
bool splittable(const Json& entry);
std::string rateFingerprint(const VaultState& state, const Json& entry,
                            const std::optional<std::string>& project);
struct SplitEstimate {
  double beforeMinutes = 0;
  double afterMinutes = 0;
  double before = 0;  // cents
  double after = 0;
};
SplitEstimate splitEstimate(const VaultState& state, const Json& entry, std::string_view at,
                            const std::optional<std::string>& project);
// Other active completed sessions among `entries` that overlap the entry's interval.
std::size_t overlapCount(const std::vector<RecordPtr>& entries, const Json& entry);

// ---- Small shared texts ---------------------------------------------------

// The stored JSON text of a record, as `expected` arguments carry it.
std::string entryJsonText(const Json& entry);
// Minutes rounded to two decimals, as the review and the editor show them ("30", "12.5").
std::string twoDecimals(double minutes);
std::string encodeUriComponent(std::string_view text);

}  // namespace sarn::time
