// The todo view and the patch builder.
#include <gtest/gtest.h>

#include "ops/support.h"
#include "records/op_error.h"
#include "todo/todo_view.h"
#include "todo/toast_text.h"

namespace sarn::todo {
namespace {

// Each key in fields replaces the base key of that name or is added whole, with no deep merge, so
// a test that passes "task" must give the complete task object.
Json todo(Json fields) {
  Json r = {{"id", "item:t"}, {"type", "item"}, {"slug", "t"}, {"title", "Call Ana"}};
  for (auto it = fields.begin(); it != fields.end(); ++it) r[it.key()] = it.value();
  return r;
}

Json after(const Json& item, const Json& changes) { return withPatch(item, todoPatch(item, changes)); }

TEST(TodoView, ReadsTheFlatProjection) {
  Json item = todo({{"task", {{"status", "waiting"}, {"done", nullptr}, {"rank", "a0"}, {"deadline", "2026-10-30"}}},
                    {"time", {{"start", "2026-10-21T14:00:00"}, {"end", "2026-10-21T15:30:00"}, {"allDay", false}}},
                    {"links", {{"place", "place:home"}, {"project", "project:p"}}},
                    {"reminders", Json::array({{{"offset", -10}, {"key", "r1"}, {"accept", false}}})}});
  Json v = todoView(item);
  EXPECT_EQ(v["text"], "Call Ana");
  EXPECT_EQ(v["status"], "waiting");
  // Day and time are both split out of the single start value, and the duration is the end minus
  // the start: 15:30 less 14:00 gives 90 minutes.
  EXPECT_EQ(v["day"], "2026-10-21");
  EXPECT_EQ(v["time"], "14:00");
  EXPECT_EQ(v["duration"], 90);
  EXPECT_EQ(v["context"], "place:home");
  EXPECT_EQ(v["project"], "project:p");
  // The item links no people, yet the view holds an empty list instead of lacking the key.
  EXPECT_EQ(v["people"], Json::array());
  // The stored reminder is taken apart: its key is left out, and accept becomes a field of the
  // view itself.
  EXPECT_EQ(v["reminder"], Json({{"offset", -10}}));
  EXPECT_EQ(v["accept"], false);
  // Done wins over a stored status; an all-day time gives a day but no time.
  Json done = todo({{"task", {{"status", "doing"}, {"done", "2026-10-20T10:00:00"}}},
                    {"time", {{"start", "2026-10-22"}, {"end", "2026-10-23"}, {"allDay", true}}}});
  EXPECT_EQ(todoView(done)["status"], "done");
  EXPECT_EQ(todoView(done)["day"], "2026-10-22");
  EXPECT_FALSE(todoView(done).contains("time"));
  EXPECT_EQ(statusLabel("todo"), "To do");
  EXPECT_EQ(statusLabel("waiting"), "Waiting");
}

TEST(TodoPatch, PlanningWritesTheTaskAndTheTime) {
  Json inbox = todo({{"task", {{"status", "todo"}, {"done", nullptr}, {"inbox", true}, {"someday", true},
                               {"evening", "2026-10-20"}}}});
  // A day without a clock stays in the task and takes the todo out of the inbox.
  Json planned = after(inbox, {{"day", "2026-10-21"}});
  EXPECT_EQ(planned["task"]["day"], "2026-10-21");
  // Planning writes the two flags as false but removes the evening key altogether, hence the
  // different checks.
  EXPECT_EQ(planned["task"]["inbox"], false);
  EXPECT_EQ(planned["task"]["someday"], false);
  EXPECT_FALSE(planned["task"].contains("evening"));
  EXPECT_FALSE(planned.contains("time"));
  // A clock time moves the day into the time; 30 minutes without a duration.
  Json timed = after(planned, {{"time", "14:00"}});
  // The day is kept in one place at a time: in the task while there is no clock, in the start of
  // the time once there is one.
  EXPECT_FALSE(timed["task"].contains("day"));
  EXPECT_EQ(timed["time"], Json({{"start", "2026-10-21T14:00:00"}, {"end", "2026-10-21T14:30:00"},
                                 {"allDay", false}, {"source", "orra"}}));
  // Moving keeps the event length and the other time fields.
  timed["time"]["location"] = "Office";
  Json moved = after(timed, {{"day", "2026-10-22"}, {"time", "09:15"}});
  // The changes name no duration, so the old 30 minutes are carried over: 09:15 on the new day
  // ends at 09:45.
  EXPECT_EQ(moved["time"]["end"], "2026-10-22T09:45:00");
  EXPECT_EQ(moved["time"]["location"], "Office");
  // Dropping the clock of a time the planning made removes it.
  timed["time"].erase("location");
  // A null asks for removal, while a key left out of the changes leaves its value alone. The
  // location had to be erased first, because a time that carries one becomes an all-day event
  // instead of going away.
  Json untimed = after(timed, {{"time", nullptr}});
  EXPECT_FALSE(untimed.contains("time"));
  EXPECT_EQ(untimed["task"]["day"], "2026-10-21");
}

TEST(TodoPatch, DroppingTheClockKeepsWhatTheUserWroteAboutTheEvent) {
  Json event = todo({{"task", {{"status", "todo"}, {"done", nullptr}}},
                     {"time", {{"start", "2026-10-21T14:00:00"}, {"end", "2026-10-21T15:00:00"}, {"allDay", false},
                               {"source", "orra"}, {"calendar", "Personal"}, {"location", "Ljubljana"}}}});
  Json allDay = after(event, {{"time", nullptr}});
  // An all-day end is exclusive, so the single day of 21 October ends on the 22nd. The source,
  // calendar and location are carried over unchanged.
  EXPECT_EQ(allDay["time"], Json({{"start", "2026-10-21"}, {"end", "2026-10-22"}, {"allDay", true},
                                  {"source", "orra"}, {"calendar", "Personal"}, {"location", "Ljubljana"}}));
  EXPECT_FALSE(allDay["task"].contains("day"));  // the day lives in the time
  EXPECT_EQ(todoView(allDay)["day"], "2026-10-21");
  // Removing the day itself removes the time.
  EXPECT_FALSE(after(event, {{"day", nullptr}, {"time", nullptr}}).contains("time"));
}

TEST(TodoPatch, OutsideTimesAreRefusedOnlyForScheduleChanges) {
  Json outside = todo({{"task", {{"status", "todo"}, {"done", nullptr}}},
                       {"time", {{"start", "2026-10-21T14:00:00"}, {"end", "2026-10-21T15:00:00"}, {"allDay", false},
                                 {"source", "google"}}}});
  try {
    todoPatch(outside, {{"day", "2026-10-22"}});
    // Reached only when nothing was thrown; without it a missing refusal would pass unnoticed.
    FAIL();
  } catch (const OpError& e) {
    EXPECT_EQ(e.code, "forbidden");
    EXPECT_EQ(e.message, "This event comes from Google Calendar. Change it there.");
  }
  Json done = after(outside, {{"done", "2026-10-20T10:00:00"}});
  // The change names only done, and the status must follow it, since the vault refuses a task in
  // which the two disagree.
  EXPECT_EQ(done["task"]["status"], "done");
  EXPECT_EQ(done["time"], outside["time"]);
}

TEST(TodoPatch, RemindersAndLinks) {
  Json item = todo({{"task", {{"status", "todo"}, {"done", nullptr}}},
                    {"reminders", Json::array({{{"offset", -30}, {"from", "deadline"}, {"key", "k"}, {"label", "Go"},
                                                {"fired", "2026-10-20T08:00:00"}},
                                               {{"at", "2026-11-01T10:00:00"}, {"key", "k2"}}})}});
  Json r = after(item, {{"reminder", {{"offset", -60}}}, {"fired", nullptr}});
  // The new offset is merged into the first reminder, so from, key and label survive, while the
  // null for fired drops that key.
  EXPECT_EQ(r["reminders"][0], Json({{"offset", -60}, {"from", "deadline"}, {"key", "k"}, {"label", "Go"}}));
  EXPECT_EQ(r["reminders"][1]["key"], "k2");
  Json removed = after(after(r, {{"reminder", nullptr}}), {{"reminder", nullptr}});
  // Once no reminders are left the key itself goes, so an item never ends up with an empty list
  // here.
  EXPECT_FALSE(removed.contains("reminders"));
  Json fresh = after(todo({{"task", {{"status", "todo"}, {"done", nullptr}}}}),
                     {{"reminder", {{"at", "2026-10-21T09:00"}}}, {"accept", false}});
  // With no list to change, a new one is made and its reminder gets the key "r1". The accept value
  // is passed beside the reminder but stored inside it.
  EXPECT_EQ(fresh["reminders"], Json::array({{{"at", "2026-10-21T09:00"}, {"key", "r1"}, {"accept", false}}}));

  Json linked = after(item, {{"context", "project:p"}, {"people", Json::array({"person:ana"})}});
  // The prefix of the context decides where it is stored: "project:p" becomes the project link,
  // and "place:home" below becomes the place link.
  EXPECT_EQ(linked["links"], Json({{"people", {"person:ana"}}, {"project", "project:p"}}));
  EXPECT_EQ(linked["task"]["inbox"], false);
  Json place = after(linked, {{"context", "place:home"}});
  // A place sits beside the project and does not replace it, although both were set through the
  // context.
  EXPECT_EQ(place["links"], Json({{"people", {"person:ana"}}, {"project", "project:p"}, {"place", "place:home"}}));
  // People are cleared with an empty list, the other links with null; when the last link goes, so
  // does the links object.
  EXPECT_FALSE(after(linked, {{"context", nullptr}, {"project", nullptr}, {"people", Json::array()}}).contains("links"));
}

TEST(ToastText, CutsLongTextsAndTitles) {
  EXPECT_EQ(shortText("Call Ana"), "Call Ana");
  EXPECT_EQ(shortText(std::string(32, 'x')), std::string(32, 'x'));
  EXPECT_EQ(shortText("Buy milk and bread for the week  and more"), "Buy milk and bread for the week\u2026");
  // The limit is 32 including the ellipsis, so 31 characters are kept, even if that cuts "now" to
  // "no".
  EXPECT_EQ(shortText("Prepare the quarterly report now please"), "Prepare the quarterly report no\u2026");
  EXPECT_EQ(shortTitle(std::string(48, 'a')), std::string(48, 'a'));
  EXPECT_EQ(shortTitle(std::string(49, 'a')), std::string(47, 'a') + "\u2026");
  // Characters, not bytes: a text of 32 "č" is not cut; an emoji is never split.
  std::string c32;
  for (int i = 0; i < 32; ++i) c32 += "\u010d";
  // Each letter takes two bytes in UTF-8, so a limit counted in bytes would see 64 and cut.
  EXPECT_EQ(shortText(c32), c32);
  // Each emoji has to count for more than one, or these 32 code points would pass uncut. Counted
  // as two units each, as in UTF-16, the text is 34 long; keeping 31 would end inside the first
  // emoji, so the cut falls back to 30.
  EXPECT_EQ(shortText(std::string(30, 'x') + "\U0001F600\U0001F600"), std::string(30, 'x') + "\u2026");
}

}  // namespace
}  // namespace sarn::todo
