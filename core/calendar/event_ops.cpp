// The user's own events and the time facet of any item: event.create,
// event.edit, time.set, time.clear; and the family's registration.
#include "calendar/calendar_ops.h"
#include "ops/args.h"
#include "ops/op_text.h"
#include "ops/rules.h"
#include "ops/support.h"
#include "text/dates.h"
#include "todo/toast_text.h"

namespace sarn::calendar {

using ops::argText;
using ops::argValue;
using ops::Outcome;
using ops::util::member;
using ops::util::stringMember;

namespace {

// Stands in a patch for a facet that is to go, as time does in timeClear. A plain null inside a
// links request is a different thing: it clears one link.
Json undefined() { return ops::util::undefinedValue(); }

// The links an event's context gives: project or place, the other one cleared.
Json contextLinks(const VaultState& state, const Json& context) {
  // A null or empty context is a request to clear, so both links are set to null instead of being
  // left out.
  if (context.is_null() || (context.is_string() && context.get<std::string>().empty()))
    return Json{{"project", nullptr}, {"place", nullptr}};
  // A context that is not text, or that resolves to no record, leaves the type empty and so fails
  // the same test as a record of the wrong type.
  RecordPtr target = context.is_string() ? ops::util::resolveRecord(state, context.get<std::string>()) : nullptr;
  const std::string type = target ? ops::util::recType(*target) : std::string();
  if (type != "project" && type != "place")
    throw OpError("invalid",
                  "An event's context is a project or a place, and " +
                      (context.is_string() ? context.get<std::string>() : context.dump()) +
                      " is neither. Link it under People or About instead.",
                  "context");
  const std::string id = stringMember(*target, "id");
  // The other key is nulled explicitly so that moving an event from a project to a place does not
  // leave it linked to both.
  return type == "project" ? Json{{"project", id}, {"place", nullptr}} : Json{{"place", id}, {"project", nullptr}};
}

// The event's links after applying `attendees` and `context` from the fields.
Json eventLinks(const VaultState& state, const Json& current, const Json& fields) {
  // Only the keys the caller sent are put in the request. Attendees sent without a context
  // therefore ask for no change to project or place.
  Json requested = Json::object();
  if (fields.contains("attendees")) {
    const Json& people = fields["attendees"];
    // A single value is wrapped, so "x" becomes ["x"]; a list or null is passed on as it is.
    requested["people"] = people.is_array() || people.is_null() ? people : Json::array({people});
  }
  if (fields.contains("context")) {
    const Json context = contextLinks(state, fields["context"]);
    for (auto it = context.begin(); it != context.end(); ++it) requested[it.key()] = it.value();
  }
  return ops::rules::normaliseLinks(state, current, requested);
}

// A text field of the event: trimmed; empty removes it.
void setText(Json& time, const Json& fields, const char* key) {
  // A missing key leaves the stored text alone, while a key that is present but blank or not text
  // erases it.
  if (!fields.contains(key)) return;
  const Json& v = fields[key];
  const std::string text = v.is_string() ? ops::text::trimmed(v.get<std::string>()) : std::string();
  if (text.empty())
    time.erase(key);
  else
    time[key] = text;
}

// Runs of spaces are collapsed before the test, so a title of spaces alone is refused like a
// missing one.
std::string eventTitle(const Json& fields) {
  const Json& t = member(fields, "title");
  std::string title = ops::util::collapseSpaces(t.is_string() ? t.get<std::string>() : std::string());
  if (title.empty()) throw OpError("invalid", "An event needs a title", "title");
  return title;
}

}  // namespace

namespace exec {

// The identifier, title, times and links are all worked out before ctx.create, so input refused by
// those checks creates no record and logs nothing.
std::optional<Outcome> create(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  if (!ops::util::isIdentifier(id) || ops::util::typeOfId(id) != "item")
    throw OpError("invalid", "Bad event id", "id");
  const Json& given = argValue(args, "fields");
  // Fields that are not an object are read as empty, which then fails on the missing title.
  const Json fields = given.is_object() ? given : Json::object();
  const std::string title = eventTitle(fields);
  const EventTimes times = checkEventTimes(member(fields, "start"), member(fields, "end"),
                                           member(fields, "allDay") == Json(true));
  Json time = Json::object();
  time["start"] = times.start;
  time["end"] = times.end;
  time["allDay"] = times.allDay;
  time["calendar"] = "Personal";
  // calendar.replace accepts only google, ical and seed as its source and removes items by those
  // marks, so an event marked this way is not among the ones it clears out.
  time["source"] = "orra";
  setText(time, fields, "location");
  setText(time, fields, "description");
  const Json links = eventLinks(*ctx.state, Json(), fields);

  Json rec = Json::object();
  rec["id"] = id;
  rec["type"] = "item";
  rec["slug"] = ops::util::keyOf(id);
  rec["title"] = title;
  rec["time"] = time;
  if (!links.is_null()) rec["links"] = links;
  ctx.create(rec);
  const std::string shown = todo::shortTitle(title);
  ctx.log("created", id, "Created " + shown);
  return Outcome::toast("Created " + shown + " \u00b7 " + times.label(ctx.today()));
}

std::optional<Outcome> edit(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.get(id);
  // A missing record, an item without a time and an outside event all get the same answer here,
  // whereas time.set tells the user that an outside event is forbidden.
  if (!rec || !ops::util::isItem(*rec) || !ops::util::hasFacet(*rec, "time") || ops::util::isOutsideEvent(*rec))
    throw OpError("not-found", "Event not found");
  const Json& given = argValue(args, "fields");
  const Json fields = given.is_object() ? given : Json::object();

  Json patch = Json::object();
  const std::string oldTitle = stringMember(*rec, "title");
  std::string title = oldTitle;
  if (fields.contains("title")) {
    title = eventTitle(fields);
    if (title != oldTitle) patch["title"] = title;
  }

  const Json& oldTime = (*rec)["time"];
  // Working on a copy of the stored time carries over the keys that are not edited here, such as
  // calendar and source.
  Json time = oldTime;
  // Sending one of the three rechecks them together, with the others filled in from the stored
  // time, so a new start cannot slip past the old end.
  if (fields.contains("start") || fields.contains("end") || fields.contains("allDay")) {
    const bool wasAllDay = member(oldTime, "allDay") == Json(true);
    const bool allDay = fields.contains("allDay") ? fields["allDay"] == Json(true) : wasAllDay;
    Json start = fields.contains("start") ? fields["start"] : member(oldTime, "start");
    Json end = fields.contains("end") ? fields["end"] : member(oldTime, "end");
    // The stored end has the form of the old kind, so it is replaced on a switch. An end that the
    // caller sent is kept and checked as given.
    if (allDay != wasAllDay && !fields.contains("end")) {
      // Switching: all day on the start's date, or timed 09:00 to 10:00 (an hour
      // from a given start).
      const std::string day = start.is_string() ? start.get<std::string>().substr(0, 10) : std::string();
      if (allDay) {
        start = day;
        // The null end makes checkEventTimes use the next day: 2026-10-19T14:00:00 becomes
        // 2026-10-19 to 2026-10-20.
        end = Json();
      } else if (fields.contains("start")) {
        auto from = ops::text::localDateTime(start);
        // A start of 14:00 gives an end of 15:00. A start that cannot be read leaves the end null,
        // and checkEventTimes then reports the start.
        end = from ? Json(addMinutes(*from, 60)) : Json();
      } else {
        start = day + "T09:00:00";
        end = day + "T10:00:00";
      }
    }
    const EventTimes times = checkEventTimes(start, end, allDay);
    time["start"] = times.start;
    time["end"] = times.end;
    time["allDay"] = times.allDay;
  }
  setText(time, fields, "location");
  setText(time, fields, "description");
  // The whole facet is compared, so sending the values already stored adds nothing to the patch.
  if (!ops::util::deepEqual(time, oldTime)) patch["time"] = time;

  if (fields.contains("attendees") || fields.contains("context")) {
    const Json& current = member(*rec, "links");
    const Json links = eventLinks(*ctx.state, current, fields);
    // Links that come out null remove the facet, but only if the event had some; null against null
    // is equal and is skipped.
    if (!ops::util::deepEqual(links, current)) patch["links"] = links.is_null() ? undefined() : links;
  }
  if (patch.empty()) return std::nullopt;
  ctx.patch(id, patch);
  const std::string shown = todo::shortTitle(title);
  // The patch holds only real differences, so a form that sends every field with just the title
  // altered is still reported as a rename.
  if (patch.size() == 1 && patch.contains("title")) {
    ctx.log("edited", id, "Renamed to " + shown);
    return Outcome::toast("Renamed to " + shown);
  }
  ctx.log("edited", id, "Changed the event");
  return Outcome::toast("Changed " + shown);
}

std::optional<Outcome> timeSet(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  if (!ops::util::isItem(*rec)) throw OpError("invalid", "Only items have a time");
  // Tested before the times are read, so an outside event is refused as such even when the new
  // times are also bad.
  refuseOutside(*rec);
  const EventTimes times =
      checkEventTimes(argValue(args, "start"), argValue(args, "end"), argValue(args, "allDay") == Json(true));
  const bool had = ops::util::hasFacet(*rec, "time");
  const bool todo = ops::util::hasFacet(*rec, "task");
  Json time = had ? (*rec)["time"] : Json::object();
  time["start"] = times.start;
  time["end"] = times.end;
  time["allDay"] = times.allDay;
  if (!had) {
    if (!todo) time["calendar"] = "Personal";
    time["source"] = "orra";
  }
  Json patch = Json::object();
  patch["time"] = time;
  if (todo) {
    // A timed todo keeps its day in the time, and its length as the duration.
    Json task = (*rec)["task"];
    task.erase("day");
    if (auto minutes = timedMinutes(time)) task["duration"] = *minutes;
    patch["task"] = task;
  }
  bool changed = false;
  for (auto it = patch.begin(); it != patch.end(); ++it)
    if (!ops::util::deepEqual(it.value(), member(*rec, it.key()))) changed = true;
  if (!changed) return std::nullopt;
  ctx.patch(id, patch);
  const std::string clock = times.allDay ? std::string() : " " + ops::text::clockOf(times.start);
  ctx.log("planned", id, "Set the time to " + times.date() + clock);
  const std::string shown = todo::shortTitle(stringMember(*rec, "title"));
  return Outcome::toast((had ? "Moved " : "Added a time to ") + shown + " \u00b7 " + times.label(ctx.today()));
}

std::optional<Outcome> timeClear(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  // Clearing a time that is not there does nothing and raises no error, so repeating the operation
  // does no harm.
  if (!ops::util::hasFacet(*rec, "time")) return std::nullopt;
  refuseOutside(*rec);
  // Reminders counted from the time go with it; handled ones stay as a record.
  Json kept = Json::array();
  std::size_t dropped = 0;
  const Json& reminders = member(*rec, "reminders");
  if (reminders.is_array())
    for (const auto& r : reminders) {
      // Only a reminder that has an offset and is not yet handled is dropped; one without an
      // offset does not depend on the time and is kept.
      if (!member(r, "offset").is_null() && member(r, "handled").is_null())
        ++dropped;
      else
        kept.push_back(r);
    }
  const bool todo = ops::util::hasFacet(*rec, "task");
  const bool note = ops::util::hasFacet(*rec, "body");
  // This looks at the reminders left after the drop, so an item whose only other content is an
  // unhandled offset reminder is refused. Links do not count as content here.
  if (!todo && !note && kept.empty())
    throw OpError("invalid", "The time is all this item has. Delete it instead.");

  const std::string day = stringMember((*rec)["time"], "start").substr(0, 10);
  Json patch = Json::object();
  patch["time"] = undefined();
  // Reminders enter the patch only when some were dropped, and the key is removed rather than left
  // as an empty list.
  if (dropped) patch["reminders"] = kept.empty() ? undefined() : kept;
  if (todo) {
    Json task = (*rec)["task"];
    task["day"] = day;
    patch["task"] = task;
  }
  ctx.patch(id, patch);
  ctx.log("unplanned", id, "Removed the time");
  std::string rest;
  if (todo)
    rest = std::string(dropped ? "" : "still a ") + "todo on " + ops::text::dayLabel(day, ctx.today());
  else if (note)
    rest = "still in Notes";
  else
    rest = "still has its reminders";
  return Outcome::toast(std::string("Removed the time") + (dropped ? " and its reminder" : "") + " \u00b7 " + rest);
}

}  // namespace exec

void registerCalendarOps(ops::Registry& r) {
  using ops::Mode;
  const std::vector<std::string> webCli = {"web", "cli"};
  const std::vector<std::string> withAgent = {"web", "cli", "agent-intake"};
  // The sync is registered for "rule" alone and as Online, unlike the user's operations below. Of
  // those, only creating and editing events also list "agent-intake".
  r.add({"calendar.replace", "Calendar sync", Mode::Online, false, false, {"rule"}, false, {}, exec::replace});
  r.add({"event.create", "New event", Mode::Offline, true, false, withAgent, false, {"id"}, exec::create});
  r.add({"event.edit", "Edit event", Mode::Offline, true, false, withAgent, false, {}, exec::edit});
  r.add({"time.set", "Time", Mode::Offline, true, false, webCli, false, {}, exec::timeSet});
  r.add({"time.clear", "Remove time", Mode::Offline, true, false, webCli, false, {}, exec::timeClear});
}

}  // namespace sarn::calendar
