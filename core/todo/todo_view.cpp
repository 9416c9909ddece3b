#include "todo/todo_view.h"

#include "ops/support.h"
#include "records/op_error.h"
#include "text/dates.h"

namespace sarn::todo {

using ops::util::deepEqual;
using ops::util::member;
using ops::util::stringMember;

namespace {

constexpr const char* kOutsideMessage = "This event comes from Google Calendar. Change it there.";

// Sixteen characters is the length of "2025-03-04T09:30", so a bare date does not count as timed
// even without allDay.
bool timed(const Json& time) {
  return time.is_object() && member(time, "allDay") != Json(true) && stringMember(time, "start").size() >= 16;
}

// The parsed values differ in milliseconds, hence the division by 60000. Null when either end
// fails to parse or the end is not after the start.
Json eventMinutes(const Json& time) {
  auto s = parseNaive(stringMember(time, "start"));
  auto e = parseNaive(stringMember(time, "end"));
  if (s && e && *e > *s) return (*e - *s) / 60000;
  return Json();
}

using ops::util::present;
// Only empty strings and empty arrays are ruled out beyond absence; false and 0 still count as
// values.
bool nonEmpty(const Json& v) {
  return present(v) && !(v.is_string() && v.get<std::string>().empty()) && !(v.is_array() && v.empty());
}

bool isTypeId(const Json& v, std::string_view type) {
  return v.is_string() && v.get<std::string>().rfind(std::string(type) + ":", 0) == 0;
}

}  // namespace

bool isTodo(const Json& rec) { return ops::util::isItem(rec) && member(rec, "task").is_object(); }

bool isStatusWord(std::string_view s) { return s == "todo" || s == "doing" || s == "waiting" || s == "done"; }

std::string statusLabel(std::string_view s) {
  if (s == "todo") return "To do";
  if (s == "doing") return "Doing";
  if (s == "waiting") return "Waiting";
  if (s == "done") return "Done";
  return "";
}

Json todoView(const Json& item) {
  Json v = Json::object();
  v["text"] = stringMember(item, "title");
  const Json& task = member(item, "task");
  const Json& time = member(item, "time");
  const Json& done = member(task, "done");
  v["done"] = done.is_string() ? done : Json();
  const std::string stored = stringMember(task, "status");
  v["status"] = done.is_string() ? "done" : (stored == "doing" || stored == "waiting") ? stored : "todo";
  for (const char* k :
       {"rank", "duration", "someday", "evening", "area", "inbox", "available", "deadline", "repeat"})
    if (present(member(task, k))) v[k] = member(task, k);
  // The first ten characters are the date. A time's date wins over task.day, for all-day times
  // too.
  if (time.is_object() && stringMember(time, "start").size() >= 10)
    v["day"] = stringMember(time, "start").substr(0, 10);
  else if (present(member(task, "day")))
    v["day"] = member(task, "day");
  if (timed(time)) {
    // From "2025-03-04T09:30:00" this takes "09:30".
    v["time"] = stringMember(time, "start").substr(11, 5);
    Json length = eventMinutes(time);
    // Replaces the task's own duration copied above; without a measurable length that one stays.
    if (!length.is_null()) v["duration"] = length;
  }
  const Json& links = member(item, "links");
  if (present(member(links, "place")))
    v["context"] = member(links, "place");
  else if (present(member(links, "project")))
    v["context"] = member(links, "project");
  if (present(member(links, "project"))) v["project"] = member(links, "project");
  if (present(member(links, "about"))) v["about"] = member(links, "about");
  v["people"] = member(links, "people").is_array() ? member(links, "people") : Json::array();
  const Json& reminders = member(item, "reminders");
  if (reminders.is_array() && !reminders.empty() && reminders[0].is_object()) {
    const Json& first = reminders[0];
    Json r = Json::object();
    if (present(member(first, "at"))) {
      r["at"] = first["at"];
    } else if (present(member(first, "offset"))) {
      r["offset"] = first["offset"];
      if (present(member(first, "from"))) r["from"] = first["from"];
    }
    if (!r.empty()) v["reminder"] = r;
    for (const char* k : {"fired", "snoozed", "accept"})
      if (present(member(first, k))) v[k] = first[k];
  }
  return v;
}

Json withPatch(const Json& item, const Json& patch) {
  Json out = item;
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    if (ops::util::isUndefined(it.value()))
      out.erase(it.key());
    else
      out[it.key()] = it.value();
  }
  return out;
}

Json todoPatch(const Json& item, const Json& changes) {
  const Json view = todoView(item);
  Json merged = view;
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (present(it.value()))
      merged[it.key()] = it.value();
    else
      merged.erase(it.key());
  }
  // True even when the value equals the current one, so giving the same day again still rewrites
  // the task and takes it out of the inbox.
  auto given = [&](const char* k) { return changes.contains(k) && nonEmpty(changes[k]); };
  // Clearing a field that is already absent is no change.
  auto changed = [&](const char* k) {
    if (!changes.contains(k)) return false;
    const Json& now = member(view, k);
    const Json& next = changes[k];
    if (!present(next)) return present(now);
    return !deepEqual(now, next);
  };
  auto any = [&](std::initializer_list<const char*> keys) {
    for (const char* k : keys)
      if (changed(k)) return true;
    return false;
  };
  const Json undefined = ops::util::undefinedValue();
  Json patch = Json::object();

  // 1. The text is the title.
  if (changed("text")) patch["title"] = merged["text"];

  // 2. Times from an outside calendar are changed there.
  const bool schedule = any({"day", "time", "duration"});
  // Thrown before anything is returned, so text or other edits in the same changes are not applied
  // partially.
  if (schedule && ops::util::isOutsideEvent(item)) throw OpError("forbidden", kOutsideMessage);

  const Json& oldTime = member(item, "time");
  const std::string day = stringMember(merged, "day");
  const std::string clock = stringMember(merged, "time");

  // 4. The time facet (decided first: the task holds a day only without one).
  bool keepsTime = oldTime.is_object();
  if (schedule) {
    if (!day.empty() && !clock.empty()) {
      // Starting from the old time keeps its other fields, such as location or uid.
      Json time = oldTime.is_object() ? oldTime : Json::object();
      const std::string start = day + "T" + clock + ":00";
      Json minutes = member(merged, "duration");
      // The merged duration already holds the old event's length, so moving a 09:00 to 10:30 event
      // to 14:00 carries 90 minutes over and ends it at 15:30. A cleared or non-positive duration
      // falls back to the old length, then to 30.
      if (!minutes.is_number() || minutes.get<double>() <= 0) minutes = eventMinutes(oldTime);
      if (!minutes.is_number()) minutes = 30;
      time["start"] = start;
      time["end"] = addMinutes(start, minutes.get<double>());
      time["allDay"] = false;
      if (!oldTime.is_object()) time["source"] = "orra";
      patch["time"] = time;
      keepsTime = true;
    } else {
      bool userFields = false;
      for (const char* k : {"location", "description", "calendar", "uid"})
        if (nonEmpty(member(oldTime, k))) userFields = true;
      if (userFields && !day.empty()) {
        // What the user wrote about the event stays; only the clock goes.
        Json time = oldTime;
        time["start"] = day;
        // The end is the day after, so the all-day time spans exactly one day.
        time["end"] = addDays(day, 1);
        time["allDay"] = true;
        patch["time"] = time;
        keepsTime = true;
      } else if (oldTime.is_object()) {
        patch["time"] = undefined;
        keepsTime = false;
      }
    }
  }

  // 3. The task.
  if (schedule ||
      any({"status", "done", "rank", "deadline", "repeat", "someday", "evening", "inbox", "available",
           "area"}) ||
      given("day") || given("deadline") || given("context") || given("project")) {
    Json task = member(item, "task").is_object() ? member(item, "task") : Json::object();
    if (given("day") || given("deadline") || given("context") || given("project")) task["inbox"] = false;
    const bool isDone = member(merged, "done").is_string();
    const std::string wanted = stringMember(merged, "status");
    task["status"] = isDone ? "done" : (wanted == "doing" || wanted == "waiting") ? wanted : "todo";
    task["done"] = isDone ? merged["done"] : Json();
    // Written from the merged view, so a timed item's event length is also stored as the task's
    // duration.
    for (const char* k : {"rank", "deadline", "repeat", "duration"}) {
      if (present(member(merged, k)))
        task[k] = merged[k];
      else
        task.erase(k);
    }
    if (!day.empty() && clock.empty() && !keepsTime)
      task["day"] = day;
    else
      task.erase("day");
    for (const char* k : {"someday", "evening", "inbox", "available", "area"}) {
      // Unchanged fields are left as stored, which preserves the inbox value set above.
      if (!changed(k)) continue;
      if (present(member(merged, k)))
        task[k] = merged[k];
      else
        task.erase(k);
    }
    // Runs after the loop, so a planned day overrides a someday sent in the same changes. The
    // evening mark holds a date and lasts only while it equals the planned day.
    if (schedule) {
      if (!day.empty() && task.contains("someday")) task["someday"] = false;
      if (task.contains("evening") && stringMember(task, "evening") != day) task.erase("evening");
    }
    patch["task"] = task;
  }

  // 5. The first reminder.
  if (any({"reminder", "fired", "snoozed", "accept"})) {
    Json reminders = member(item, "reminders").is_array() ? member(item, "reminders") : Json::array();
    const Json first = reminders.empty() ? Json() : reminders[0];
    const Json& wanted = member(merged, "reminder");
    if (!wanted.is_object()) {
      // Only the first reminder goes; a second one, if present, becomes the first.
      if (!reminders.empty()) reminders.erase(reminders.begin());
    } else {
      Json r = Json::object();
      if (present(member(wanted, "at"))) {
        r["at"] = wanted["at"];
      } else {
        r["offset"] = member(wanted, "offset");
        if (present(member(wanted, "from")))
          r["from"] = wanted["from"];
        else if (present(member(first, "offset")) && present(member(first, "from")))
          r["from"] = first["from"];
      }
      // Keeping the key lets the rebuilt reminder retain its identity.
      r["key"] = present(member(first, "key")) ? first["key"] : Json("r1");
      for (const char* k : {"label", "by"})
        if (present(member(first, k))) r[k] = first[k];
      // These come from the merged view, so they survive a new reminder time unless the same
      // changes clear them.
      for (const char* k : {"fired", "snoozed", "accept"})
        if (present(member(merged, k))) r[k] = merged[k];
      if (reminders.empty())
        reminders.push_back(r);
      else
        reminders[0] = r;
    }
    patch["reminders"] = reminders.empty() ? undefined : reminders;
  }

  // 6. The links.
  if (any({"context", "project", "people", "about"})) {
    const Json& old = member(item, "links");
    Json links = Json::object();
    const Json& people = member(merged, "people");
    if (people.is_array() && !people.empty()) links["people"] = people;
    const Json& context = member(merged, "context");
    if (isTypeId(context, "project"))
      links["project"] = context;
    else if (present(member(merged, "project")))
      links["project"] = merged["project"];
    if (isTypeId(context, "place")) links["place"] = context;
    if (present(member(merged, "about"))) {
      links["about"] = merged["about"];
      // aboutAt belongs to the old about value, so it is dropped once about changes.
      if (!changed("about") && present(member(old, "aboutAt"))) links["aboutAt"] = old["aboutAt"];
    }
    patch["links"] = links.empty() ? undefined : links;
  }
  return patch;
}

}  // namespace sarn::todo
