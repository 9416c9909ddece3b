/*
 * Builds the JSON that the time pages show, with texts already formatted, from the vault state and
 * a set of page parameters. PageParams::fromJson comes first: it fills in defaults and drops
 * filters that the chosen view does not use, and the sections rely on that. timePage then picks
 * the sections for the view and sets the others to null. timeReview and splitReview answer
 * separately, but look entries up through the same filter as the lists. The vault state is read
 * and not changed, apart from a memo of the project choices kept on it.
 */
#include "time/page_model.h"

#include "invoices/invoice_rules.h"
#include <algorithm>

#include "records/op_error.h"
#include "text/dateparse.h"
#include "text/dates.h"
#include "text/durations.h"
#include "text/instants.h"
#include "text/money.h"
#include "text/textutil.h"
#include "time/entry_preview.h"
#include "time/instant.h"
#include "time/views.h"

namespace sarn::time {
namespace {

// This is a plain character pointer, so one side of each `+` must be a std::string; two literals
// cannot be joined this way.
const char* const kDot = " \u00b7 ";

std::string orUntitled(const Json& entry, const char* fallback = "Untitled session") {
  std::string desc = textOf(entry, "desc");
  return desc.empty() ? fallback : desc;
}

std::string tagsJoined(const Json& entry, const char* sep) {
  std::string out;
  if (const Json* tags = fieldOf(entry, "tags"); tags && tags->is_array())
    for (const auto& t : *tags) {
      if (!out.empty()) out += sep;
      if (t.is_string()) out += t.get<std::string>();
    }
  return out;
}

std::string colorOf(const VaultState& state, const Json& entry) {
  // The color belongs to the project, not the entry; without a project record it is empty text,
  // not null.
  const Json* rec = state.record(textOf(entry, "project"));
  return rec ? textOf(*rec, "color") : std::string();
}

// Project, tags and billable flag as the composer and the rows show them.
std::string metaLine(const VaultState& state, const Json& entry) {
  std::string line = projectName(entry, state, NamePlace::List);
  const std::string tags = tagsJoined(entry, ", ");
  if (!tags.empty()) line += kDot + tags;
  if (isBillable(entry)) line += " \u00b7 Billable";
  return line;
}

Json projectOption(const Json& p) {
  return Json::object({{"id", textOf(p, "id")}, {"title", textOf(p, "title")}, {"color", textOf(p, "color")}});
}

// A completed timed entry shorter than a minute is shown to the second.
bool underAMinute(const Json& entry) {
  // The limit is on exact milliseconds, before any rounding: 59,999 qualifies and 60,000 does not.
  // Running and duration-only entries have no elapsed value and so do not qualify.
  auto elapsed = elapsedMs(entry);
  return elapsed && *elapsed < 60000;
}

// A completed session shorter than a minute shows its seconds (0:00:40);
// every other entry its minutes (1:30).
Json entryRow(const VaultState& state, const Json& entry, Now now) {
  const bool running = isRunning(entry);
  std::string range = "\u2014";
  // A running entry keeps the dash with nothing after it, as in "09:00–", while an entry without a
  // start shows the lone long dash set above.
  if (has(entry, "start")) range = clockPart(textOf(entry, "start")) + "\u2013" + (running ? "" : clockPart(textOf(entry, "end")));
  const auto elapsed = elapsedMs(entry);
  // Dereferencing `elapsed` is sound here because underAMinute is true only when elapsedMs gave a
  // value. Without this case a 20-second session would round to 0 minutes and look empty.
  const std::string duration = underAMinute(entry) ? elapsedText(static_cast<double>(*elapsed) / 1000.0)
                                                   : clockDuration(entryMinutes(entry, now));
  const int days = daysAcross(entry);
  const std::string desc = textOf(entry, "desc");
  Json row = Json::object();
  row["id"] = textOf(entry, "id");
  row["title"] = orUntitled(entry);
  // Null tells the view that no project is set, which is not the same as a project whose record
  // cannot be found.
  row["project"] = has(entry, "project") ? Json(textOf(entry, "project")) : Json();
  row["projectName"] = projectName(entry, state, NamePlace::List);
  row["color"] = colorOf(state, entry);
  // fieldOf is asked first because operator[] on a const JSON object requires the key to exist.
  // Anything but an array becomes an empty array, so the view can loop over it without a check.
  row["tags"] = fieldOf(entry, "tags") && entry["tags"].is_array() ? entry["tags"] : Json::array();
  row["billable"] = isBillable(entry);
  row["meta"] = metaLine(state, entry);
  row["range"] = range;
  // A session that ends on a later day than it began says so beside its times.
  row["mark"] = nextDayMark(entry);
  row["markLabel"] = days == 1 ? Json("ends the next day")
                     : days > 1 ? Json("ends " + std::to_string(days) + " days later")
                                : Json();
  // The number goes out beside its text, and the two can differ in precision: a 40-second session
  // has minutes 1 here but shows its seconds in `duration`.
  row["minutes"] = entryMinutes(entry, now);
  row["duration"] = duration;
  row["running"] = running;
  // The labels test `desc` themselves instead of using the title, so an unnamed entry reads
  // "Continue session" and not "Continue Untitled session".
  row["continueLabel"] = "Continue " + (desc.empty() ? std::string("session") : desc);
  row["deleteLabel"] = "Delete " + (desc.empty() ? std::string("entry") : desc);
  row["billing"] = invoices::entryBilling(entry, state);
  // An entry on a scheduled or issued invoice cannot be deleted: the reason
  // goes on its delete button.
  row["deleteBlocked"] = billingState(entry, state) == BillingState::Locked ? Json(invoiceLockMessage(entry, state))
                                                                            : Json();
  return row;
}

// Review figures are exact fractions of a minute, unlike the whole minutes of a row: a gap of 90
// seconds arrives here as 1.5.
std::string reviewMinutes(double minutes) { return twoDecimals(minutes) + " min"; }

std::vector<std::string> activeProjectIds(const VaultState& state) {
  std::vector<std::string> ids;
  for (const auto& p : activeProjects(state)) ids.push_back(textOf(*p, "id"));
  return ids;
}

// The lists, the review and the split lookup all build their filter here, so they select entries
// by the same rules.
EntryFilter filterOf(const PageParams& p) { return EntryFilter{p.selectedProject, p.projectFilter, p.query}; }

// UTC may be written as Z in a record; callers get the numeric form in both cases, so the split
// form deals with one shape of offset.
std::string offsetOf(const std::string& instant) {
  const std::string offset = offsetPart(instant);
  return offset == "Z" ? std::string("+00:00") : offset;
}

// The split point as typed: a date and time, or a clock time alone ("14:00",
// "14"), which is read on the session's own day (the day it ends, for a
// session past midnight whose clock time falls after midnight). An empty
// offset is the session's.
std::pair<std::string, std::string> splitPoint(const Json& entry, const std::string& local, std::string offset) {
  const std::string start = textOf(entry, "start"), end = textOf(entry, "end");
  const std::string typed(textutil::trim(local));
  // One or two digits alone are read as an hour, so "14" becomes "14:00" before parsing. Longer
  // runs of digits go to parseClock as they are.
  const bool bareHour = !typed.empty() && typed.size() <= 2 && textutil::allDigits(typed);
  const auto clock = parseClock(bareHour ? typed + ":00" : typed);
  // Text that is not a bare clock is passed on as typed, as a full date and time, and is left for
  // the later steps of splitReview to judge.
  if (!clock) return {typed, offset.empty() ? offsetOf(start) : offset};
  const std::string startOffset = offset.empty() ? offsetOf(start) : offset;
  const std::string onStart = datePart(start) + "T" + *clock;
  // For a session from 22:00 to 02:00 the next day, a typed "23:00" stays on the first day.
  // "01:00" on that day would lie before the start, so it moves to the day of the end.
  if (datePart(end) != datePart(start)) {
    // Both sides are compared as moments, not as text, because the typed offset may differ from
    // the one the session was recorded with. The seconds are added to complete the instant form.
    const auto at = momentOf(onStart + ":00" + startOffset);
    const auto s = momentOf(start);
    // A point moved to the last day takes the end's offset, which can differ from the start's, for
    // example when the clocks change overnight. An offset given by the caller still wins.
    if (at && s && *at <= *s) return {datePart(end) + "T" + *clock, offset.empty() ? offsetOf(end) : offset};
  }
  return {onStart, startOffset};
}

// The middle of a session, to the minute, as the split form's example.
std::string middleClock(const Json& entry) {
  const auto s = momentOf(textOf(entry, "start")), e = momentOf(textOf(entry, "end"));
  if (!s || !e) return std::string();
  // Integer division drops the part minute: 09:00 to 10:15 is 75 minutes, half is 37.5, so 37 are
  // added and the example reads 09:37.
  const std::int64_t half = ((*e - *s) / 2) / 60000;
  // The first 16 characters are the start's date and clock without seconds or offset, so the
  // result is a clock time in the start's own offset. Characters 12 to 16 of the sum are its
  // HH:MM.
  return addMinutes(textOf(entry, "start").substr(0, 16), static_cast<double>(half)).substr(11, 5);
}

}  // namespace

PageParams PageParams::fromJson(const Json& j) {
  PageParams p;
  auto text = [&j](const char* key) { return j.is_object() ? textOf(j, key) : std::string(); };
  // An absent or empty view leaves the struct's own default in place.
  if (!text("view").empty()) p.view = text("view");
  p.selectedProject = text("selectedProject");
  p.projectFilter = text("projectFilter");
  p.query = text("query");
  p.today = text("today");
  // `today` is the one required field. It is checked before the lines below because the default
  // week, start and end are all derived from it.
  if (!isValidDate(p.today)) throw OpError("invalid", "Bad date", "today");
  // A given week may be any day in it; weekStart moves it to the first, which weekSection needs
  // because it compares weeks as text.
  p.week = text("week").empty() ? weekStart(p.today) : weekStart(text("week"));
  p.from = text("from").empty() ? weekStart(p.today) : text("from");
  p.to = text("to").empty() ? p.today : text("to");
  const bool narrowed = !p.selectedProject.empty();
  // The list of entries is absent from the reports view and from the projects view until a project
  // is chosen. timePage repeats this condition for its `entries` section, so the two must change
  // together.
  const bool listShown = p.view != "reports" && !(p.view == "projects" && !narrowed);
  if (!listShown) p.query.clear();
  // The project filter survives in reports and in a list not narrowed to one project. A timer page
  // with a selected project therefore keeps its query but loses the filter, while reports keep the
  // filter and lose the query.
  if (!(listShown && !narrowed) && p.view != "reports") p.projectFilter.clear();
  return p;
}

Json runningView(const VaultState& state, Now now) {
  RecordPtr running = runningEntry(state);
  if (!running) return Json();
  const Json& e = *running;
  const std::string start = textOf(e, "start");
  double seconds = 0;
  // Whole seconds are taken by integer division, so 59,999 ms shows as 59. A start later than
  // `now` counts as 0, and so does a missing `now`.
  if (auto s = momentOf(start); s && now) seconds = std::max<double>(0, static_cast<double>((*now - *s) / 1000));
  Json out = Json::object();
  out["id"] = textOf(e, "id");
  out["heading"] = orUntitled(e);
  out["elapsedSeconds"] = seconds;
  out["elapsed"] = elapsedText(seconds);
  out["line"] = metaLine(state, e) + " \u00b7 Running since " + datePart(start) + " at " + clockPart(start);
  out["entry"] = e;
  return out;
}

// `week` must be the first day of a week, as PageParams::fromJson leaves it. A later day would not
// match weekStart(today), and the current week would lose its title and label.
Json weekSection(const VaultState& state, const std::string& week, const std::string& today, Now now) {
  const WeekSheet sheet = weekSheet(state, week, now);
  const auto heights = chartHeights(sheet);
  Json days = Json::array();
  for (std::size_t d = 0; d < 7; ++d) {
    const std::string& date = sheet.days[d];
    // A day without time has two texts: `text` shows a dash, while `sheetText` writes the zero as
    // a duration. `height` comes from chartHeights, which sees the whole sheet, so the days must
    // keep the same index in all three arrays.
    days.push_back(Json::object({{"date", date},
                                 {"weekday", weekday(date)},
                                 {"dayOfMonth", date.substr(8, 2)},
                                 {"minutes", sheet.totals[d]},
                                 {"text", sheet.totals[d] == 0 ? std::string("\u2013") : clockDuration(sheet.totals[d])},
                                 {"sheetText", clockDuration(sheet.totals[d])},
                                 {"height", heights[d]},
                                 {"today", date == today}}));
  }
  Json rows = Json::array();
  for (const auto& r : sheet.rows) {
    Json cells = Json::array();
    // The cells are the texts for `days` in the same order, and both are sent so the view can show
    // one and calculate with the other.
    for (double m : r.days) cells.push_back(m == 0 ? std::string("\u2013") : clockDuration(m));
    rows.push_back(Json::object({{"project", r.project.empty() ? Json() : Json(r.project)},
                                 {"name", r.name},
                                 {"color", r.color},
                                 {"days", r.days},
                                 {"cells", cells},
                                 {"total", r.total},
                                 {"totalText", clockDuration(r.total)},
                                 {"billable", r.billable}}));
  }
  const bool current = week == weekStart(today);
  Json out = Json::object();
  out["week"] = week;
  out["isCurrentWeek"] = current;
  out["title"] = current ? Json("This week") : Json();
  // What the total counts: this week, last week, next week; any other week
  // is named by its Monday, which the view writes in the person's language.
  const std::string thisWeek = weekStart(today);
  out["totalLabel"] = current                         ? Json("this week")
                      : week == addDays(thisWeek, -7) ? Json("last week")
                      : week == addDays(thisWeek, 7)  ? Json("next week")
                                                      : Json();
  out["previous"] = addDays(week, -7);
  out["next"] = addDays(week, 7);
  out["days"] = days;
  out["rows"] = rows;
  out["total"] = sheet.total;
  out["totalText"] = clockDuration(sheet.total);
  return out;
}

Json reportSection(const VaultState& state, const PageParams& p, Now now) {
  Json out = Json::object();
  // The dates are compared as text. A reversed range is not refused: the report is still built and
  // the message travels beside it, so the page keeps its shape.
  const bool badRange = p.from > p.to;
  out["from"] = p.from;
  out["to"] = p.to;
  out["rangeError"] = badRange ? Json("Choose an end date on or after the start.") : Json();
  const Report r = reportFor(state, p.from, p.to, now, p.projectFilter, p.query);
  out["count"] = r.rows.size();
  out["total"] = r.total;
  out["billable"] = r.billable;
  out["totalText"] = clockDuration(r.total);
  out["billableText"] = clockDuration(r.billable);
  // What the billable time is worth: each entry priced by its own or its
  // project's rate (archived projects included), rounded per entry.
  out["amount"] = r.amount;
  out["amountText"] = moneyText(r.amount);
  Json groups = Json::array();
  // The width is the project's share of the total in percent: 90 of 360 minutes gives 25. A total
  // of 0 is caught first, as the division would give no usable number.
  for (const auto& g : r.projects)
    groups.push_back(Json::object({{"id", g.id},
                                   {"name", g.name},
                                   {"minutes", g.minutes},
                                   {"billable", g.billable},
                                   {"count", g.count},
                                   {"text", clockDuration(g.minutes)},
                                   {"width", r.total == 0 ? 0.0 : g.minutes / r.total * 100}}));
  out["projects"] = groups;
  out["empty"] = groups.empty() ? Json::object({{"title", "Your perspective starts here."},
                                                {"text", "Track a session or log past time to see a breakdown by project."}})
                                : Json();
  // This follows the rows and not the total, so entries that add up to 0 minutes can still be
  // exported.
  out["exportEnabled"] = !r.rows.empty();
  out["fileName"] = csvFileName(p.from, p.to);
  return out;
}

Json reportCsv(const VaultState& state, const PageParams& p, Now now) {
  // The arguments are the same as in reportSection, so the exported rows are the ones the report
  // counted, provided both get the same parameters and `now`.
  const Report r = reportFor(state, p.from, p.to, now, p.projectFilter, p.query);
  Json file = Json::object({{"name", csvFileName(p.from, p.to)}, {"type", "text/csv;charset=utf-8"}});
  file["text"] = entriesCsv(r.rows, state, now);  // moved in, not copied
  return file;
}

Json projectsSection(const VaultState& state, Now now) {
  const auto& projects = activeProjects(state);
  Json rows = Json::array();
  for (const auto& p : projects) {
    const std::string id = textOf(*p, "id");
    // The time is summed per project over its whole history, since no dates are passed; the
    // report's range has no effect on this page.
    const double minutes = projectMinutes(state, id, now);
    // The id is encoded because it sits inside a query string, where reserved characters could
    // break the link.
    rows.push_back(Json::object({{"id", id},
                                 {"title", textOf(*p, "title")},
                                 {"color", textOf(*p, "color")},
                                 {"href", "#/time?view=projects&project=" + encodeUriComponent(id)},
                                 {"minutes", minutes},
                                 {"total", clockDuration(minutes)}}));
  }
  Json out = Json::object();
  out["heading"] = "Projects";
  out["count"] = projects.size();
  out["countText"] = std::to_string(projects.size()) + " total";
  out["rows"] = rows;
  out["empty"] = projects.empty()
                     ? Json::object({{"title", "A place for each kind of work."},
                                     {"text", "Create your first project to organise entries and compare where your time goes."}})
                     : Json();
  return out;
}

Json entriesSection(const VaultState& state, const PageParams& p, Now now) {
  std::vector<RecordPtr> listed;
  if (!p.selectedProject.empty()) {
    // A chosen project lists its entries of all dates, and no running entry is taken out here,
    // unlike in the week list below.
    listed = filteredEntries(state, filterOf(p));
  } else {
    // The week is its first day plus six, both included. Running entries are left out because
    // runningView shows them. The loop variable is a non-const reference so that the record
    // pointers can be moved instead of copied.
    for (auto& e : filteredEntriesBetween(state, filterOf(p), p.week, addDays(p.week, 6)))
      if (!isRunning(*e)) listed.push_back(std::move(e));
  }
  Json out = Json::object();
  if (!p.selectedProject.empty()) {
    const Json* rec = state.record(p.selectedProject);
    // A selected id may come from an old link and name nothing, another type of record or an
    // archived project. The section then uses a neutral heading and still lists whatever entries
    // match.
    const bool usable = rec && textOf(*rec, "type") == "project" && !isArchived(*rec);
    // This total takes no query, so it stays the project's full time while the groups below shrink
    // with the search.
    const double total = projectMinutes(state, p.selectedProject, now);
    out["heading"] = usable ? textOf(*rec, "title") : std::string("Project entries");
    out["total"] = total;
    out["totalText"] = clockDuration(total) + " total";
  } else {
    out["heading"] = "Time entries";
  }
  Json groups = Json::array();
  for (const auto& g : groupByDay(listed)) {
    double minutes = 0;
    Json rows = Json::array();
    for (const auto& e : g.rows) {
      // The day's total adds up the rounded minutes of its rows, so it agrees with their
      // `minutes`: two sessions of 90 seconds count 2 each and make 4, not 3.
      minutes += entryMinutes(*e, now);
      rows.push_back(entryRow(state, *e, now));
    }
    // A day of another year than today's is written with its year.
    const bool withYear = g.day.substr(0, 4) != p.today.substr(0, 4);
    groups.push_back(Json::object({{"day", g.day},
                                   {"withYear", withYear},
                                   {"minutes", minutes},
                                   {"total", clockDuration(minutes)},
                                   {"rows", rows}}));
  }
  out["groups"] = groups;
  if (groups.empty()) {
    // An empty list has two causes, and the texts differ: a vault with no entries at all gets the
    // welcome, one whose entries are merely filtered out gets the hint about filters.
    const bool any = !recordsOfType(state, std::string(kEntryType)).empty();
    out["empty"] = Json::object(
        {{"title", any ? "A little room in your week." : "Start with a moment."},
         {"text", any ? "No completed entries match this week and these filters."
                      : "Start your first timer, or add time you\u2019ve already spent. Your days will take shape here."}});
  } else {
    out["empty"] = Json();
  }
  return out;
}

namespace {

// The composer's project choices, written once per state and kept across
// changes that touch no project record.
using ProjectOptions = std::shared_ptr<const Json>;

bool isProjectRecord(const Json* rec) { return rec && rec->is_object() && viewOf(*rec, "type") == "project"; }

std::shared_ptr<std::any> carryProjectOptions(const VaultState& before, const std::any& memo, const VaultState& after,
                                              const std::vector<Change>& changes) {
  // Each change is tested on both sides and in both states, so creating, deleting or retyping a
  // project also drops the memo. Returning nullptr has the choices built again; an edit to a time
  // entry leaves them alone.
  for (const auto& c : changes) {
    if (c.kind != Change::Kind::Rec) continue;
    if (isProjectRecord(&c.before) || isProjectRecord(&c.after) || isProjectRecord(before.record(c.id)) ||
        isProjectRecord(after.record(c.id)))
      return nullptr;
  }
  // Copying the std::any copies the shared pointer inside, so the old and new states share one
  // array. That is sound because the array is const once stored.
  return std::make_shared<std::any>(memo);
}

// Registers the carry function during static initialisation. Its key must stay the same as the one
// projectOptions uses, or the choices would not be carried.
const bool projectOptionsCarried = (VaultState::carryMemo("time.projectOptions", carryProjectOptions), true);

const Json& projectOptions(const VaultState& state) {
  // The reference points into the memo held by the state, so it must not be kept beyond it;
  // timePage copies the array into its answer.
  return *state.memo<ProjectOptions>("time.projectOptions", [&state] {
    auto options = std::make_shared<Json>(Json::array());
    for (const auto& proj : activeProjects(state)) options->push_back(projectOption(*proj));
    return ProjectOptions(std::move(options));
  });
}

}  // namespace

Json timePage(const VaultState& state, const PageParams& p, Now now) {
  Json out = Json::object();
  out["activeProjects"] = projectOptions(state);
  out["running"] = runningView(state, now);
  const double today = todayTotal(state, p.today, now);
  out["todayTotal"] = today;
  out["todayText"] = clockDuration(today);
  const bool narrowed = !p.selectedProject.empty();
  out["composer"] = p.view != "timesheet" && p.view != "projects";
  // Sections outside the view are null and their work is skipped. The week appears on the timer
  // and the timesheet, and choosing a project hides it because the list then covers all dates.
  out["week"] = !narrowed && (p.view == "timer" || p.view == "timesheet") ? weekSection(state, p.week, p.today, now) : Json();
  out["report"] = p.view == "reports" ? reportSection(state, p, now) : Json();
  out["projects"] = p.view == "projects" && !narrowed ? projectsSection(state, now) : Json();
  out["entries"] = p.view != "reports" && !(p.view == "projects" && !narrowed) ? entriesSection(state, p, now) : Json();
  return out;
}

Json timeReview(const VaultState& state, const PageParams& p) {
  std::string from, to;
  // The range follows what the page shows: the report's own dates, all dates for a selected
  // project, or the seven days of the week. The two extreme dates work because reviewRange
  // compares dates as text.
  if (p.view == "reports") from = p.from, to = p.to;
  else if (!p.selectedProject.empty()) from = "0001-01-01", to = "9999-12-31";
  else from = p.week, to = addDays(p.week, 6);
  const auto& entries = filteredEntries(state, filterOf(p));
  // Only active projects are passed as known, so an entry whose project is not among them is
  // listed as missing one.
  const Review r = reviewRange(entries, from, to, activeProjectIds(state));

  Json unassigned = Json::array();
  for (const auto& e : r.unassigned) {
    std::string text = orUntitled(*e) + kDot + textOf(*e, "date");
    // The suffix separates the two ways to land in this list: a project is named but not among the
    // active ones, or none is set at all.
    if (has(*e, "project")) text += " \u00b7 Project unavailable";
    unassigned.push_back(Json::object({{"id", textOf(*e, "id")}, {"text", text}}));
  }
  Json overlaps = Json::array();
  for (const auto& o : r.overlaps)
    overlaps.push_back(Json::object(
        {{"earlier", textOf(*o.earlier, "id")},
         {"later", textOf(*o.later, "id")},
         {"minutes", o.minutes},
         {"text", orUntitled(*o.earlier, "Untitled") + " / " + orUntitled(*o.later, "Untitled") + kDot +
                      reviewMinutes(o.minutes) + " overlapping "},
         {"action", "Review later entry"}}));
  Json gaps = Json::array();
  // Both clocks are written with their offsets, since the two sessions may have been recorded in
  // different ones; the clock times alone might then not add up to the minutes shown.
  for (const auto& g : r.gaps)
    gaps.push_back(Json::object(
        {{"earlier", textOf(*g.earlier, "id")},
         {"later", textOf(*g.later, "id")},
         {"minutes", g.minutes},
         {"text", textOf(*g.earlier, "date") + kDot + clockAndOffset(textOf(*g.earlier, "end")) + " \u2192 " +
                      clockAndOffset(textOf(*g.later, "start")) + kDot + reviewMinutes(g.minutes) + " "},
         {"action", "Review earlier entry"}}));

  Json review = Json::object();
  review["from"] = from;
  review["to"] = to;
  review["title"] = "Review gaps, overlaps & missing projects";
  review["intro"] = from + " \u2013 " + to +
                    ". Gaps are only the spaces between completed timed entries attributed to the same start date. "
                    "They do not prove that work was missed.";
  review["excluded"] = std::to_string(r.manual) + " duration-only entries and " + std::to_string(r.running) +
                       " running entries are excluded from gap/overlap calculations. No activity is monitored or "
                       "inferred.";
  // The counts are sent as numbers as well as inside the sentence above, so the view need not read
  // them back from text.
  review["manual"] = r.manual;
  review["runningCount"] = r.running;
  review["missingHeading"] = "Missing projects \u00b7 " + std::to_string(r.unassigned.size());
  review["missing"] = unassigned;
  review["overlapsHeading"] = "Overlaps \u00b7 " + std::to_string(r.overlaps.size());
  review["overlaps"] = overlaps;
  review["gapsHeading"] = "Gaps \u00b7 " + std::to_string(r.gaps.size());
  review["gaps"] = gaps;
  review["footer"] =
      "Nothing changes until you edit and save an entry. Recorded offsets and original durations remain unchanged "
      "by this review.";

  Json candidates = Json::array();
  // Candidates come from the filtered entries without the from and to limits, so a session outside
  // the reviewed range can still be offered for splitting.
  for (const auto& e : entries) {
    if (!splittable(*e)) continue;
    candidates.push_back(Json::object(
        {{"id", textOf(*e, "id")},
         {"label", textOf(*e, "date") + kDot + orUntitled(*e, "Untitled") + kDot + clockPart(textOf(*e, "start")) +
                       "\u2013" + clockPart(textOf(*e, "end"))},
         // What the form's fields suggest for this session: a clock time
         // inside it, and its own offset.
         {"placeholder", middleClock(*e)},
         {"offset", offsetOf(textOf(*e, "start"))}}));
  }
  return Json::object({{"review", review}, {"split", Json::object({{"candidates", candidates}})}});
}

Json splitReview(const VaultState& state, const PageParams& p, const std::string& id, const std::string& local,
                 const std::string& offset, const std::string& project) {
  try {
    // The id is looked up among the filtered entries, not in the whole vault. A session hidden by
    // the current filters is refused, and the overlap count below sees only the filtered ones.
    const auto& entries = filteredEntries(state, filterOf(p));
    RecordPtr entry;
    for (const auto& e : entries)
      if (textOf(*e, "id") == id) entry = e;
    // This is caught at the end of the function like any other OpError, so the caller receives the
    // sentence as `error`.
    if (!entry) throw OpError("invalid", "Choose a completed timed session");
    const auto [splitLocal, splitOffset] = splitPoint(*entry, local, offset);
    const std::string at = joinLocalAndOffset(splitLocal, splitOffset);
    // An empty text means no project was given for the second part. It goes on as an empty
    // optional and comes back as null, so it is not mistaken for a project with an empty id.
    const std::optional<std::string> second = project.empty() ? std::nullopt : std::optional<std::string>(project);
    const SplitPlan plan = splitPlan(*entry, at);
    const std::string rates = rateFingerprint(state, *entry, second);
    const SplitEstimate est = splitEstimate(state, *entry, at, second);
    const std::size_t overlapping = overlapCount(entries, *entry);
    Json out = Json::object();
    out["id"] = id;
    out["at"] = at;
    // The entry's text and the rate fingerprint describe exactly what the figures were calculated
    // from, as all of them are read from the same state.
    out["expected"] = entryJsonText(*entry);
    out["rates"] = rates;
    out["project"] = second ? Json(*second) : Json();
    // The inner braces become objects because each holds pairs that begin with a text key; the
    // JSON library would turn a list without such keys into an array.
    out["plan"] = Json::object(
        {{"first", {{"start", plan.first.start}, {"end", plan.first.end}, {"minutes", plan.first.minutes}}},
         {"second", {{"start", plan.second.start}, {"end", plan.second.end}, {"minutes", plan.second.minutes}}},
         {"total", plan.total}});
    out["estimate"] = Json::object({{"beforeMinutes", est.beforeMinutes},
                                    {"afterMinutes", est.afterMinutes},
                                    {"before", est.before},
                                    {"after", est.after}});
    out["overlaps"] = overlapping;
    out["first"] = "First: " + plan.first.start + " \u2192 " + plan.first.end + kDot + twoDecimals(plan.first.minutes) + " minutes";
    out["second"] = "Second: " + plan.second.start + " \u2192 " + plan.second.end + kDot +
                    twoDecimals(plan.second.minutes) + " minutes";
    // Exact and rounded minutes can disagree. A session of 61 minutes split in half gives 30.50
    // and 30.50, still 61.00 in total, but rounding each half up reports 31 and 31, so 61 before
    // becomes 62 after.
    out["total"] = "Total: " + twoDecimals(plan.total) + " minutes. " + std::to_string(overlapping) +
                   " other sessions overlap the original interval; splitting does not remove these overlaps. "
                   "Reported minutes (rounded per session): " +
                   numberText(est.beforeMinutes) + " before \u2192 " + numberText(est.afterMinutes) +
                   " after. Billable estimate: " + moneyText(est.before) + " before \u2192 " + moneyText(est.after) +
                   " after. Rounding and project rates can change the estimate; exact elapsed instants stay intact.";
    return out;
  } catch (const OpError& e) {
    // OpError carries a sentence meant for the person, so it becomes the answer. Other exceptions
    // pass through to the caller.
    return Json::object({{"error", e.message}});
  }
}

}  // namespace sarn::time
