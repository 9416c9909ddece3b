#include "todo/lifecycle.h"

#include "ops/support.h"
#include "records/op_error.h"
#include "text/dates.h"
#include "todo/repeat.h"
#include "todo/toast_text.h"
#include "todo/todo_view.h"

namespace sarn::todo {

using ops::util::member;
using ops::util::stringMember;

namespace {

using ops::util::present;

// Parses and reprints a moment so that all moments share one text form. The reminder code compares
// them as strings, which works only in that form.
std::optional<std::string> normalMoment(const std::string& text) {
  auto ms = parseNaive(text);
  if (!ms) return std::nullopt;
  return toNaiveIso(*ms);
}

// An offset that is not a number counts as 0; an unreadable base gives nothing.
std::optional<std::string> plus(const std::string& at, const Json& offset) {
  auto base = normalMoment(at);
  if (!base) return std::nullopt;
  double minutes = offset.is_number() ? offset.get<double>() : 0;
  return addMinutes(*base, minutes);
}

// Tells completeTodo whether an earlier successor still stands. A missing or archived one does not
// count.
bool isLive(const ops::ExecContext& ctx, const Json& id) {
  if (!id.is_string()) return false;
  RecordPtr r = ctx.get(id.get<std::string>());
  return r && member(*r, "archived").is_null();
}

// The day of the planned todo as "YYYY-MM-DD", or empty.
std::string viewDay(const Json& view) { return stringMember(view, "day"); }

// Expects a normalised moment: "2024-05-03T09:00:00" is cut into its date and "09:00", and a text
// shorter than eleven characters would make substr throw.
std::string momentLabel(const std::string& moment, const std::string& today) {
  return shortDate(moment.substr(0, 10), today) + " " + moment.substr(11, 5);
}

}  // namespace

RecordPtr mustTodo(const ops::ExecContext& ctx, const std::string& id) {
  RecordPtr r = ctx.get(id);
  if (!r || !isTodo(*r)) throw OpError("not-found", "Todo not found");
  return r;
}

std::optional<std::string> reminderMoment(const Json& item, const Json& reminder) {
  if (!reminder.is_object()) return std::nullopt;
  // A snooze wins over the other forms. If its text is unreadable the result is empty; there is no
  // fall back to `at` or `offset`.
  if (member(reminder, "snoozed").is_string()) return normalMoment(stringMember(reminder, "snoozed"));
  if (member(reminder, "at").is_string()) return normalMoment(stringMember(reminder, "at"));
  const Json& offset = member(reminder, "offset");
  if (!offset.is_number()) return std::nullopt;
  const Json& task = member(item, "task");
  if (stringMember(reminder, "from") == "deadline") {
    const std::string deadline = stringMember(task, "deadline");
    if (deadline.empty()) return std::nullopt;
    return plus(deadline + "T09:00:00", offset);
  }
  const Json& time = member(item, "time");
  const std::string start = stringMember(time, "start");
  // A start shorter than 16 characters has no clock, so it is treated as all-day. With start
  // "2024-05-03" and offset -30 the reminder fires at 08:30 that day.
  if (time.is_object() && start.size() >= 10) {
    if (member(time, "allDay") == Json(true) || start.size() < 16)
      return plus(start.substr(0, 10) + "T09:00:00", offset);
    return plus(start, offset);
  }
  const std::string day = stringMember(task, "day");
  if (day.empty()) return std::nullopt;
  return plus(day + "T09:00:00", offset);
}

void completeTodo(ops::ExecContext& ctx, const std::string& id, const std::string& at,
                  const std::string& nextId) {
  RecordPtr rec = mustTodo(ctx, id);
  const Json old = *rec;
  const Json& blockedBy = member(member(old, "task"), "blockedBy");
  // A prerequisite whose record is missing blocks completion just as an unfinished one does. This
  // runs before the first write.
  if (blockedBy.is_array()) {
    for (const auto& pre : blockedBy) {
      RecordPtr p = pre.is_string() ? ctx.get(pre.get<std::string>()) : nullptr;
      if (!p || !isTodo(*p) || !member(*p, "archived").is_null() || !member((*p)["task"], "done").is_string())
        throw OpError("invalid", "Complete or remove the prerequisites before finishing this task");
    }
  }
  const std::string done = at.empty() ? ctx.now() : at;
  const Json view = todoView(old);
  ctx.patch(id, todoPatch(old, Json{{"done", done}}));
  ctx.log("done", id, "Completed " + shortTitle(stringMember(old, "title")));

  const std::string rule = stringMember(view, "repeat");
  if (rule.empty() || nextId.empty()) return;
  if (ops::util::typeOfId(nextId) != "item" || !ops::util::isIdentifier(nextId))
    throw OpError("invalid", "Bad todo id", "nextId");
  if (ctx.get(nextId) || isLive(ctx, member(old["task"], "repeatNext"))) return;
  // The series counts on from the completion's own date, which is `at` when given and not
  // necessarily the current day.
  const std::string today = done.substr(0, 10);
  auto next = nextOccurrence(viewDay(view), rule, today);
  if (!next) return;

  const std::string oldDay = viewDay(view).empty() ? today : viewDay(view);
  const Json& oldTask = old["task"];
  // Keeps a date's distance from the old day. Old day 1 May, deadline 3 May and next day 8 May
  // give a deadline of 10 May.
  auto shifted = [&](const std::string& date) { return addDays(next->day, daysBetween(oldDay, date)); };

  Json task = Json::object();
  task["status"] = "todo";
  task["done"] = nullptr;
  if (present(member(oldTask, "rank"))) task["rank"] = oldTask["rank"];
  if (member(oldTask, "deadline").is_string()) task["deadline"] = shifted(stringMember(oldTask, "deadline"));
  task["repeat"] = next->rule;
  if (present(member(oldTask, "duration"))) task["duration"] = oldTask["duration"];
  for (const char* k : {"tags", "area", "heading", "estimate", "priority"})
    if (present(member(oldTask, k))) task[k] = oldTask[k];
  if (member(oldTask, "checklist").is_array()) {
    Json steps = oldTask["checklist"];
    for (auto& step : steps)
      if (step.is_object()) step["done"] = false;
    task["checklist"] = steps;
  }
  if (member(oldTask, "available").is_string())
    task["available"] = shifted(stringMember(oldTask, "available"));

  Json created = Json::object();
  created["id"] = nextId;
  created["type"] = "item";
  created["slug"] = ops::util::keyOf(nextId);
  created["title"] = old["title"];
  const std::string clock = stringMember(view, "time");
  if (!clock.empty()) {
    const std::string start = next->day + "T" + clock + ":00";
    const Json& minutes = member(view, "duration");
    Json time = Json::object();
    time["start"] = start;
    time["end"] = addMinutes(start, minutes.is_number() ? minutes.get<double>() : 30);
    time["allDay"] = false;
    time["source"] = "orra";
    created["task"] = task;
    created["time"] = time;
  } else {
    task["day"] = next->day;
    created["task"] = task;
  }

  const Json& oldLinks = member(old, "links");
  Json links = Json::object();
  for (const char* k : {"people", "project", "place"})
    if (present(member(oldLinks, k))) links[k] = oldLinks[k];
  if (member(oldLinks, "about").is_string()) {
    RecordPtr about = ctx.get(stringMember(oldLinks, "about"));
    const bool sameTitle = about && stringMember(*about, "title") == stringMember(old, "title");
    links["about"] = sameTitle && ops::util::isPageLike(old) ? Json(id) : oldLinks["about"];
  }
  if (!links.empty()) created["links"] = links;

  const Json& oldReminders = member(old, "reminders");
  Json reminders = Json::array();
  if (oldReminders.is_array())
    for (const auto& r : oldReminders) {
      // Only offset reminders move on, since a fixed `at` belongs to the old date. The key list
      // below also leaves any snooze behind.
      if (!member(r, "offset").is_number()) continue;
      Json carried = Json::object();
      for (const char* k : {"offset", "from", "key", "label", "by", "accept"})
        if (present(member(r, k))) carried[k] = r[k];
      reminders.push_back(carried);
    }
  if (!reminders.empty()) created["reminders"] = reminders;
  ctx.create(created);

  // Read again because `old` predates the completion; writing its task back would undo it.
  Json finished = *ctx.get(id);
  finished["task"]["repeatNext"] = nextId;
  ctx.patch(id, Json{{"task", finished["task"]}}, false);
}

// Leaves `repeatNext` and the successor alone. "done" is not accepted as a status here because
// `done` is being cleared.
void reopenTodo(ops::ExecContext& ctx, const std::string& id, const std::string& status) {
  RecordPtr rec = mustTodo(ctx, id);
  const std::string wanted = status.empty() || status == "done" ? "todo" : status;
  ctx.patch(id, todoPatch(*rec, Json{{"done", nullptr}, {"status", wanted}}));
  ctx.log("reopened", id, "Reopened " + shortTitle(stringMember(*rec, "title")));
}

ReminderMove reminderMoveOnPlan(const Json& item, const Json& plan, const std::string& now,
                                const std::string& today) {
  ReminderMove out;
  const Json& reminders = member(item, "reminders");
  if (!reminders.is_array() || reminders.empty() || !reminders[0].is_object()) return out;
  const Json first = reminders[0];
  const Json oldView = todoView(item);
  // The plan is applied to a copy only, so old and new moments can be compared without a write.
  const Json planned = withPatch(item, todoPatch(item, plan));
  const Json newView = todoView(planned);
  const std::string newDay = viewDay(newView);
  const std::string current = normalMoment(now).value_or(now);

  Json base = first;  // the reminder without its snooze
  base.erase("snoozed");
  auto removed = [&] {
    out.changes = Json{{"reminder", nullptr}, {"fired", nullptr}, {"snoozed", nullptr}};
    out.suffix = " \u00b7 reminder removed";
    out.removed = true;
    return out;
  };
  auto shown = [&](const std::string& moment) {
    std::string text = moment.substr(11, 5);
    if (moment.substr(0, 10) != newDay) text = shortDate(moment.substr(0, 10), today) + " " + text;
    out.suffix = " \u00b7 reminder " + text;
  };
  // Equal: kept; past: removed; else moved, which clears fired and snoozed.
  auto settle = [&](const std::optional<std::string>& oldMoment, const std::optional<std::string>& moment,
                    const Json& reminder) {
    if (!moment) return removed();
    // Equality is tested before the past check, so a reminder the plan does not shift is kept even
    // if its moment has gone by.
    if (oldMoment && *oldMoment == *moment) {
      shown(*moment);
      return out;
    }
    if (*moment <= current) return removed();
    out.changes = Json{{"reminder", reminder}, {"fired", nullptr}, {"snoozed", nullptr}};
    shown(*moment);
    return out;
  };

  if (member(first, "offset").is_number()) {
    if (newDay.empty()) return removed();
    Json reminder = Json{{"offset", first["offset"]}};
    if (present(member(first, "from"))) reminder["from"] = first["from"];
    // Both moments use `base`. With the snooze left in, both would return the snooze time and the
    // reminder would look unmoved.
    return settle(reminderMoment(item, base), reminderMoment(planned, base), reminder);
  }
  const auto at = normalMoment(stringMember(first, "at"));
  if (!at) return out;
  const std::string oldDay = viewDay(oldView);
  // A fixed reminder follows the plan only if it lay on the old planned day and there is a new day
  // to follow to.
  if (oldDay.empty() || at->substr(0, 10) != oldDay || newDay.empty()) {
    out.suffix = " \u00b7 reminder stays " + momentLabel(*at, today);
    return out;
  }
  std::string moved = addMinutes(*at, static_cast<double>(daysBetween(oldDay, newDay)) * 1440);
  const std::string oldClock = stringMember(oldView, "time"), newClock = stringMember(newView, "time");
  if (!oldClock.empty() && !newClock.empty())
    moved = addMinutes(moved, static_cast<double>(clockMinutes(newClock) - clockMinutes(oldClock)));
  return settle(at, moved, Json{{"at", moved}});
}

}  // namespace sarn::todo
