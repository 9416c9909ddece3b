/*
 * Turns a time.add or time.correct request into a description of the entry it would produce, for
 * showing before anything is saved. entryPreview picks the builder by op, and the builder returns
 * a checked entry or throws OpError, which becomes an object holding just "error". Otherwise the
 * entry's dates, range, tags and duration become separate members and one joined line, along with
 * questions to confirm. The caller supplies today, and years, questions and the saved-to hint are
 * judged against it.
 */
#include "time/entry_preview.h"

#include <cmath>

#include "ops/engine.h"
#include "records/op_error.h"
#include "text/dates.h"
#include "text/durations.h"
#include "time/entry_checks.h"
#include "time/entry_rules.h"
#include "time/instant.h"
#include "time/time_ops.h"
#include "time/views.h"

namespace sarn::time {
namespace {

const std::string kPreviewDot = " \u00b7 ";

// "Mon 4 Jan", with the year when it is not today's.
std::string dayText(const std::string& date, const std::string& today) {
  std::string text = dayMonthLabel(date);
  // The years are compared as text: 2027-01-04 seen from 2026-12-30 gives "Mon 4 Jan 2027".
  if (date.substr(0, 4) != today.substr(0, 4)) text += " " + date.substr(0, 4);
  return text;
}

std::string tagsText(const Json& entry) {
  std::string out;
  if (const Json* tags = fieldOf(entry, "tags"); tags && tags->is_array())
    for (const auto& t : *tags) {
      // Skipping before the separator is added keeps stray commas out: ["a", 3, "b"] gives "a, b".
      if (!t.is_string()) continue;
      if (!out.empty()) out += ", ";
      out += t.get<std::string>();
    }
  return out;
}

// The entry a time.correct of these fields would leave, checked.
Json correctedEntry(const VaultState& state, const Json& args) {
  const std::string id = withPrefix(textOf(args, "id"), kEntryType);
  const Json* stored = state.record(id);
  if (!stored || !isTimeEntry(*stored)) throw OpError("not-found", "timeentry not found");
  // Work on a copy, so the stored record keeps its values.
  Json merged = *stored;
  if (const Json* fields = fieldOf(args, "fields"); fields && fields->is_object())
    for (auto it = fields->begin(); it != fields->end(); ++it) {
      // A null field removes the member, any other value replaces it, and members not named keep
      // what was stored.
      if (it.value().is_null()) merged.erase(it.key());
      else merged[it.key()] = it.value();
    }
  if (has(merged, "start")) checkInstant(merged["start"], "start");
  if (has(merged, "end")) checkInstant(merged["end"], "end");
  return checkTimeEntry(state, merged);
}

// The entry a time.add of these arguments would create, checked.
Json addedEntryOf(const StatePtr& state, const Json& args, const std::string& today) {
  ops::Request call;
  call.op = "time.add";
  call.args = args;
  // Noon of the given day serves as both request time and clock, so the preview follows `today`
  // and not the system time.
  call.at = today + "T12:00:00";
  ops::Env env;
  env.now = call.at;
  env.actor = Json::object({{"who", "preview"}});
  // The caller's pointer has a deleter that does nothing, so the context must not outlive the
  // state behind it.
  ops::ExecContext ctx(state, call, env);
  return addedEntry(ctx, args);
}

}  // namespace

// Counts calendar dates crossed, not 24-hour spans: 23:30 to 00:15 the next day is 1. An entry
// lacking start or end gives 0.
int daysAcross(const Json& entry) {
  if (!has(entry, "start") || !has(entry, "end")) return 0;
  const std::string start = textOf(entry, "start"), end = textOf(entry, "end");
  if (start.size() < 10 || end.size() < 10) return 0;
  return static_cast<int>(daysBetween(datePart(start), datePart(end)));
}

std::string nextDayMark(const Json& entry) {
  const int days = daysAcross(entry);
  return days > 0 ? "+" + std::to_string(days) : std::string();
}

std::string savedToWeekText(const std::string& monday, const std::string& today) {
  // "Mon 28 Dec" without its weekday.
  const std::string label = dayMonthLabel(monday);
  // Without a space, find gives npos, and adding 1 wraps to 0, so the whole label is kept.
  std::string text = "Saved to the week of " + label.substr(label.find(' ') + 1);
  // Distance decides here, not the calendar year: 2026-12-28 seen from 2027-01-04 is 7 days away
  // and gets no year.
  if (std::llabs(daysBetween(today, monday)) > 183) text += " " + monday.substr(0, 4);
  return text;
}

Json entryQuestions(const Json& entry, const std::string& today) {
  Json questions = Json::array();
  const double minutes = entryMinutes(entry);
  if (minutes > kLongEntryMinutes) questions.push_back("This entry is " + clockDuration(minutes) + " long. Save it?");
  const std::string date = textOf(entry, "date");
  // Both dates are validated first because addMonths throws on anything else. Text order equals
  // date order for YYYY-MM-DD. From 2026-03-10, 2027-03-10 passes silently and 2027-03-11 asks.
  if (isValidDate(date) && isValidDate(today) && date > addMonths(today, 12))
    questions.push_back("This entry is dated " + longDate(date) + ", more than a year from today. Save it?");
  return questions;
}

Json entryPreview(const VaultState& state, const Json& request, const std::string& today,
                  const std::string& shownWeek) {
  Json entry;
  try {
    const std::string op = textOf(request, "op");
    const Json* argsPtr = fieldOf(request, "args");
    const Json args = argsPtr && argsPtr->is_object() ? *argsPtr : Json::object();
    if (op == "time.correct") {
      entry = correctedEntry(state, args);
    } else if (op == "time.add") {
      // The context needs a state it can share; this one is only read.
      entry = addedEntryOf(StatePtr(&state, [](const VaultState*) {}), args, today);
    } else {
      throw OpError("invalid", "Unknown op " + op);
    }
  } catch (const OpError& e) {
    // Only OpError is turned into a result; other exceptions reach the caller.
    return Json::object({{"error", e.message}});
  }

  const std::string date = textOf(entry, "date");
  const double minutes = entryMinutes(entry);
  const int days = daysAcross(entry);
  std::string range;
  if (has(entry, "start") && has(entry, "end"))
    range = clockPart(textOf(entry, "start")) + "\u2013" + clockPart(textOf(entry, "end"));
  std::string nextDay;
  if (days == 1) nextDay = "ends the next day";
  else if (days > 1) nextDay = "ends " + std::to_string(days) + " days later";
  std::string dateText = dayText(date, today);
  if (has(entry, "dateTo")) dateText += " \u2013 " + dayText(textOf(entry, "dateTo"), today);
  const std::string project = projectName(entry, state, NamePlace::List);
  const std::string tags = tagsText(entry);
  const std::string duration = clockDuration(minutes);

  std::string line = dateText;
  if (!range.empty()) line += kPreviewDot + range + (nextDay.empty() ? "" : " (" + nextDay + ")");
  line += kPreviewDot + duration + kPreviewDot + project;
  if (!tags.empty()) line += kPreviewDot + "tags " + tags;
  if (isBillable(entry)) line += kPreviewDot + std::string("Billable");

  // weekStart throws on a non-date, so an invalid date leaves the week empty, which also makes
  // savedTo null.
  const std::string week = isValidDate(date) ? weekStart(date) : std::string();
  Json out = Json::object();
  out["entry"] = entry;
  out["desc"] = textOf(entry, "desc");
  out["dateText"] = dateText;
  out["range"] = range;
  out["days"] = days;
  out["nextDay"] = nextDay;
  out["minutes"] = minutes;
  out["duration"] = duration;
  out["project"] = project;
  out["tags"] = tags;
  out["billable"] = isBillable(entry);
  out["line"] = line;
  out["questions"] = entryQuestions(entry, today);
  out["week"] = week;
  // The weeks are compared as text, so shownWeek has to be the Monday; another day of the same
  // week would count as different.
  out["savedTo"] = !shownWeek.empty() && !week.empty() && week != shownWeek ? Json(savedToWeekText(week, today)) : Json();
  return out;
}

}  // namespace sarn::time
