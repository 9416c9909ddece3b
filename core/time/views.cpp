/*
 * Derives the time-tracking views from a VaultState: project totals, filtered entry lists, the
 * week sheet, reports, CSV text and the figures for splitting an entry. Range views find their
 * entries through a date index, and the week sheet, today's total and shorter reports add up
 * cached per-day totals built on that index. Results are kept in the state's memo without the
 * minutes of running entries. Callers pass `now`, and those minutes are added to a copy or a local
 * sum on each call. Two carry functions move the index and the day totals from one state to the
 * next, so an edit recomputes only what it touched.
 */
#include "time/views.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

#include "records/op_error.h"
#include "text/dates.h"
#include "text/instants.h"
#include "text/textutil.h"
#include "time/instant.h"
#include "unicode/text_services.h"

namespace sarn::time {
namespace {

// An entry's place in this list is its vault position. The date index, the day totals and the
// `seen` fields store that number, so they hold only for a state whose list has the same order.
const std::vector<RecordPtr>& entriesOf(const VaultState& state) {
  return recordsOfType(state, std::string(kEntryType));
}

// A project record, or nullptr when the identifier names none.
const Json* projectRecord(const VaultState& state, const std::string& id) {
  if (id.empty()) return nullptr;
  const Json* rec = state.record(id);
  return rec && textOf(*rec, "type") == "project" ? rec : nullptr;
}

// Time entries ordered by date (then vault order), so a range of days is found
// by binary search instead of a scan of every entry. Built once per state.
struct DatedEntry {
  // Compared as text, which gives calendar order as long as dates are written year first with
  // leading zeros.
  std::string_view date;  // points into the record, which the state keeps alive
  std::uint32_t index;    // position in vault order
};
// The position breaks ties, so no two index entries compare equal and the entries of one day stay
// in ascending vault order. addUpDay relies on that.
bool datedBefore(const DatedEntry& a, const DatedEntry& b) {
  return a.date != b.date ? a.date < b.date : a.index < b.index;
}

// After a few entries were edited in place or added at the end, the index is
// the old one with those entries placed again; anything else (an entry
// deleted, many changed) is indexed afresh.
std::shared_ptr<std::any> carryDateIndex(const VaultState& before, const std::any& memo, const VaultState& after,
                                         const std::vector<Change>&) {
  const auto& was = recordsOfType(before, std::string(kEntryType));
  const auto& now = recordsOfType(after, std::string(kEntryType));
  // A shorter list means a deletion, which shifts the positions after it, so the stored numbers no
  // longer fit.
  if (now.size() < was.size()) return nullptr;
  std::vector<std::uint32_t> moved;
  for (std::size_t i = 0; i < was.size(); ++i) {
    // Compares pointers, not contents: an edited entry is a new record object. Entries that share
    // their pointer keep their old `date` view valid, because the new state holds the same record.
    if (was[i] == now[i]) continue;
    if (moved.size() == 64) return nullptr;
    moved.push_back(static_cast<std::uint32_t>(i));
  }
  // Added entries have the highest positions, so appending them here leaves `moved` ascending, as
  // the binary search below needs. With 5 entries before, 6 after and number 2 edited, `moved` is
  // {2, 5}.
  for (std::size_t i = was.size(); i < now.size(); ++i) moved.push_back(static_cast<std::uint32_t>(i));
  if (moved.size() > 64) return nullptr;
  std::vector<DatedEntry> out = std::any_cast<const std::vector<DatedEntry>&>(memo);
  // When entries were only added, the smallest moved position equals the old size and there is
  // nothing to take out, so the pass over the whole index is skipped.
  if (!moved.empty() && moved.front() < was.size()) {
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&moved](const DatedEntry& e) {
                               return std::binary_search(moved.begin(), moved.end(), e.index);
                             }),
              out.end());
  }
  // The dates are read from the new records, since the old views may point into records that the
  // new state has dropped. Inserting at the upper bound keeps the vector sorted after each step.
  for (std::uint32_t i : moved) {
    const DatedEntry e{viewOf(*now[i], "date"), i};
    out.insert(std::upper_bound(out.begin(), out.end(), e, datedBefore), e);
  }
  return std::make_shared<std::any>(std::move(out));
}

// The comma expression registers the carry function while static objects are initialised; the bool
// exists only to run it. The key must match the one used in dateIndex, or the carried index would
// not be found there.
const bool dateIndexCarried = (VaultState::carryMemo("time.dateIndex", carryDateIndex), true);

const std::vector<DatedEntry>& dateIndex(const VaultState& state) {
  return state.memo<std::vector<DatedEntry>>("time.dateIndex", [&state]() {
    const auto& all = recordsOfType(state, std::string(kEntryType));
    std::vector<DatedEntry> out;
    out.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
      out.push_back({viewOf(*all[i], "date"), static_cast<std::uint32_t>(i)});
    // Entries are mostly logged day after day: often there is nothing to sort.
    if (!std::is_sorted(out.begin(), out.end(), datedBefore)) std::sort(out.begin(), out.end(), datedBefore);
    return out;
  });
}

// Vault positions of the entries dated from..to (inclusive), in vault order.
std::vector<std::uint32_t> entriesBetween(const VaultState& state, std::string_view from, std::string_view to) {
  std::vector<std::uint32_t> out;
  if (from > to) return out;
  const auto& index = dateIndex(state);
  auto lo = std::lower_bound(index.begin(), index.end(), from,
                             [](const DatedEntry& e, std::string_view d) { return e.date < d; });
  auto hi = std::upper_bound(lo, index.end(), to, [](std::string_view d, const DatedEntry& e) { return d < e.date; });
  for (auto it = lo; it != hi; ++it) out.push_back(it->index);
  // The index yields date order, so vault order has to be restored. If positions 0, 1 and 2 are
  // dated the 3rd, 1st and 2nd, the slice reads 1, 2, 0 and is returned as 0, 1, 2.
  std::sort(out.begin(), out.end());
  return out;
}

// Builds a memo key from a kind and its parameters. The separator before each part keeps different
// splits apart: "ab" with "" and "a" with "b" give different keys, where plain joining would give
// the same one.
std::string memoKey(std::string_view kind, std::initializer_list<std::string_view> parts) {
  std::string key(kind);
  for (auto p : parts) {
    key += '\x1f';
    key += p;
  }
  return key;
}

// ---- Per-day totals ---------------------------------------------------------
//
// What each day's entries add up to, per project, for the week sheet, the
// report and today's total. Running entries are kept apart: their minutes
// grow with `now`. The totals follow each change: the days an edited, added
// or moved entry was or is dated are added up again from that day's entries,
// and every other day is shared with the state before.

struct DayPart {
  std::string project;  // the entries' `project` value, empty for none
  // Week sheet: entries (archived ones included) that are not running and
  // count above 0 minutes.
  bool inSheet = false;
  double sheetMinutes = 0;
  bool sheetBillable = false;
  std::uint32_t sheetSeen = 0;  // vault position of the first of them
  // Report: entries that are not archived (running ones only in the count).
  bool inReport = false;
  double reportMinutes = 0;
  double reportBillable = 0;
  double reportAmount = 0;  // billableAmount of those that are not running
  std::size_t reportCount = 0;
  // Vault position of the first entry that is not archived, running ones included, so it can
  // differ from `sheetSeen`.
  std::uint32_t reportSeen = 0;
};

// A running entry is kept as a record rather than as minutes, so each view can work out its length
// for its own `now`. Archived ones are listed too, and the report skips them by the flag.
struct DayRunning {
  RecordPtr entry;
  std::uint32_t seen;  // vault position
  bool archived;
};

struct DayTotals {
  std::string date;
  std::vector<DayPart> parts;  // in the order their first entry comes in the vault
  std::vector<DayRunning> running;
  double minutes = 0;  // every entry of the day that is not running
};

using DayList = std::vector<std::shared_ptr<const DayTotals>>;  // by date

// The totals of the days asked for so far, by date. Days are added up when
// a view first asks for them, so opening a vault adds up only the days shown.
struct DayTotalsCache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const DayTotals>, std::less<>> days;
};
using DayTotalsMemo = std::shared_ptr<DayTotalsCache>;

// One day's totals from its entries (vault positions, ascending).
std::shared_ptr<const DayTotals> addUpDay(const VaultState& state, std::string_view date,
                                          const std::vector<RecordPtr>& all,
                                          const std::vector<std::uint32_t>& positions) {
  auto day = std::make_shared<DayTotals>();
  day->date = std::string(date);
  // Finds a project's part or appends a new one. The returned reference lasts until the next
  // append, so the loop asks once for each entry and does not keep it.
  auto partOf = [&day](std::string_view project) -> DayPart& {
    for (auto& p : day->parts)
      if (p.project == project) return p;
    day->parts.push_back(DayPart{std::string(project)});
    return day->parts.back();
  };
  for (const std::uint32_t i : positions) {
    const Json& e = *all[i];
    const bool archived = isArchived(e);
    if (isRunning(e)) {
      day->running.push_back({all[i], i, archived});
      if (archived) continue;
      // A running entry creates its part even though it adds no minutes. The report therefore
      // already has a group for it when reportFor adds the minutes for `now`.
      DayPart& part = partOf(viewOf(e, "project"));
      if (!part.inReport) part.reportSeen = i;
      part.inReport = true;
      ++part.reportCount;
      continue;
    }
    const double minutes = entryMinutes(e);
    // Added before the archived check, so archived entries count towards the day's total.
    day->minutes += minutes;
    // Such an entry would change neither half, so no empty part is made for it. One without
    // minutes that is not archived goes on, because the report still counts it.
    if (minutes <= 0 && archived) continue;
    DayPart& part = partOf(viewOf(e, "project"));
    const bool billable = isBillable(e);
    if (minutes > 0) {
      if (!part.inSheet) part.sheetSeen = i;
      part.inSheet = true;
      part.sheetMinutes += minutes;
      if (billable) part.sheetBillable = true;
    }
    if (archived) continue;
    if (!part.inReport) part.reportSeen = i;
    part.inReport = true;
    ++part.reportCount;
    part.reportMinutes += minutes;
    if (billable) {
      part.reportBillable += minutes;
      // The amount depends on other records of the state as well as on the entry, which is why
      // carryDayTotals drops every day when a record of another type changes.
      part.reportAmount += billableAmount(e, state, std::nullopt);
    }
  }
  return day;
}

// The date of a record when it is a time entry.
std::optional<std::string> entryDate(const Json& rec) {
  if (!rec.is_object() || viewOf(rec, "type") != kEntryType) return std::nullopt;
  return std::string(viewOf(rec, "date"));
}

// Entries edited in place or added keep every other entry's vault position,
// so only their days are added up again. An entry deleted moves the
// positions of the entries after it, and a change of another record (a
// project's rate) may change what entries are worth: every day is then
// added up afresh when asked for.
std::shared_ptr<std::any> carryDayTotals(const VaultState& before, const std::any& memo, const VaultState& after,
                                         const std::vector<Change>& changes) {
  std::vector<std::string> dates;
  for (const auto& c : changes) {
    if (c.kind != Change::Kind::Rec) continue;
    // The two states show the net effect of all the changes, while `c.before` and `c.after` show
    // this single step. Both are checked because a record may be changed more than once in one
    // batch.
    const Json* was = before.record(c.id);
    const Json* now = after.record(c.id);
    const auto wasDate = was ? entryDate(*was) : std::nullopt;
    const auto nowDate = now ? entryDate(*now) : std::nullopt;
    const auto stepWas = entryDate(c.before);
    const auto stepNow = entryDate(c.after);
    // Any other record (a project's rate) may change what entries are worth.
    if ((was && !wasDate) || (now && !nowDate) || (!c.before.is_null() && !stepWas) ||
        (!c.after.is_null() && !stepNow))
      return nullptr;
    // A deletion gives up the whole cache, even if a later change in the batch puts the record
    // back, since its vault position may then be another one.
    if (stepWas && c.after.is_null()) return nullptr;
    if (!c.before.is_null() && !c.after.is_null() && stepWas.has_value() != stepNow.has_value()) return nullptr;
    if (was && now && wasDate.has_value() != nowDate.has_value()) return nullptr;
    if (was && !now && wasDate) return nullptr;
    // An entry moved from the 1st to the 3rd puts both dates in the list: the first day loses its
    // minutes and the other gains them.
    for (const auto* d : {&wasDate, &nowDate, &stepWas, &stepNow})
      if (*d) dates.push_back(**d);
  }
  const DayTotalsMemo& old = std::any_cast<const DayTotalsMemo&>(memo);
  auto next = std::make_shared<DayTotalsCache>();
  {
    // A view of the earlier state may be filling the same map at this moment. Only shared pointers
    // are copied, and from here on the two maps grow independently.
    std::lock_guard<std::mutex> lock(old->mutex);
    next->days = old->days;
  }
  // An erased day is not added up here but on the next request for it in daysBetween. Erasing a
  // date that was never cached does nothing.
  for (const auto& date : dates) next->days.erase(date);
  return std::make_shared<std::any>(DayTotalsMemo(std::move(next)));
}

const bool dayTotalsCarried = (VaultState::carryMemo("time.dayTotals", carryDayTotals), true);

// The totals of the days from..to (inclusive) that have entries, by date.
DayList daysBetween(const VaultState& state, std::string_view from, std::string_view to) {
  DayList out;
  if (from > to) return out;
  const auto& index = dateIndex(state);
  const auto& all = recordsOfType(state, std::string(kEntryType));
  const DayTotalsMemo& cache =
      state.memo<DayTotalsMemo>("time.dayTotals", [] { return std::make_shared<DayTotalsCache>(); });
  auto lo = std::lower_bound(index.begin(), index.end(), from,
                             [](const DatedEntry& e, std::string_view d) { return e.date < d; });
  auto hi = std::upper_bound(lo, index.end(), to, [](std::string_view d, const DatedEntry& e) { return d < e.date; });
  // Held for the whole walk, so two threads cannot add up the same day twice. The returned totals
  // are const and shared, and stay usable after the lock is released.
  std::lock_guard<std::mutex> lock(cache->mutex);
  std::vector<std::uint32_t> positions;
  for (auto it = lo; it != hi;) {
    // Finds the end of the run of entries with the same date. Within the run the index is in vault
    // order, which gives addUpDay the ascending positions it needs.
    auto last = it;
    while (last != hi && last->date == it->date) ++last;
    auto found = cache->days.find(it->date);
    if (found == cache->days.end()) {
      positions.clear();
      for (auto e = it; e != last; ++e) positions.push_back(e->index);
      found = cache->days.emplace(std::string(it->date), addUpDay(state, it->date, all, positions)).first;
    }
    out.push_back(found->second);
    it = last;
  }
  return out;
}
}  // namespace

// ---- Projects -------------------------------------------------------------

std::string projectName(const Json& entry, const VaultState& state, NamePlace place) {
  const std::string id = textOf(entry, "project");
  if (id.empty()) return place == NamePlace::Csv ? "" : "No project";
  const Json* rec = projectRecord(state, id);
  switch (place) {
    case NamePlace::List:
      // The list treats an archived project like a deleted one, while the other places still show
      // its title.
      return rec && !isArchived(*rec) ? textOf(*rec, "title") : "Missing project";
    case NamePlace::Timesheet: {
      if (!rec) return "No project";
      std::string title = textOf(*rec, "title");
      return title.empty() ? textOf(*rec, "slug") : title;
    }
    case NamePlace::Report:
      return rec ? textOf(*rec, "title") : "Missing project";
    case NamePlace::Csv:
      return rec ? textOf(*rec, "title") : "";
  }
  // Reached only when `place` matches none of the cases above.
  return "";
}

const std::vector<RecordPtr>& activeProjects(const VaultState& state) {
  return state.memo<std::vector<RecordPtr>>("time.activeProjects", [&state]() {
    std::vector<RecordPtr> out;
    for (const auto& p : recordsOfType(state, "project"))
      if (!isArchived(*p)) out.push_back(p);
    return out;
  });
}

namespace {
// Minutes per project of the entries that are not running, and the running ones.
struct ProjectTotals {
  std::unordered_map<std::string, double> minutes;
  std::vector<RecordPtr> running;
};
const ProjectTotals& projectTotals(const VaultState& state) {
  return state.memo<ProjectTotals>("time.projectTotals", [&state]() {
    ProjectTotals t;
    for (const auto& e : entriesOf(state)) {
      if (isRunning(*e)) {
        t.running.push_back(e);
        continue;
      }
      const std::string project = textOf(*e, "project");
      if (!project.empty()) t.minutes[project] += entryMinutes(*e);
    }
    return t;
  });
}
}  // namespace

// Adds the memoised minutes of stopped entries to the running ones measured at `now`: 90 stored
// minutes and a session that has run for 12 give 102. An unknown project gives 0.
double projectMinutes(const VaultState& state, const std::string& projectId, Now now) {
  const ProjectTotals& t = projectTotals(state);
  auto it = t.minutes.find(projectId);
  double total = it == t.minutes.end() ? 0 : it->second;
  for (const auto& e : t.running)
    if (textOf(*e, "project") == projectId) total += entryMinutes(*e, now);
  return total;
}

// ---- Entry list -----------------------------------------------------------

namespace {
using Haystacks = std::unordered_map<const Json*, std::string>;
const Haystacks& haystacks(const VaultState& state) {
  return state.memo<Haystacks>("time.haystacks", [&state]() {
    Haystacks out;
    for (const auto& e : entriesOf(state)) {
      // Description and tags are joined by spaces and lowercased once, so a query may run across
      // both: "Weekly call" with the tag "Acme" becomes "weekly call acme" and matches "call
      // acme".
      std::string text = textOf(*e, "desc");
      text += ' ';
      bool first = true;
      if (const Json* tags = fieldOf(*e, "tags"); tags && tags->is_array()) {
        for (const auto& t : *tags) {
          if (!first) text += ' ';
          first = false;
          if (t.is_string()) text += t.get<std::string>();
        }
      }
      out.emplace(e.get(), unicode::toLower(text));
    }
    return out;
  });
}
}  // namespace

// Finds the query as a plain substring, ignoring case. An empty query matches everything.
bool matchesQuery(const VaultState& state, const Json& entry, std::string_view query) {
  if (query.empty()) return true;
  const std::string needle = unicode::toLower(query);
  const Haystacks& all = haystacks(state);
  auto it = all.find(&entry);
  if (it != all.end()) return it->second.find(needle) != std::string::npos;
  // An entry not stored in this state: build its text on the spot.
  std::string text = textOf(entry, "desc") + " ";
  if (const Json* tags = fieldOf(entry, "tags"); tags && tags->is_array()) {
    bool first = true;
    for (const auto& t : *tags) {
      if (!first) text += ' ';
      first = false;
      if (t.is_string()) text += t.get<std::string>();
    }
  }
  return unicode::toLower(text).find(needle) != std::string::npos;
}

const std::vector<RecordPtr>& filteredEntries(const VaultState& state, const EntryFilter& filter) {
  // Everything the result depends on has to be in the key. A new filter field left out of it would
  // make different filters share one list.
  const std::string key =
      memoKey("time.filtered", {filter.selectedProject, filter.projectFilter, filter.query});
  // The builder calls haystacks, which uses the memo as well, so the memo has to allow one builder
  // to run inside another.
  return state.memo<std::vector<RecordPtr>>(key, [&state, &filter]() {
    // A selected project takes precedence over the filter's project. When both are empty, entries
    // of every project pass.
    const std::string project =
        !filter.selectedProject.empty() ? filter.selectedProject : filter.projectFilter;
    std::vector<RecordPtr> out;
    const std::string needle = filter.query.empty() ? std::string() : unicode::toLower(filter.query);
    const Haystacks* texts = needle.empty() ? nullptr : &haystacks(state);
    for (const auto& e : entriesOf(state)) {
      if (!project.empty() && viewOf(*e, "project") != project) continue;
      // Cannot throw for a missing key, since haystacks has a text for every entry of this same
      // state.
      if (texts && texts->at(e.get()).find(needle) == std::string::npos) continue;
      out.push_back(e);
    }
    return out;
  });
}

// Applies the tests of filteredEntries to a range of days and returns vault order. The list is
// built on each call, so arbitrary ranges do not pile up in the memo.
std::vector<RecordPtr> filteredEntriesBetween(const VaultState& state, const EntryFilter& filter,
                                              std::string_view from, std::string_view to) {
  const std::string project = !filter.selectedProject.empty() ? filter.selectedProject : filter.projectFilter;
  const std::string needle = filter.query.empty() ? std::string() : unicode::toLower(filter.query);
  const Haystacks* texts = needle.empty() ? nullptr : &haystacks(state);
  const auto& all = entriesOf(state);
  std::vector<RecordPtr> out;
  for (std::uint32_t i : entriesBetween(state, from, to)) {
    const RecordPtr& e = all[i];
    if (!project.empty() && viewOf(*e, "project") != project) continue;
    if (texts && texts->at(e.get()).find(needle) == std::string::npos) continue;
    out.push_back(e);
  }
  return out;
}

// Takes the list by value, so sorting does not disturb the caller's order. Running entries come
// first whatever their date, then later dates, later starts and higher ids.
std::vector<DayGroup> groupByDay(std::vector<RecordPtr> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const RecordPtr& a, const RecordPtr& b) {
    const bool ra = isRunning(*a), rb = isRunning(*b);
    if (ra != rb) return ra;
    const std::string_view da = viewOf(*a, "date"), db = viewOf(*b, "date");
    if (da != db) return da > db;
    const std::string_view sa = viewOf(*a, "start"), sb = viewOf(*b, "start");
    if (sa != sb) return sa > sb;
    return viewOf(*a, "id") > viewOf(*b, "id");
  });
  std::vector<DayGroup> groups;
  for (auto& e : entries) {
    const std::string date = textOf(*e, "date");
    // Compares only with the last group, which is why the entries have to be sorted before this
    // loop.
    if (groups.empty() || groups.back().day != date) groups.push_back(DayGroup{date, {}});
    groups.back().rows.push_back(std::move(e));
  }
  return groups;
}

double todayTotal(const VaultState& state, std::string_view today, Now now) {
  // A range of one day yields at most one element, hence the use of days[0] below. With 95 stopped
  // minutes and a session that has run for 10, the result is 105.
  const DayList days = daysBetween(state, today, today);
  if (days.empty()) return 0;
  double total = days[0]->minutes;
  for (const auto& r : days[0]->running) total += entryMinutes(*r.entry, now);
  return total;
}

// ---- Week sheet -----------------------------------------------------------

namespace {
// A row still being added up. `firstSeen` is the vault position that orders rows with equal
// totals; it is not passed on to the finished sheet.
struct SheetGroup {
  SheetRow row;
  std::size_t firstSeen = 0;
};
// The part of a week that does not depend on `now`, and so can be memoised. weekSheet adds the
// running entries to a copy of the groups.
struct WeekBase {
  std::array<std::string, 7> days;
  std::vector<SheetGroup> groups;  // entries that are not running
  struct Running {
    int day;
    RecordPtr entry;
    std::size_t seen;  // position in vault order
  };
  std::vector<Running> running;
};

// Returns 0 to 6, or -1 for a date outside the week. The quick range test relies on `days` being
// ascending.
int dayIndexOf(const std::array<std::string, 7>& days, std::string_view date) {
  if (date < days[0] || date > days[6]) return -1;
  for (int i = 0; i < 7; ++i)
    if (days[i] == date) return i;
  return -1;
}

// A new row of the sheet: its name and colour from the project record.
SheetGroup sheetGroup(const VaultState& state, const std::string& project, std::size_t seen) {
  SheetGroup g;
  // Keeps the identifier even when its project is gone, so rows of different deleted projects stay
  // separate while minutes are added. weekSheet clears it at the end.
  g.row.project = project;
  g.firstSeen = seen;
  const Json* rec = projectRecord(state, project);
  if (!rec) {
    g.row.name = "No project";
  } else {
    const std::string title = textOf(*rec, "title");
    g.row.name = title.empty() ? textOf(*rec, "slug") : title;
  }
  const std::string color = rec ? textOf(*rec, "color") : std::string();
  g.row.color = color.empty() ? "gray" : color;
  return g;
}

// `day` must be 0 to 6, since it is used directly as an array index. The caller has already left
// out entries without minutes, so a row is opened only for time that counts.
void addToSheet(std::vector<SheetGroup>& groups, const VaultState& state, const Json& entry, int day,
                double minutes, std::size_t seen) {
  const std::string project = textOf(entry, "project");
  auto it = std::find_if(groups.begin(), groups.end(),
                         [&](const SheetGroup& g) { return g.row.project == project; });
  if (it == groups.end()) {
    groups.push_back(sheetGroup(state, project, seen));
    it = groups.end() - 1;
  }
  it->row.days[static_cast<std::size_t>(day)] += minutes;
  it->row.total += minutes;
  if (isBillable(entry)) it->row.billable = true;
}
}  // namespace

WeekSheet weekSheet(const VaultState& state, std::string_view weekStart, Now now) {
  const WeekBase& base = state.memo<WeekBase>(memoKey("time.week", {weekStart}), [&state, weekStart]() {
    WeekBase b;
    for (int i = 0; i < 7; ++i) b.days[static_cast<std::size_t>(i)] = addDays(weekStart, i);
    for (const auto& totals : daysBetween(state, b.days[0], b.days[6])) {
      const DayTotals& d = *totals;
      const int day = dayIndexOf(b.days, d.date);
      if (day < 0) continue;
      for (const auto& r : d.running) b.running.push_back({day, r.entry, r.seen});
      for (const auto& part : d.parts) {
        if (!part.inSheet) continue;
        auto g = std::find_if(b.groups.begin(), b.groups.end(),
                              [&part](const SheetGroup& x) { return x.row.project == part.project; });
        if (g == b.groups.end()) {
          b.groups.push_back(sheetGroup(state, part.project, part.sheetSeen));
          g = b.groups.end() - 1;
        }
        // Days are visited by date, not in vault order, so a later day can hold the earlier entry.
        // If Monday's first entry is at position 9 and Tuesday's at 4, the row ends with 4.
        g->firstSeen = std::min<std::size_t>(g->firstSeen, part.sheetSeen);
        g->row.days[static_cast<std::size_t>(day)] += part.sheetMinutes;
        g->row.total += part.sheetMinutes;
        if (part.sheetBillable) g->row.billable = true;
      }
    }
    return b;
  });

  // A copy, because the memoised base is shared by later calls and adding running minutes to it
  // would count them again each time.
  std::vector<SheetGroup> groups = base.groups;
  for (const auto& r : base.running) {
    const double minutes = entryMinutes(*r.entry, now);
    if (minutes > 0) addToSheet(groups, state, *r.entry, r.day, minutes, r.seen);
  }
  // Rows of no (or a deleted) project last; then larger totals first; then first seen.
  std::sort(groups.begin(), groups.end(), [&state](const SheetGroup& a, const SheetGroup& b) {
    const bool na = !projectRecord(state, a.row.project), nb = !projectRecord(state, b.row.project);
    // When exactly one of the two has a project record, that one goes first: this is true when `b`
    // is the one without.
    if (na != nb) return nb;
    if (a.row.total != b.row.total) return a.row.total > b.row.total;
    return a.firstSeen < b.firstSeen;
  });

  WeekSheet sheet;
  sheet.days = base.days;
  for (auto& g : groups) {
    // Done after the sort and after the lookup of this row. A deleted project's row leaves with an
    // empty identifier, like the row of entries without a project.
    if (!projectRecord(state, g.row.project)) g.row.project.clear();
    for (std::size_t d = 0; d < 7; ++d) sheet.totals[d] += g.row.days[d];
    sheet.rows.push_back(std::move(g.row));
  }
  for (double t : sheet.totals) sheet.total += t;
  return sheet;
}

// Gives each day's bar as a percentage of the biggest day, or of 60 minutes if no day reaches
// that. Totals of 240, 120 and 1 give 100, 50 and 2, while a week whose only time is 30 minutes
// shows one bar of 50.
std::array<double, 7> chartHeights(const WeekSheet& sheet) {
  std::array<double, 7> out{};
  // A week without time returns seven zeros.
  if (sheet.total == 0) return out;
  const double biggest = *std::max_element(sheet.totals.begin(), sheet.totals.end());
  const double divisor = std::max(60.0, biggest);
  // A day with time gets at least a visible sliver; an empty day gets none.
  for (std::size_t d = 0; d < 7; ++d)
    out[d] = sheet.totals[d] == 0 ? 0.0 : std::max(2.0, sheet.totals[d] / divisor * 100);
  return out;
}

// ---- Report and CSV -------------------------------------------------------

namespace {
// A report without the minutes of its running entries. Those entries are still in `rows` and in
// their group's count; reportFor adds their time and money for the given `now`.
struct ReportBase {
  std::vector<RecordPtr> rows;
  double total = 0;     // rows that are not running
  double billable = 0;
  double amount = 0;    // rows that are not running
  std::vector<ReportGroup> groups;  // first-seen order
  // Project identifier to position in `groups`. It must be rewritten whenever `groups` is
  // reordered, because reportFor finds a running entry's group through it.
  std::unordered_map<std::string, std::size_t> groupIndex;
  std::vector<RecordPtr> running;
};

// Longer reports read their entries in one pass: keeping every day's totals
// costs more than it saves for a range read once (a year, or every entry).
constexpr int kMaxDaysAddedUp = 62;

ReportBase buildReport(const VaultState& state, std::string_view from, std::string_view to,
                       std::string_view projectFilter, std::string_view query) {
  ReportBase b;
  if (from > to) return b;
  const std::string needle = query.empty() ? std::string() : unicode::toLower(query);
  const Haystacks* texts = needle.empty() ? nullptr : &haystacks(state);
  const auto& all = entriesOf(state);
  // The day totals hold nothing about descriptions or tags, so a query forces the pass over
  // entries. Both ends count, hence the minus one: from 2024-01-01 the last `to` accepted here is
  // 2024-03-02, which makes 62 days.
  if (!texts && isValidDate(from) && to <= addDays(from, kMaxDaysAddedUp - 1)) {
    // Without a query the groups of a few weeks are the days' totals added
    // up; only the rows themselves are listed entry by entry.
    for (std::uint32_t i : entriesBetween(state, from, to)) {
      const auto& e = all[i];
      if (isArchived(*e)) continue;
      if (!projectFilter.empty() && viewOf(*e, "project") != projectFilter) continue;
      b.rows.push_back(e);
    }
    struct Seen {
      std::uint32_t seen;
      std::size_t group;
    };
    // Runs parallel to `b.groups` while the days are added up: element n belongs to group n. It
    // may therefore be sorted only after the loop.
    std::vector<Seen> order;
    std::vector<std::pair<std::uint32_t, RecordPtr>> running;
    for (const auto& day : daysBetween(state, from, to)) {
      for (const auto& part : day->parts) {
        if (!part.inReport || (!projectFilter.empty() && part.project != projectFilter)) continue;
        // The size before the append is the position the new group will get. If the project is
        // already known, emplace changes nothing and `slot` leads to the existing group.
        auto [slot, fresh] = b.groupIndex.emplace(part.project, b.groups.size());
        if (fresh) {
          ReportGroup g;
          g.id = part.project;
          const Json* rec = projectRecord(state, part.project);
          g.name = part.project.empty() ? "No project" : rec ? textOf(*rec, "title") : "Missing project";
          b.groups.push_back(std::move(g));
          order.push_back({part.reportSeen, slot->second});
        }
        Seen& seen = order[slot->second];
        // The first day on which a project appears need not hold its earliest vault entry, so the
        // minimum over all days is kept.
        seen.seen = std::min(seen.seen, part.reportSeen);
        ReportGroup& g = b.groups[slot->second];
        g.count += part.reportCount;
        g.minutes += part.reportMinutes;
        g.billable += part.reportBillable;
        b.total += part.reportMinutes;
        b.billable += part.reportBillable;
        b.amount += part.reportAmount;
      }
      for (const auto& r : day->running)
        if (!r.archived && (projectFilter.empty() || viewOf(*r.entry, "project") == projectFilter))
          running.emplace_back(r.seen, r.entry);
    }
    // Groups in the order their first row comes in the vault.
    std::sort(order.begin(), order.end(), [](const Seen& x, const Seen& y) { return x.seen < y.seen; });
    std::vector<ReportGroup> groups;
    groups.reserve(order.size());
    for (const auto& o : order) {
      // Records the new position before the group is moved away, while its id can still be read.
      // With A first seen at 7 and B at 3, B becomes 0 and A becomes 1.
      b.groupIndex[b.groups[o.group].id] = groups.size();
      groups.push_back(std::move(b.groups[o.group]));
    }
    b.groups = std::move(groups);
    // Restores vault order across days, so both ways of building the report give the running
    // entries in the same order.
    std::sort(running.begin(), running.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& r : running) b.running.push_back(std::move(r.second));
    return b;
  }
  // This pass visits entries in vault order, so groups and running entries already come out in
  // first-seen order and need no sorting.
  for (std::uint32_t i : entriesBetween(state, from, to)) {
    const auto& e = all[i];
    const Json& entry = *e;
    if (isArchived(entry)) continue;
    const std::string project = textOf(entry, "project");
    if (!projectFilter.empty() && project != projectFilter) continue;
    if (texts && texts->at(e.get()).find(needle) == std::string::npos) continue;
    b.rows.push_back(e);
    auto [slot, fresh] = b.groupIndex.emplace(project, b.groups.size());
    if (fresh) {
      ReportGroup g;
      g.id = project;
      g.name = projectName(entry, state, NamePlace::Report);
      b.groups.push_back(std::move(g));
    }
    ReportGroup& g = b.groups[slot->second];
    ++g.count;
    if (isRunning(entry)) {
      b.running.push_back(e);
      // Counted in its group above, but its minutes and amount are left to reportFor.
      continue;
    }
    const double minutes = entryMinutes(entry);
    b.total += minutes;
    g.minutes += minutes;
    if (isBillable(entry)) {
      b.billable += minutes;
      g.billable += minutes;
      b.amount += billableAmount(entry, state, std::nullopt);
    }
  }
  return b;
}
}  // namespace

// The rows alone, for callers that need no totals. The filters have to match those in buildReport,
// so that this list equals the `rows` of the report for the same arguments.
std::vector<RecordPtr> reportRows(const VaultState& state, std::string_view from, std::string_view to,
                                  std::string_view projectFilter, std::string_view query) {
  std::vector<RecordPtr> rows;
  if (from > to) return rows;
  const std::string needle = query.empty() ? std::string() : unicode::toLower(query);
  const Haystacks* texts = needle.empty() ? nullptr : &haystacks(state);
  const auto& all = entriesOf(state);
  for (std::uint32_t i : entriesBetween(state, from, to)) {
    const auto& e = all[i];
    if (isArchived(*e)) continue;
    if (!projectFilter.empty() && viewOf(*e, "project") != projectFilter) continue;
    if (texts && texts->at(e.get()).find(needle) == std::string::npos) continue;
    rows.push_back(e);
  }
  return rows;
}

// Copies the memoised base and then adds the running entries for `now`, so repeated calls with the
// same filters avoid reading every entry again.
Report reportFor(const VaultState& state, std::string_view from, std::string_view to, Now now,
                 std::string_view projectFilter, std::string_view query) {
  const ReportBase& base = state.memo<ReportBase>(
      memoKey("time.report", {from, to, projectFilter, query}),
      [&]() { return buildReport(state, from, to, projectFilter, query); });
  Report r;
  r.rows = base.rows;
  r.total = base.total;
  r.billable = base.billable;
  r.amount = base.amount;
  r.projects = base.groups;
  for (const auto& e : base.running) {
    const double minutes = entryMinutes(*e, now);
    // The lookup finds a group because both ways of building the report create one for each
    // running entry. The position is valid only until `r.projects` is sorted below.
    ReportGroup& g = r.projects[base.groupIndex.at(textOf(*e, "project"))];
    r.total += minutes;
    g.minutes += minutes;
    if (isBillable(*e)) {
      r.billable += minutes;
      g.billable += minutes;
      r.amount += billableAmount(*e, state, now);
    }
  }
  // A stable sort keeps groups with equal minutes in the order their first entry has in the vault.
  std::stable_sort(r.projects.begin(), r.projects.end(),
                   [](const ReportGroup& a, const ReportGroup& b) { return a.minutes > b.minutes; });
  return r;
}

namespace {
// One quoted field, written straight into the file: a leading character that
// spreadsheets read as a formula gets an apostrophe, quotes are doubled.
void appendCsvField(std::string& out, std::string_view text) {
  out += '"';
  if (!text.empty() && std::string_view("=+@-\t\r").find(text.front()) != std::string_view::npos)
    out += '\'';
  std::size_t from = 0;
  for (std::size_t q = text.find('"'); q != std::string_view::npos; q = text.find('"', q + 1)) {
    // Copies up to and including the quote found; the line after adds its twin.
    out.append(text.data() + from, q + 1 - from);
    out += '"';
    from = q + 1;
  }
  out.append(text.data() + from, text.size() - from);
  out += '"';
}

// Minutes as numberText writes them; whole numbers (nearly every entry) are
// written digit by digit without building a string.
void appendMinutes(std::string& out, double minutes) {
  // The limit keeps the cast within the range of long long. NaN and infinity fail this test and go
  // to numberText.
  if (minutes == std::trunc(minutes) && std::fabs(minutes) < 1e15) {
    long long n = static_cast<long long>(minutes);
    if (n == 0) {
      out += '0';
      return;
    }
    if (n < 0) out += '-';
    // The sign is removed in unsigned arithmetic, which stays defined for every value of `n`.
    unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char digits[24];
    int len = 0;
    while (u > 0) {
      // Digits come out lowest first, so 95 is stored as 5, 9 and written backwards below. Values
      // under 1e15 have at most 15 digits, which fit the buffer.
      digits[len++] = static_cast<char>('0' + u % 10);
      u /= 10;
    }
    while (len > 0) out += digits[--len];
    return;
  }
  out += numberText(minutes);
}

void appendCsvMinutes(std::string& out, double minutes) {
  out += '"';
  if (minutes < 0) out += '\'';  // the minus sign is guarded like any other field's
  appendMinutes(out, minutes);
  out += '"';
}

// The project's title, or nothing when the entry names no project or one that is gone.
std::string_view csvProjectName(const Json& entry, const VaultState& state) {
  const std::string_view id = viewOf(entry, "project");
  if (id.empty()) return {};
  const Json* rec = state.record(id);
  return rec && viewOf(*rec, "type") == "project" ? viewOf(*rec, "title") : std::string_view();
}
}  // namespace

// Writes the header and one line per row in the order given. The line break goes before each row,
// so the text has no trailing break and an empty list gives the header alone.
std::string entriesCsv(const std::vector<RecordPtr>& rows, const VaultState& state, Now now) {
  static constexpr std::string_view kHeader = "Date,Description,Project,Tags,Billable,Minutes,Start,End";
  std::string out;
  // 128 bytes a row is an estimate to limit reallocations; longer rows still fit because the
  // string grows.
  out.reserve(kHeader.size() + rows.size() * 128);
  out += kHeader;
  for (const auto& e : rows) {
    const Json& entry = *e;
    out += "\r\n";
    appendCsvField(out, viewOf(entry, "date"));
    out += ',';
    appendCsvField(out, viewOf(entry, "desc"));
    out += ',';
    appendCsvField(out, csvProjectName(entry, state));
    out += ',';
    // The tags joined by "; " inside one quoted field, guarded by the first
    // character of the joined text.
    out += '"';
    bool first = true;
    // The position just after the opening quote, needed later to look at the first character of
    // the joined text and to insert an apostrophe there.
    const std::size_t fieldStart = out.size();
    if (const Json* list = fieldOf(entry, "tags"); list && list->is_array()) {
      for (const auto& t : *list) {
        if (!first) out += "; ";
        // Set before the type check, so a tag that is not a string is written as an empty one but
        // still gets its separator.
        first = false;
        if (!t.is_string()) continue;
        const std::string& tag = t.get_ref<const std::string&>();
        std::size_t from = 0;
        for (std::size_t q = tag.find('"'); q != std::string::npos; q = tag.find('"', q + 1)) {
          out.append(tag, from, q + 1 - from);
          out += '"';
          from = q + 1;
        }
        out.append(tag, from, std::string::npos);
      }
    }
    // Runs after joining because only the start of the field matters: the tags "=a" and "b" give
    // "'=a; b", while a later tag beginning with = is left as it is.
    if (out.size() > fieldStart && std::string_view("=+@-\t\r").find(out[fieldStart]) != std::string_view::npos)
      out.insert(fieldStart, 1, '\'');
    out += "\",";
    out += isBillable(entry) ? "\"Yes\"," : "\"No\",";
    appendCsvMinutes(out, entryMinutes(entry, now));
    out += ',';
    appendCsvField(out, viewOf(entry, "start"));
    out += ',';
    appendCsvField(out, viewOf(entry, "end"));
  }
  return out;
}

std::string csvFileName(std::string_view from, std::string_view to) {
  return "time-" + std::string(from) + "-" + std::string(to) + ".csv";
}

// ---- Splits ---------------------------------------------------------------

bool splittable(const Json& entry) {
  return !isArchived(entry) && isCompleted(entry) && !has(entry, "invoice") && !has(entry, "legacy") &&
         !has(entry, "dateTo") && !has(entry, "hours");
}

SplitPlan splitPlan(const Json& entry, std::string_view at) {
  if (!splittable(entry))
    throw OpError("invalid",
                  "Choose an active, stopped timed session without an invoice or legacy duration override.");
  const LocalAndOffset parts = splitLocalAndOffset(at);
  joinLocalAndOffset(parts.local, parts.offset);
  const std::string start = textOf(entry, "start"), end = textOf(entry, "end");
  auto s = momentOf(start), e = momentOf(end), a = momentOf(at);
  // Strict comparisons leave both halves longer than zero. A split exactly at the start or end is
  // refused, and so is a time that cannot be read.
  if (!s || !e || !a || !(*s < *a && *a < *e))
    throw OpError("invalid", "The split must be strictly inside the recorded interval.");
  SplitPlan plan;
  // Moments are in milliseconds, hence the division by 60000. A session from 09:00 to 10:30 split
  // at 09:40 gives 40 and 50 minutes, 90 in total. Both halves carry the same text for the split
  // time, so no gap arises between them.
  plan.first = SplitPart{start, std::string(at), static_cast<double>(*a - *s) / 60000.0};
  plan.second = SplitPart{std::string(at), end, static_cast<double>(*e - *a) / 60000.0};
  plan.total = static_cast<double>(*e - *s) / 60000.0;
  return plan;
}

namespace {
// Without a value the copy keeps its project; an empty string overwrites it and so means "no
// project". The caller's entry is not changed.
Json withProject(const Json& entry, const std::optional<std::string>& project) {
  Json copy = entry;
  if (project) copy["project"] = *project;
  return copy;
}
// An absent and an empty project both become null, so the fingerprint does not tell them apart.
Json projectValue(const std::optional<std::string>& project) {
  return project && !project->empty() ? Json(*project) : Json();
}
}  // namespace

// Puts the project and rate of the entry, then those of the second half of a split, into one text.
// It changes when any of the four changes, so comparing two such texts shows whether an estimate
// still rests on the same rates.
std::string rateFingerprint(const VaultState& state, const Json& entry,
                            const std::optional<std::string>& project) {
  const std::optional<std::string> own =
      has(entry, "project") ? std::optional<std::string>(textOf(entry, "project")) : std::nullopt;
  // A given project is used even when it is empty; only an absent one falls back to the entry's
  // own.
  const std::optional<std::string> second = project ? project : own;
  Json list = Json::array();
  list.push_back(projectValue(own));
  list.push_back(effectiveRate(entry, state));
  list.push_back(projectValue(second));
  list.push_back(effectiveRate(withProject(entry, second), state));
  return stringify(list);
}

SplitEstimate splitEstimate(const VaultState& state, const Json& entry, std::string_view at,
                            const std::optional<std::string>& project) {
  // Comes first because it throws for an entry or time that cannot be split, before any amount is
  // worked out.
  const SplitPlan plan = splitPlan(entry, at);
  SplitEstimate est;
  est.beforeMinutes = roundHalfUp(plan.total);
  // Each half is rounded on its own, so the sum can differ from the rounded whole: 61 minutes
  // split into 30.5 and 30.5 give 61 before and 62 after.
  est.afterMinutes = roundHalfUp(plan.first.minutes) + roundHalfUp(plan.second.minutes);
  est.before = billableAmount(entry, state);
  Json first = entry;
  first["end"] = std::string(at);
  // Only the second half can change project, and with it the rate; the first half keeps the
  // entry's own.
  Json second = withProject(entry, project);
  second["start"] = std::string(at);
  est.after = billableAmount(first, state) + billableAmount(second, state);
  return est;
}

// Counts the other completed entries that are not archived and share some time with this one. The
// times are compared as moments, and an entry whose start or end cannot be read gives 0.
std::size_t overlapCount(const std::vector<RecordPtr>& entries, const Json& entry) {
  auto s = momentOf(textOf(entry, "start")), e = momentOf(textOf(entry, "end"));
  if (!s || !e) return 0;
  const std::string id = textOf(entry, "id");
  std::size_t n = 0;
  for (const auto& other : entries) {
    // The entry itself may be in the list, so it is left out by its id.
    if (textOf(*other, "id") == id || isArchived(*other) || !isCompleted(*other)) continue;
    auto os = momentOf(textOf(*other, "start")), oe = momentOf(textOf(*other, "end"));
    // Strict comparisons mean that sessions which only touch do not overlap: 09:00 to 10:00 and
    // 10:00 to 11:00 are not counted, while 09:59 as the second start would be.
    if (os && oe && *os < *e && *oe > *s) ++n;
  }
  return n;
}

// ---- Small shared texts ---------------------------------------------------

std::string entryJsonText(const Json& entry) { return stringify(entry); }

// Scales, rounds to a whole number and scales back: 7.456 becomes 745.6, then 746, then 7.46.
std::string twoDecimals(double minutes) { return numberText(textutil::jsRound(minutes * 100) / 100); }

// Works byte by byte, so a UTF-8 character outside ASCII becomes several escapes: é is written
// %C3%A9 and a space %20. The characters left as they are match those of JavaScript's
// encodeURIComponent.
std::string encodeUriComponent(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: with a signed char, a byte above 127 would give a negative index
  // into `hex`.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace sarn::time
