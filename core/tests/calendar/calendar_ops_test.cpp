// Events and the time facet: event.create, event.edit, time.set, time.clear
// and the calendar sync rule.
#include <gtest/gtest.h>

#include "../ops/op_checks.h"

namespace sarn::ops {
namespace {

using testing::expectRefusals;
using testing::item;
using testing::runThenUndo;
using testing::Vault;

// The fixture's clock reads 2026-10-20T10:00:00, a Tuesday.
Json googleTime(const std::string& start, const std::string& end) {
  // Nothing is completed here, so callers give times with seconds, in the form the ops store. The
  // records made from it are put straight into the vault, because event.create marks its events
  // with the source orra.
  return {{"start", start}, {"end", end}, {"allDay", false}, {"source", "google"}};
}

TEST(EventCreate, CreatesTimedAndAllDayEvents) {
  Vault v;
  // The project is made first, so that the event's context points to a record that exists.
  v.run("page.create", {{"id", "project:boat"}, {"type", "project"}, {"title", "Boat"}, {"boundFolderId", "folder:bb"}});
  // The op is undone again before this returns, so the checks below read the record from the
  // result's changes and not from the vault.
  ExecResult r = runThenUndo(v, "event.create",
                             {{"id", "event:standup"},
                              {"fields",
                               {{"title", " Standup "},
                                {"start", "2026-10-21T09:30"},
                                {"end", "2026-10-21T10:00"},
                                {"location", " Room 2 "},
                                {"context", "project:boat"},
                                {"attendees", Json::array({"person:me"})}}}});
  // The spaces around the title are gone already in the toast, as they are from the location
  // further down.
  EXPECT_EQ(r.result["toast"], Json::parse(R"({"text":"Created Standup · Wed 21. 10. 09:30","undo":true})"));
  EXPECT_EQ(r.result["activity"][0]["verb"], "created");
  EXPECT_EQ(r.result["activity"][0]["text"], "Created Standup");
  const Json& rec = r.result["changes"][0]["after"];
  // The op fills in what the caller left out: seconds on both times, the calendar and the source.
  EXPECT_EQ(rec["time"], Json::parse(R"({"start":"2026-10-21T09:30:00","end":"2026-10-21T10:00:00","allDay":false,
      "calendar":"Personal","source":"orra","location":"Room 2"})"));
  // The context has no field of its own: it becomes a link named after the kind of page, here
  // project, beside the attendees under people.
  EXPECT_EQ(rec["links"], Json::parse(R"({"people":["person:me"],"project":"project:boat"})"));
  EXPECT_EQ(rec["slug"], "standup");

  // Sixty characters are more than a message shows: it is cut to 47 and an ellipsis, while the
  // record keeps its own title.
  const std::string longTitle(60, 'x');
  r = v.run("event.create", {{"id", "event:trip"}, {"fields", {{"title", longTitle}, {"start", "2026-10-24"}, {"allDay", true}}}});
  EXPECT_EQ(v.rec("event:trip")["time"]["start"], "2026-10-24");
  // The end of an all-day event is the first day after it. Without an end given, the event lasts
  // one day, so the 24th ends on the 25th.
  EXPECT_EQ(v.rec("event:trip")["time"]["end"], "2026-10-25");
  EXPECT_EQ(r.result["toast"]["text"], "Created " + std::string(47, 'x') + "… · Sat 24. 10.");
  EXPECT_EQ(r.result["activity"][0]["text"], "Created " + std::string(47, 'x') + "…");
}

TEST(EventCreate, Refusals) {
  Vault v;
  // The id is good in these rows, so what is refused is the fields. The first row below spells out
  // its arguments because there the id is what's wrong.
  auto fields = [](Json f) { return Json{{"id", "event:e"}, {"fields", f}}; };
  // A row gives the op, its arguments, and the code, message and field of the refusal. The 30th of
  // February has the right shape but is no day, and 24:00 is not taken as a time. An end equal to
  // the start is refused for all-day events as well, because their end day is not part of the
  // event.
  expectRefusals(
      v, {
             {"event.create", {{"id", "project:e"}, {"fields", {{"title", "A"}}}}, "invalid", "Bad event id", "id"},
             {"event.create", fields({{"title", "  "}, {"start", "2026-10-21T09:00"}, {"end", "2026-10-21T10:00"}}),
              "invalid", "An event needs a title", "title"},
             {"event.create", fields({{"title", "A"}, {"start", "2026-02-30T09:00"}, {"end", "2026-03-01T10:00"}}),
              "invalid", "Pick a day", "start"},
             {"event.create", fields({{"title", "A"}, {"start", "2026-10-21"}}), "invalid",
              "Pick a start and an end time", "start"},
             {"event.create", fields({{"title", "A"}, {"start", "2026-10-21T09:00"}}), "invalid",
              "Pick a start and an end time", "end"},
             {"event.create", fields({{"title", "A"}, {"start", "2026-10-21T09:00"}, {"end", "2026-10-21T24:00"}}),
              "invalid", "Pick a start and an end time", "end"},
             {"event.create", fields({{"title", "A"}, {"start", "2026-10-21T09:00"}, {"end", "2026-10-21T09:00"}}),
              "invalid", "The event must end after it starts", "end"},
             {"event.create", fields({{"title", "A"}, {"start", "2026-10-21"}, {"end", "2026-10-21"}, {"allDay", true}}),
              "invalid", "The event must end after it starts", "end"},
             {"event.create",
              fields({{"title", "A"}, {"start", "2026-10-21T09:00"}, {"end", "2026-10-21T10:00"}, {"context", "person:me"}}),
              "invalid",
              "An event's context is a project or a place, and person:me is neither. Link it under People or About instead.",
              "context"},
         });
}

TEST(EventEdit, RenamesSwitchesAndRefuses) {
  Vault v;
  v.run("event.create", {{"id", "event:e"},
                         {"fields", {{"title", "Standup"}, {"start", "2026-10-21T14:00"}, {"end", "2026-10-21T15:00"},
                                     {"location", "Room 2"}}}});
  // A change of the title alone is reported as a rename. The rename is undone at once, which is
  // why the rows below still speak of Standup.
  ExecResult r = runThenUndo(v, "event.edit", {{"id", "event:e"}, {"fields", {{"title", "Daily standup"}}}});
  EXPECT_EQ(r.result["toast"]["text"], "Renamed to Daily standup");
  EXPECT_EQ(r.result["activity"][0]["text"], "Renamed to Daily standup");

  // The rows build on each other, as they run in order on one event. Going all-day drops the
  // hours, so the second row can't return to 14:00 and gets 9:00 to 10:00. A new start without an
  // end, as in the fourth row, gets one hour. The last row moves just the end and keeps the 16:00
  // start from the row before.
  struct Case {
    Json fields;
    std::string start, end, toast;
  } cases[] = {
      {{{"allDay", true}}, "2026-10-21", "2026-10-22", "Changed Standup"},
      {{{"allDay", false}}, "2026-10-21T09:00:00", "2026-10-21T10:00:00", "Changed Standup"},
      {{{"allDay", true}, {"start", "2026-10-23"}, {"end", "2026-10-25"}}, "2026-10-23", "2026-10-25", "Changed Standup"},
      {{{"allDay", false}, {"start", "2026-10-23T16:00"}}, "2026-10-23T16:00:00", "2026-10-23T17:00:00", "Changed Standup"},
      {{{"title", "Sync"}, {"end", "2026-10-23T18:00"}}, "2026-10-23T16:00:00", "2026-10-23T18:00:00", "Changed Sync"},
  };
  for (const auto& c : cases) {
    r = v.run("event.edit", {{"id", "event:e"}, {"fields", c.fields}});
    EXPECT_EQ(v.rec("event:e")["time"]["start"], c.start) << c.fields.dump();
    EXPECT_EQ(v.rec("event:e")["time"]["end"], c.end) << c.fields.dump();
    // The toast names the event by its title after the edit, so the last row says Sync although
    // the event was Standup when the op began.
    EXPECT_EQ(r.result["toast"]["text"], c.toast) << c.fields.dump();
    EXPECT_EQ(r.result["activity"][0]["text"], "Changed the event");
  }
  // An empty location removes the key; no empty text stays behind in the record.
  v.run("event.edit", {{"id", "event:e"}, {"fields", {{"location", ""}}}});
  EXPECT_FALSE(v.rec("event:e")["time"].contains("location"));
  v.run("page.create", {{"id", "place:flat"}, {"type", "place"}, {"title", "Flat"}, {"boundFolderId", "folder:bf"}});
  r = v.run("event.edit", {{"id", "event:e"}, {"fields", {{"attendees", Json::array({"person:me"})}, {"context", "place:flat"}}}});
  // The same context argument that gave a project link above gives a place link for a place.
  EXPECT_EQ(v.rec("event:e")["links"], Json::parse(R"({"people":["person:me"],"place":"place:flat"})"));
  EXPECT_EQ(r.result["toast"]["text"], "Changed Sync");
  // An empty list and a null each clear their own link, and once both are gone the links object
  // goes too.
  v.run("event.edit", {{"id", "event:e"}, {"fields", {{"attendees", Json::array()}, {"context", nullptr}}}});
  EXPECT_FALSE(v.rec("event:e").contains("links"));
  // Giving the title it already has is accepted but changes nothing, so there is no toast.
  r = v.run("event.edit", {{"id", "event:e"}, {"fields", {{"title", "Sync"}}}});
  EXPECT_TRUE(r.result["changes"].empty());
  EXPECT_FALSE(r.result.contains("toast"));

  v.put(item("event:g", "Google one", {{"time", googleTime("2026-10-21T09:00:00", "2026-10-21T10:00:00")}}));
  // A Google event is answered like one that doesn't exist, where time.set below says that it is
  // forbidden. The last row gives an end alone, which is checked against the stored start of 16:00
  // and so comes too early.
  expectRefusals(v, {
                        {"event.edit", {{"id", "event:g"}, {"fields", {{"title", "X"}}}}, "not-found", "Event not found", ""},
                        {"event.edit", {{"id", "event:none"}, {"fields", {{"title", "X"}}}}, "not-found", "Event not found", ""},
                        {"event.edit", {{"id", "event:e"}, {"fields", {{"title", ""}}}}, "invalid", "An event needs a title", "title"},
                        {"event.edit", {{"id", "event:e"}, {"fields", {{"end", "2026-10-23T15:00"}}}}, "invalid",
                         "The event must end after it starts", "end"},
                    });
}

TEST(TimeSet, ATodoTakesTheTimeAndLosesItsDay) {
  Vault v;
  v.put(item("todo:call", "Call Ana", {{"task", {{"status", "todo"}, {"done", nullptr}, {"day", "2026-10-21"}}}}));
  Json args = {{"id", "todo:call"}, {"start", "2026-10-21T14:00"}, {"end", "2026-10-21T14:45"}};
  // The same arguments run twice: here to check the messages and the undo, and again below to
  // leave the time in place.
  ExecResult r = runThenUndo(v, "time.set", args);
  EXPECT_EQ(r.result["toast"]["text"], "Added a time to Call Ana · Wed 21. 10. 14:00");
  EXPECT_EQ(r.result["activity"][0], Json::parse(R"({"verb":"planned","subject":"todo:call",
      "text":"Set the time to 2026-10-21 14:00","tx":"tx1000000001","at":"2026-10-20T10:00:00","actor":"ollen/cli"})"));
  v.run("time.set", args);
  const Json todo = v.rec("todo:call");
  EXPECT_EQ(todo["time"], Json::parse(R"({"start":"2026-10-21T14:00:00","end":"2026-10-21T14:45:00","allDay":false,"source":"orra"})"));
  // The day now comes from the time's start, so the task's own day is removed and the two can't
  // disagree.
  EXPECT_FALSE(todo["task"].contains("day"));
  // The length of the time, 14:00 to 14:45, is also written to the task in minutes.
  EXPECT_EQ(todo["task"]["duration"], 45);
  r = v.run("time.set", {{"id", "todo:call"}, {"start", "2026-10-22"}, {"allDay", true}});
  EXPECT_EQ(r.result["toast"]["text"], "Moved Call Ana · Thu 22. 10.");
  EXPECT_EQ(r.result["activity"][0]["text"], "Set the time to 2026-10-22");

  v.run("item.create", {{"id", "note:n"}, {"title", "Plans"}, {"facets", {{"body", {{"folder", "folder:notes-inbox"}}}}}});
  v.run("time.set", {{"id", "note:n"}, {"start", "2026-10-22T08:00"}, {"end", "2026-10-22T09:00"}});
  // The note had no calendar before: setting a time on it fills in the default one, as creating an
  // event does.
  EXPECT_EQ(v.rec("note:n")["time"]["calendar"], "Personal");

  v.put(item("event:g", "Google one", {{"time", googleTime("2026-10-21T09:00:00", "2026-10-21T10:00:00")}}));
  // The person is a page and not an item, so it is refused whatever time is given. The Google
  // event is an item, but its time belongs to the other calendar.
  expectRefusals(v, {
                        {"time.set", {{"id", "person:me"}, {"start", "2026-10-22"}, {"allDay", true}}, "invalid",
                         "Only items have a time", ""},
                        {"time.set", {{"id", "event:g"}, {"start", "2026-10-22"}, {"allDay", true}}, "forbidden",
                         "This event comes from Google Calendar. Change it there.", ""},
                        {"time.set", {{"id", "todo:call"}, {"start", "soon"}}, "invalid", "Pick a day", "start"},
                    });
}

TEST(TimeClear, WhatRemainsDecidesTheToast) {
  const Json time = {{"start", "2026-10-21T14:00:00"}, {"end", "2026-10-21T15:00:00"}, {"allDay", false}, {"source", "orra"}};
  const Json task = {{"status", "todo"}, {"done", nullptr}};
  // This reminder is counted from the item's time and has no meaning once the time is gone; the
  // next one names its own moment and can outlive it.
  const Json offset = Json::array({{{"offset", -15}, {"key", "r1"}}});
  const Json at = Json::array({{{"at", "2026-10-21T13:00:00"}, {"key", "r1"}}});
  // The rows pair what the item has besides its time with what the op says about it. A reminder
  // counted from the time goes with it, so in the last row it doesn't count as something that
  // remains and the op is refused. Once handled, the same kind of reminder stays and is enough to
  // keep the item.
  struct Case {
    std::string name;
    Json facets;
    std::string toast;  // empty: refused
    bool remindersLeft;
  } cases[] = {
      {"todo", {{"time", time}, {"task", task}}, "Removed the time · still a todo on Wed 21. 10.", false},
      {"todo with an offset reminder", {{"time", time}, {"task", task}, {"reminders", offset}},
       "Removed the time and its reminder · todo on Wed 21. 10.", false},
      {"note", {{"time", time}, {"body", {{"folder", "folder:notes-inbox"}}}}, "Removed the time · still in Notes", false},
      {"event with a fixed reminder", {{"time", time}, {"reminders", at}}, "Removed the time · still has its reminders", true},
      {"handled offset reminder stays", {{"time", time}, {"reminders", Json::array({{{"offset", 5}, {"key", "r1"}, {"handled", "2026-10-21T14:05:00"}}})}},
       "Removed the time · still has its reminders", true},
      {"bare event", {{"time", time}}, "", false},
      {"event with only an offset reminder", {{"time", time}, {"reminders", offset}}, "", false},
  };
  for (const auto& c : cases) {
    // The rows share the id item:x, so each one needs a vault of its own.
    Vault v;
    v.put(item("item:x", "Review", c.facets));
    if (c.toast.empty()) {
      OpError e = v.fail("time.clear", {{"id", "item:x"}});
      EXPECT_EQ(e.message, "The time is all this item has. Delete it instead.") << c.name;
      continue;
    }
    // The undo is checked on this first run, and the op is run again below so that the cleared
    // record can be looked at.
    ExecResult r = runThenUndo(v, "time.clear", {{"id", "item:x"}});
    EXPECT_EQ(r.result["toast"]["text"], c.toast) << c.name;
    EXPECT_EQ(r.result["activity"][0]["verb"], "unplanned");
    EXPECT_EQ(r.result["activity"][0]["text"], "Removed the time");
    v.run("time.clear", {{"id", "item:x"}});
    const Json rec = v.rec("item:x");
    EXPECT_FALSE(rec.contains("time")) << c.name;
    EXPECT_EQ(rec.contains("reminders"), c.remindersLeft) << c.name;
    if (rec.contains("task")) EXPECT_EQ(rec["task"]["day"], "2026-10-21") << c.name;
  }
  Vault v;
  v.put(item("event:g", "Google one", {{"time", googleTime("2026-10-21T09:00:00", "2026-10-21T10:00:00")}}));
  EXPECT_EQ(v.fail("time.clear", {{"id", "event:g"}}).code, "forbidden");
  v.put(item("todo:t", "Plain", {{"task", task}}));
  // Clearing a time that isn't there is accepted and changes nothing, rather than refused.
  EXPECT_TRUE(v.run("time.clear", {{"id", "todo:t"}}).result["changes"].empty());
}

TEST(CalendarReplace, KeepsWhatCarriesTheUsersDataAndSyncsTheRest) {
  const Json task = {{"status", "todo"}, {"done", nullptr}};
  // A constant made in one go from a changed copy: an event that an earlier sync has already
  // marked as gone.
  const Json gone = [] {
    Json t = googleTime("2026-10-21T09:00:00", "2026-10-21T10:00:00");
    // This is a day before the fixture's clock, so a sync that marked the event a second time
    // would show a different stamp.
    t["gone"] = "2026-10-19T08:00:00";
    return t;
  }();
  // The variants differ from this one in their source alone, so what happens to them in the sync
  // depends on where they came from and what else they hold.
  const Json g = googleTime("2026-10-21T09:00:00", "2026-10-21T10:00:00");
  Json seed = g;
  seed["source"] = "seed";
  Json ical = g;
  ical["source"] = "ical";
  Json orra = g;
  orra["source"] = "orra";
  const Json links = {{"people", Json::array({"person:me"})}};
  // All events but event:listed are missing from the synced list. A Google event with nothing else
  // is removed, and one with a task, a note body, a reminder, an older id or links is kept and
  // marked as gone. The sync also sweeps seed events, but for them links alone are not enough to
  // stay. Events of other sources are left as they are.
  struct Case {
    std::string id;
    Json facets;
    std::string expect;  // removed, gone, kept (untouched), updated
  } cases[] = {
      {"event:plain", {{"time", g}}, "removed"},
      {"event:todo", {{"time", g}, {"task", task}}, "gone"},
      {"event:note", {{"time", g}, {"body", {{"folder", "folder:notes-inbox"}}}}, "gone"},
      {"event:reminded", {{"time", g}, {"reminders", Json::array({{{"offset", 5}, {"key", "r1"}}})}}, "gone"},
      {"event:renamed", {{"time", g}, {"ids", Json::array({"note:old"})}}, "gone"},
      {"event:linked", {{"time", g}, {"links", links}}, "gone"},
      {"event:seed-linked", {{"time", seed}, {"links", links}}, "removed"},
      {"event:seed-todo", {{"time", seed}, {"task", task}}, "gone"},
      {"event:already-gone", {{"time", gone}, {"task", task}}, "kept"},
      {"event:ical", {{"time", ical}}, "kept"},
      {"event:own", {{"time", orra}}, "kept"},
      {"event:listed", {{"time", g}, {"task", task}}, "updated"},
  };
  Vault v;
  for (const auto& c : cases) v.put(item(c.id, "Meeting", c.facets));
  // Taken before the sync, so the records can be compared with what they were, key by key.
  const Json before = testing::snapshot(*v.state);
  // The list holds one event the vault knows and one it doesn't, so a single call updates,
  // creates, marks and removes.
  ExecResult r = v.run("calendar.replace",
                       {{"source", "google"},
                        {"events", Json::array({{{"id", "event:listed"}, {"title", "Moved meeting"},
                                                 {"start", "2026-10-22T11:00"}, {"end", "2026-10-22T12:00"},
                                                 {"location", "Hall"}},
                                                {{"id", "event:new"}, {"title", "Offsite"}, {"slug", "offsite"},
                                                 {"start", "2026-10-26"}, {"allDay", true}}})}},
                       testing::actor("rule"));
  // The sync runs as a rule and not by the user's hand, so it offers neither an undo nor a toast.
  EXPECT_FALSE(r.result["undoable"].get<bool>());
  EXPECT_FALSE(r.result.contains("toast"));
  for (const auto& c : cases) {
    const Json now = v.rec(c.id);
    const Json& was = before["recs"][c.id];
    if (c.expect == "removed") {
      EXPECT_TRUE(now.is_null()) << c.id;
      continue;
    }
    ASSERT_FALSE(now.is_null()) << c.id;
    // Even an event that was updated or marked as gone keeps its old stamp, so a sync doesn't look
    // like an edit by the user.
    EXPECT_EQ(now["updated"], was["updated"]) << c.id << " was stamped";
    // The whole record is compared, so an event that was already gone must also keep its first
    // gone stamp.
    if (c.expect == "kept") EXPECT_EQ(now, was) << c.id;
    // The mark is the fixture's clock, and the rest of the time stays as it was, so the event
    // still shows when it would have been.
    if (c.expect == "gone") {
      Json time = was["time"];
      time["gone"] = "2026-10-20T10:00:00";
      EXPECT_EQ(now["time"], time) << c.id;
    }
  }
  EXPECT_EQ(v.rec("event:listed")["title"], "Moved meeting");
  EXPECT_EQ(v.rec("event:listed")["time"], Json::parse(R"({"start":"2026-10-22T11:00:00","end":"2026-10-22T12:00:00",
      "allDay":false,"source":"google","location":"Hall"})"));
  // The slug is taken from the list as given.
  EXPECT_EQ(v.rec("event:new")["slug"], "offsite");
  // One all-day date becomes a one-day event that ends on the 26th's next day, as with
  // event.create, but no calendar is filled in here.
  EXPECT_EQ(v.rec("event:new")["time"], Json::parse(R"({"start":"2026-10-26","end":"2026-10-27","allDay":true,"source":"google"})"));
  EXPECT_EQ(v.rec("event:new")["createdBy"], "rule");

  // Syncing the same list again changes nothing.
  r = v.run("calendar.replace",
            {{"source", "google"},
             {"events", Json::array({{{"id", "event:listed"}, {"title", "Moved meeting"}, {"start", "2026-10-22T11:00"},
                                      {"end", "2026-10-22T12:00"}, {"location", "Hall"}},
                                     {{"id", "event:new"}, {"title", "Offsite"}, {"start", "2026-10-26"}, {"allDay", true}}})}},
            testing::actor("rule"));
  // This covers the events marked as gone too: they are still missing from the list but are not
  // marked again. The new event comes without its slug this time, and that is no change either.
  EXPECT_TRUE(r.result["changes"].empty());

  // A missing list is refused and not read as an empty one, since events that aren't listed are
  // removed or marked as gone. The user's own source is no calendar to sync, so its events can't
  // be swept this way.
  expectRefusals(v, {
                        {"calendar.replace", {{"source", "orra"}, {"events", Json::array()}}, "invalid",
                         "Pick the calendar to sync", "source"},
                        {"calendar.replace", {{"source", "google"}}, "invalid", "Calendar sync needs the list of events", "events"},
                        {"calendar.replace", {{"source", "google"}, {"events", Json::array({{{"id", "x"}, {"title", "A"}}})}},
                         "invalid", "Bad event id", "events"},
                    });
  // The first refused call named this event's source with an empty list, so the event would be
  // gone had the call gone through.
  EXPECT_FALSE(v.rec("event:own").is_null());
}

// Every op of the catalogue in its order, and the labels and flags of the
// event, note, people, reminder and proposal families.
TEST(WorkspaceFamilies, RegisteredInCatalogueOrder) {
  // The comparison is exact, so a new op has to be added here at the place where it is registered,
  // and moving a registration fails the test just as a missing one does.
  const std::vector<std::string> catalogue = {
      "item.create", "item.rename", "item.delete", "item.addFacet", "item.removeFacet", "link.set",
      "page.create", "prop.set", "page.rename", "key.change", "page.archive", "page.restore", "delete", "link",
      "unlink", "body.set", "undo", "redo", "folder.create", "folder.rename", "folder.move", "folder.delete",
      "page.move", "todo.add", "todo.edit", "todo.toggle", "todo.status", "todo.move", "task.setStatus",
      "task.move", "task.set", "task.clear", "todo.plan", "todo.unplan", "todo.remind", "todo.snooze",
      "todo.accept", "calendar.replace", "event.create", "event.edit", "time.set", "time.clear", "note.daily",
      "note.meeting", "body.file", "people.field.set", "relation.set", "reminder.add", "reminder.remove",
      "reminder.snooze", "reminder.fire", "reminder.handle", "reminder.accept", "proposal.create",
      "proposal.classify", "proposal.approve", "proposal.reject", "settings.set", "manual.apply", "agent.apply",
      "view.bulk", "view.bulkOnline", "velto.task", "velto.check", "velto.recover", "velto.template",
      "velto.instantiate", "velto.view", "velto.review", "velto.notifications", "velto.dependency",
      "velto.schedule", "velto.replan", "velto.bucket", "velto.area", "velto.projectOrganization",
      "velto.heading", "velto.taskOrganization", "time.start", "time.stop", "time.add", "time.edit",
      "time.remove", "time.idle", "time.invoice", "hours.add", "hours.set", "hours.delete", "time.correct",
      "time.split", "time.tag.rename", "time.import", "invoice.draft", "invoice.issue", "invoice.void", "invoice.remove",
      "time.rounding.set", "project.budget.set", "billing.vat.set",
      "work.schedule.set", "work.schedule.remove", "work.balance.start", "work.allowance.set",
      "work.absence.add", "work.absence.remove", "work.holiday.add", "work.holiday.remove",
      "work.holidays.import", "sync.apply",
  };
  std::vector<std::string> names;
  for (const auto& def : registry().all()) names.push_back(def.name);
  EXPECT_EQ(names, catalogue);

  // A row gives the op's name, its label and a set of words for its flags. The rows follow the
  // catalogue without gaps, from calendar.replace to settings.set, and the loop below relies on
  // that.
  const char* expected[][3] = {
      {"calendar.replace", "Calendar sync", "online rule"}, {"event.create", "New event", "id"},
      {"event.edit", "Edit event", ""},       {"time.set", "Time", ""},
      {"time.clear", "Remove time", ""},      {"note.daily", "Today's note", ""},
      {"note.meeting", "Meeting note", "id"}, {"body.file", "Move", ""},
      {"people.field.set", "Edit", ""},       {"relation.set", "Edit", ""},
      {"reminder.add", "Remind", ""},         {"reminder.remove", "Remove reminder", ""},
      {"reminder.snooze", "Snooze", ""},      {"reminder.fire", "Reminder", "rule"},
      {"reminder.handle", "Done", ""},        {"reminder.accept", "Accept", ""},
      {"proposal.create", "Propose", "id"},   {"proposal.classify", "Classify", ""},
      {"proposal.approve", "Approve", "online protected"}, {"proposal.reject", "Reject", ""},
      {"settings.set", "Change settings", "online protected"},
  };
  const auto& all = registry().all();
  // The rows start in the middle of the registry, so their first op is looked up by name and the
  // others must follow it one by one.
  std::size_t at = 0;
  while (at < all.size() && all[at].name != "calendar.replace") ++at;
  ASSERT_LT(at, all.size());
  for (std::size_t i = 0; i < std::size(expected); ++i, ++at) {
    // The registry may end before the rows do, and reading past its end must not happen, so this
    // stops the test.
    ASSERT_LT(at, all.size());
    const OpDef& def = all[at];
    const std::string flags = expected[i][2];
    EXPECT_EQ(def.name, expected[i][0]);
    EXPECT_EQ(def.label, expected[i][1]) << def.name;
    // Both sides are yes-or-no values, so an op that is online without the word in its row fails
    // as well as the reverse.
    EXPECT_EQ(def.mode == Mode::Online, flags.find("online") != std::string::npos) << def.name;
    EXPECT_EQ(def.isProtected, flags.find("protected") != std::string::npos) << def.name;
    // This flag has no word in the rows: the two ops named here are the exceptions, and the others
    // in this run can be undone.
    EXPECT_EQ(def.undoable, def.name != "calendar.replace" && def.name != "reminder.fire") << def.name;
    EXPECT_EQ(def.hasRole("rule"), flags.find("rule") != std::string::npos) << def.name;
    // The word has to stand first in a row's flags, as a match at any other position counts as not
    // set. The op must then list id as its one and only id argument.
    EXPECT_EQ(def.ids == std::vector<std::string>{"id"}, flags.find("id") == 0) << def.name;
  }
}

}  // namespace
}  // namespace sarn::ops
