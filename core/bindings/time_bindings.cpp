// Time tracking in the function table. Functions that read the vault take a
// vault document in the state's place; `now` is epoch milliseconds, an
// instant text, or null.
#include "bindings/now_arg.h"
#include "bindings/time_bindings.h"

#include "bindings/state_arg.h"
#include "bindings/table.h"
#include "time/entry_checks.h"
#include "time/entry_preview.h"
#include "time/entry_rules.h"
#include "time/instant.h"
#include "time/page_model.h"
#include "time/time_ops.h"
#include "time/time_text.h"
#include "time/views.h"
#include "vault/state.h"

namespace sarn::bindings {
namespace {

using namespace sarn::time;

// Left out, null and "" all end up as the empty string, so a handler using this cannot tell them
// apart.
std::string optText(const Json& args, size_t index) { return argOptString(args, index).value_or(""); }

// Goes the other way from optText: an empty string becomes no value, so the callee sees either a
// real project id or nothing.
std::optional<std::string> optProject(const Json& args, size_t index) {
  auto p = argOptString(args, index);
  return p && !p->empty() ? p : std::nullopt;
}

// Copies each object into a record of its own, so the list does not depend on the arguments
// staying alive. One element that is not an object refuses the whole list.
std::vector<RecordPtr> recordsArg(const Json& args, size_t index) {
  std::vector<RecordPtr> out;
  for (const auto& r : argArray(args, index)) {
    if (!r.is_object()) throw ArgumentError("argument " + std::to_string(index + 1) + " must hold records");
    out.push_back(std::make_shared<const Json>(r));
  }
  return out;
}

// Follows every pointer without a check, so the list must not hold a null record. The records are
// copied whole into the array.
Json recordsJson(const std::vector<RecordPtr>& list) {
  Json out = Json::array();
  for (const auto& r : list) out.push_back(*r);
  return out;
}

// Serves both the gaps and the overlaps of a review; each pair carries its two full records, so
// the reader needs no second lookup by id.
Json pairsJson(const std::vector<ReviewPair>& list) {
  Json out = Json::array();
  for (const auto& p : list)
    out.push_back(Json::object({{"earlier", *p.earlier}, {"later", *p.later}, {"minutes", p.minutes}}));
  return out;
}

// Days and totals are passed on as computed; nothing is summed here. The one value changed is an
// empty project, which becomes null so that time without a project is not mistaken for an id.
Json sheetJson(const WeekSheet& s) {
  Json rows = Json::array();
  for (const auto& r : s.rows)
    rows.push_back(Json::object({{"project", r.project.empty() ? Json() : Json(r.project)},
                                 {"name", r.name},
                                 {"color", r.color},
                                 {"days", r.days},
                                 {"total", r.total},
                                 {"billable", r.billable}}));
  return Json::object({{"days", s.days}, {"rows", rows}, {"totals", s.totals}, {"total", s.total}});
}

// Sends the rows as full records beside the per-project groups, with the totals taken from the
// report rather than added up again.
Json reportJson(const Report& r) {
  Json groups = Json::array();
  for (const auto& g : r.projects)
    groups.push_back(Json::object(
        {{"id", g.id}, {"name", g.name}, {"minutes", g.minutes}, {"billable", g.billable}, {"count", g.count}}));
  return Json::object(
      {{"rows", recordsJson(r.rows)}, {"total", r.total}, {"billable", r.billable}, {"projects", groups}});
}

// The match is exact, so "CSV" or an empty string is refused instead of falling back to a default
// place.
NamePlace placeArg(const Json& args, size_t index) {
  const std::string place = argString(args, index);
  if (place == "list") return NamePlace::List;
  if (place == "timesheet") return NamePlace::Timesheet;
  if (place == "report") return NamePlace::Report;
  if (place == "csv") return NamePlace::Csv;
  throw ArgumentError("argument " + std::to_string(index + 1) + " must be list, timesheet, report or csv");
}

}  // namespace

// Handlers that read the vault take its document as argument 1 and the entry or project after it;
// those that work from a record alone, such as entryMinutes, take the record first. The counts
// given to add are checked before a handler runs, so each handler tests only for its optional
// positions.
void bindTime(Table& t) {
  // ---- entry rules ----
  t.add("checkInstant", 1, 2, [](const Json& a) {
    // "at" stands in only when the argument is left out; an explicit null goes through optText and
    // becomes the empty string.
    return Json(checkInstant(arg(a, 0), a.size() > 1 ? optText(a, 1) : "at"));
  });
  t.add("withPrefix", 2, 2, [](const Json& a) { return Json(withPrefix(argString(a, 0), argString(a, 1))); });
  t.add("entryMinutes", 1, 2, [](const Json& a) { return Json(entryMinutes(argObject(a, 0), nowArg(a, 1))); });
  t.add("entryHours", 1, 2, [](const Json& a) { return Json(entryHours(argObject(a, 0), nowArg(a, 1))); });
  // The state is used within this one expression, which keeps the temporary pointer alive until
  // the result has been made into JSON.
  t.add("effectiveRate", 2, 2, [](const Json& a) { return Json(effectiveRate(argObject(a, 1), *stateArg(a, 0))); });
  t.add("billableAmount", 2, 3, [](const Json& a) {
    return Json(billableAmount(argObject(a, 1), *stateArg(a, 0), nowArg(a, 2)));
  });
  t.add("billingState", 2, 2, [](const Json& a) {
    return Json(std::string(billingStateName(billingState(argObject(a, 1), *stateArg(a, 0)))));
  });
  t.add("runningEntry", 1, 1, [](const Json& a) {
    RecordPtr r = runningEntry(*stateArg(a, 0));
    // No running entry is an ordinary answer, given as null rather than as an error.
    return r ? *r : Json();
  });
  t.add("resumeEntry", 3, 3, [](const Json& a) {
    const Now now = nowArg(a, 1);
    // Elsewhere a missing time is passed on as it is, but here it is dereferenced below, so null
    // is refused before the state is built.
    if (!now) throw ArgumentError("argument 2 must be epoch milliseconds or an instant");
    RecordPtr r = resumeEntry(*stateArg(a, 0), *now, argString(a, 2));
    return r ? *r : Json();
  });
  t.add("timeLabel", 2, 2, [](const Json& a) { return Json(timeLabel(argObject(a, 1), *stateArg(a, 0))); });
  t.add("checkTimeEntry", 2, 2, [](const Json& a) { return checkTimeEntry(*stateArg(a, 0), argObject(a, 1)); });
  t.add("reviewRange", 4, 4, [](const Json& a) {
    std::vector<std::string> ids;
    // Ids that are not strings are skipped, unlike recordsArg, which refuses the list over one bad
    // element.
    for (const auto& id : argArray(a, 3))
      if (id.is_string()) ids.push_back(id.get<std::string>());
    const Review r = reviewRange(recordsArg(a, 0), argString(a, 1), argString(a, 2), ids);
    return Json::object({{"unassigned", recordsJson(r.unassigned)},
                         {"gaps", pairsJson(r.gaps)},
                         {"overlaps", pairsJson(r.overlaps)},
                         {"manual", r.manual},
                         {"running", r.running}});
  });

  // ---- logged time ----
  t.add("parseTimeText", 3, 3, [](const Json& a) {
    // The document is argument 1 for the caller but goes last into the parser; a text that gives
    // no result is answered with null.
    auto r = parseTimeText(argString(a, 1), argString(a, 2), *stateArg(a, 0));
    return r ? r->toJson() : Json();
  });
  t.add("parseTimerText", 2, 2,
        [](const Json& a) { return parseTimerText(argString(a, 1), *stateArg(a, 0)).toJson(); });
  t.add("fitDescription", 1, 1, [](const Json& a) { return fitDescription(argString(a, 0)).toJson(); });
  t.add("loggedText", 2, 2, [](const Json& a) { return Json(loggedText(argObject(a, 1), *stateArg(a, 0))); });
  t.add("legacyEntryId", 3, 3, [](const Json& a) {
    const Json& taken = argArray(a, 2);
    // The check captures the list by reference, so it is valid only while this call's arguments
    // live. It scans the whole list for each id asked about, and elements that are not strings
    // never match.
    return Json(legacyEntryId(argString(a, 0), argString(a, 1), [&taken](const std::string& id) {
      for (const auto& t : taken)
        if (t.is_string() && t.get<std::string>() == id) return true;
      return false;
    }));
  });

  // ---- splits ----
  t.add("splitPlan", 2, 2, [](const Json& a) {
    const SplitPlan p = splitPlan(argObject(a, 0), argString(a, 1));
    // Inner braces made up of pairs that start with a string become JSON objects, so "first" and
    // "second" each hold start, end and minutes.
    return Json::object(
        {{"first", {{"start", p.first.start}, {"end", p.first.end}, {"minutes", p.first.minutes}}},
         {"second", {{"start", p.second.start}, {"end", p.second.end}, {"minutes", p.second.minutes}}},
         {"total", p.total}});
  });
  t.add("rateFingerprint", 2, 3, [](const Json& a) {
    // The project may be left out, null or empty; all three reach the callee as no value.
    return Json(rateFingerprint(*stateArg(a, 0), argObject(a, 1), optProject(a, 2)));
  });
  t.add("splitEstimate", 3, 4, [](const Json& a) {
    const SplitEstimate e = splitEstimate(*stateArg(a, 0), argObject(a, 1), argString(a, 2), optProject(a, 3));
    return Json::object({{"beforeMinutes", e.beforeMinutes},
                         {"afterMinutes", e.afterMinutes},
                         {"before", e.before},
                         {"after", e.after}});
  });

  // ---- views ----
  t.add("projectName", 3, 3, [](const Json& a) {
    return Json(projectName(argObject(a, 1), *stateArg(a, 0), placeArg(a, 2)));
  });
  t.add("activeProjects", 1, 1, [](const Json& a) { return recordsJson(activeProjects(*stateArg(a, 0))); });
  t.add("filteredEntries", 2, 2, [](const Json& a) {
    const Json& f = argObject(a, 1);
    // The filter is filled by position, so the order of these three texts must follow the order of
    // the struct's fields.
    EntryFilter filter{textOf(f, "selectedProject"), textOf(f, "projectFilter"), textOf(f, "query")};
    StatePtr state = stateArg(a, 0);
    return recordsJson(filteredEntries(*state, filter));
  });
  t.add("groupByDay", 1, 1, [](const Json& a) {
    Json out = Json::array();
    // Works only on the records passed in and needs no vault document; the groups keep the order
    // in which they are returned.
    for (const auto& g : groupByDay(recordsArg(a, 0)))
      out.push_back(Json::object({{"day", g.day}, {"rows", recordsJson(g.rows)}}));
    return out;
  });
  t.add("todayTotal", 2, 3, [](const Json& a) {
    return Json(todayTotal(*stateArg(a, 0), argString(a, 1), nowArg(a, 2)));
  });
  t.add("weekSheet", 2, 3, [](const Json& a) {
    return sheetJson(weekSheet(*stateArg(a, 0), argString(a, 1), nowArg(a, 2)));
  });
  t.add("reportFor", 3, 6, [](const Json& a) {
    // Only the document and the two dates are required; the two trailing texts become empty
    // strings when left out.
    return reportJson(reportFor(*stateArg(a, 0), argString(a, 1), argString(a, 2), nowArg(a, 3), optText(a, 4),
                                optText(a, 5)));
  });
  t.add("entriesCsv", 2, 3, [](const Json& a) {
    StatePtr state = stateArg(a, 0);
    // The rows come from the caller, already chosen, while the state is passed along for what the
    // records alone do not hold.
    return Json(entriesCsv(recordsArg(a, 1), *state, nowArg(a, 2)));
  });
  // exportCsv(document, from, to, now, projectFilter?, query?) → {name, type, text}
  t.add("exportCsv", 3, 6, [](const Json& a) {
    // Held by name because two separate statements below read the same state, which is then built
    // only once.
    StatePtr state = stateArg(a, 0);
    const std::string from = argString(a, 1), to = argString(a, 2);
    // The same two dates choose the rows and name the file, so the name matches the range it
    // holds.
    const auto rows = reportRows(*state, from, to, optText(a, 4), optText(a, 5));
    Json file = Json::object({{"name", csvFileName(from, to)}, {"type", "text/csv;charset=utf-8"}});
    file["text"] = entriesCsv(rows, *state, nowArg(a, 3));  // moved in, not copied
    return file;
  });
  t.add("weekSection", 3, 4, [](const Json& a) {
    return weekSection(*stateArg(a, 0), argString(a, 1), argString(a, 2), nowArg(a, 3));
  });
  t.add("timePage", 2, 3, [](const Json& a) {
    return timePage(*stateArg(a, 0), PageParams::fromJson(argObject(a, 1)), nowArg(a, 2));
  });
  t.add("timeReview", 2, 2, [](const Json& a) {
    // Takes no current time, unlike timePage, hence the fixed count of two arguments.
    return timeReview(*stateArg(a, 0), PageParams::fromJson(argObject(a, 1)));
  });
  // splitReview(document, params, id, local, offset, project?)
  t.add("splitReview", 5, 6, [](const Json& a) {
    return splitReview(*stateArg(a, 0), PageParams::fromJson(argObject(a, 1)), argString(a, 2), argString(a, 3),
                       argString(a, 4), optText(a, 5));
  });
}

// Binds page functions that get their state from stateOf instead of a document, so positions move
// down by one: timePage(document, params, now) becomes TimePage(params, now) behind the prefix.
// Each prefix may be bound once in a table, since a repeated name throws. stateOf has to return a
// state or throw, because its result is dereferenced at once.
void bindTimeViewsOn(Table& t, const std::string& prefix, std::function<StatePtr()> stateOf) {
  // Each handler keeps its own copy of stateOf and runs it on every call, so it works on the state
  // of that moment, not the one at binding time.
  t.add(prefix + "TimePage", 1, 2, [stateOf](const Json& a) {
    return timePage(*stateOf(), PageParams::fromJson(argObject(a, 0)), nowArg(a, 1));
  });
  t.add(prefix + "TimeReview", 1, 1, [stateOf](const Json& a) {
    return timeReview(*stateOf(), PageParams::fromJson(argObject(a, 0)));
  });
  t.add(prefix + "SplitReview", 4, 5, [stateOf](const Json& a) {
    return splitReview(*stateOf(), PageParams::fromJson(argObject(a, 0)), argString(a, 1), argString(a, 2),
                       argString(a, 3), optText(a, 4));
  });
  // TimerText(text): the #words of a timer's text read against the open projects.
  t.add(prefix + "TimerText", 1, 1,
        [stateOf](const Json& a) { return parseTimerText(argString(a, 0), *stateOf()).toJson(); });
  // EntryPreview(request, params): what the editor's save of {op, args} would
  // store, the questions to ask first and the week it lands in, against the
  // week the page shows.
  t.add(prefix + "EntryPreview", 2, 2, [stateOf](const Json& a) {
    const PageParams p = PageParams::fromJson(argObject(a, 1));
    // A week counts as shown only in the timer and timesheet views with no project selected. With
    // view "report", or with a project open, an empty string is passed even if the params carry a
    // week.
    const bool weekShown = p.selectedProject.empty() && (p.view == "timer" || p.view == "timesheet");
    return entryPreview(*stateOf(), argObject(a, 0), p.today, weekShown ? p.week : std::string());
  });
  // BillableFor(project): whether time under the project is billable when the
  // person has not said.
  t.add(prefix + "BillableFor", 1, 1,
        [stateOf](const Json& a) { return Json(projectHasRate(*stateOf(), optText(a, 0))); });
  // ExportCsv(params, now): the file of exactly the report the page shows.
  t.add(prefix + "ExportCsv", 1, 2, [stateOf](const Json& a) {
    // The rows are chosen from the page's own params, so the caller passes no dates or filters
    // separately, as it must for exportCsv.
    return reportCsv(*stateOf(), PageParams::fromJson(argObject(a, 0)), nowArg(a, 1));
  });
}

}  // namespace sarn::bindings
