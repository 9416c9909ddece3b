// Reminders: adding, snoozing, firing, handling, accepting and removing.
#include <gtest/gtest.h>

#include "../ops/op_checks.h"

namespace sarn::ops {
namespace {

using testing::actor;
using testing::expectRefusals;
using testing::item;
using testing::runThenUndo;
using testing::Vault;

// The fixture's clock reads 2026-10-20T10:00:00.
Json timed(const std::string& start, bool allDay = false) {
  // An all-day time ends on a bare date, the other kind on a date with a clock time. Callers must
  // pass a start that fits the flag and lies before these fixed ends.
  return {{"start", start}, {"end", allDay ? "2026-10-22" : "2026-10-21T15:00:00"}, {"allDay", allDay}, {"source", "orra"}};
}

// Picks a reminder by its position, not its key, so the record must have at least i + 1 of them.
Json reminderOf(const Vault& v, const std::string& id, std::size_t i = 0) { return v.rec(id)["reminders"][i]; }

TEST(ReminderAdd, AddsAndTellsWhen) {
  Vault v;
  v.put(item("event:e", "Standup", {{"time", timed("2026-10-21T14:00:00")}}));
  // An offset is in minutes from the start of the event: 14:00 less 15 gives 13:45, and the day is
  // named relative to the fixture's clock.
  ExecResult r = runThenUndo(v, "reminder.add", {{"id", "event:e"}, {"key", "r1"}, {"entry", {{"offset", -15}}}});
  EXPECT_EQ(r.result["toast"]["text"], "Added a reminder · tomorrow 13:45 · Standup");
  EXPECT_EQ(r.result["activity"][0]["verb"], "reminder");
  EXPECT_EQ(r.result["activity"][0]["text"], "Added a reminder");

  // Key r1 is free again because runThenUndo has taken the first reminder back. This run stays,
  // which is what the duplicate key in the last refusal below relies on. The stored entry gains
  // seconds in at and loses the blanks around its label.
  r = v.run("reminder.add", {{"id", "event:e"}, {"key", "r1"}, {"entry", {{"at", "2026-10-20T16:30"}, {"label", " Leave "}}}});
  EXPECT_EQ(r.result["toast"]["text"], "Added a reminder · today 16:30 · Leave");
  EXPECT_EQ(reminderOf(v, "event:e"), Json::parse(R"({"at":"2026-10-20T16:30:00","key":"r1","label":"Leave"})"));
  // With no moment to announce for this deadline, the toast names just the record.
  r = v.run("reminder.add", {{"id", "person:me"}, {"key", "b"}, {"entry", {{"offset", 10}, {"from", "deadline"}}}});
  EXPECT_EQ(r.result["toast"]["text"], "Added a reminder · Me");
  EXPECT_EQ(reminderOf(v, "person:me"), Json::parse(R"({"offset":10,"from":"deadline","key":"b"})"));

  // A reminder added by an agent is stored with accept set to false and the name of its author.
  // Until it is accepted it won't fire, as ReminderLife shows for r2.
  v.run("reminder.add", {{"id", "event:e"}, {"key", "r2"}, {"entry", {{"offset", 0}}}}, actor("agent/claude"));
  EXPECT_EQ(reminderOf(v, "event:e", 1), Json::parse(R"({"offset":0,"key":"r2","accept":false,"by":{"who":"agent/claude"}})"));

  // A row gives the operation, its arguments, the error code, the message and the argument at
  // fault. An entry needs exactly one of offset and at: neither and both are refused alike. The
  // time must have a T between date and clock, and the offset must be a number.
  expectRefusals(
      v, {
             {"reminder.add", {{"id", "settings:main"}, {"key", "k"}, {"entry", {{"offset", 0}}}}, "invalid",
              "Reminders don't go on this", "id"},
             {"reminder.add", {{"id", "folder:notes-ideas"}, {"key", "k"}, {"entry", {{"offset", 0}}}}, "invalid",
              "Reminders don't go on this", "id"},
             {"reminder.add", {{"id", "event:none"}, {"key", "k"}, {"entry", {{"offset", 0}}}}, "not-found",
              "Record not found", ""},
             {"reminder.add", {{"id", "event:e"}, {"entry", {{"offset", 0}}}}, "invalid", "A reminder needs a key", "key"},
             {"reminder.add", {{"id", "event:e"}, {"key", "k"}, {"entry", Json::object()}}, "invalid", "Pick when", "entry"},
             {"reminder.add", {{"id", "event:e"}, {"key", "k"}, {"entry", {{"offset", 0}, {"at", "2026-10-20T16:30"}}}},
              "invalid", "Pick when", "entry"},
             {"reminder.add", {{"id", "event:e"}, {"key", "k"}, {"entry", {{"at", "2026-10-20 16:30"}}}}, "invalid",
              "Pick when", "entry"},
             {"reminder.add", {{"id", "event:e"}, {"key", "k"}, {"entry", {{"offset", "soon"}}}}, "invalid", "Pick when",
              "entry"},
             {"reminder.add", {{"id", "event:e"}, {"key", "r1"}, {"entry", {{"offset", 0}}}}, "invalid",
              "That reminder exists already", "key"},
         });
}

// One event goes through all the stages, and later steps build on what earlier ones left behind.
// Where runThenUndo is followed by a plain run of the same operation, the first checks the result
// and its undo, and the second makes the change stay.
TEST(ReminderLife, SnoozeFireHandleAcceptRemove) {
  Vault v;
  // r1 is ready to fire; r2 is still waiting to be accepted. Their order matters, since operations
  // without a key look for the first reminder that fits.
  v.put(item("event:e", "Standup",
             {{"time", timed("2026-10-21T14:00:00")},
              {"reminders", Json::array({{{"at", "2026-10-20T16:30:00"}, {"key", "r1"}},
                                         {{"offset", -5}, {"key", "r2"}, {"accept", false}}})}}));

  ExecResult r = runThenUndo(v, "reminder.snooze", {{"id", "event:e"}, {"key", "r1"}, {"until", "2026-10-21T08:15"}});
  EXPECT_EQ(r.result["toast"]["text"], "Snoozed until tomorrow 08:15");
  EXPECT_EQ(r.result["activity"][0]["verb"], "snoozed");
  EXPECT_EQ(r.result["activity"][0]["text"], "Snoozed until tomorrow 08:15");
  v.run("reminder.snooze", {{"id", "event:e"}, {"key", "r1"}, {"until", "2026-10-21T08:15"}});
  EXPECT_EQ(reminderOf(v, "event:e")["snoozed"], "2026-10-21T08:15:00");

  // Firing is the rule's: it drops the snooze, stamps nothing and cannot be undone.
  const Json before = v.rec("event:e");
  r = v.run("reminder.fire", {{"todo", "event:e"}, {"at", "2026-10-21T08:15"}}, actor("rule"));
  EXPECT_FALSE(r.result["undoable"].get<bool>());
  EXPECT_EQ(r.result["activity"][0]["verb"], "fired");
  EXPECT_EQ(r.result["activity"][0]["text"], "Reminder fired at 08:15");
  EXPECT_EQ(reminderOf(v, "event:e"), Json::parse(R"({"at":"2026-10-20T16:30:00","key":"r1","fired":"2026-10-21T08:15:00"})"));
  EXPECT_EQ(v.rec("event:e")["updated"], before["updated"]);
  EXPECT_EQ(v.rec("event:e")["updatedBy"], before["updatedBy"]);
  // Not accepted: skipped.
  EXPECT_TRUE(v.run("reminder.fire", {{"id", "event:e"}, {"key", "r2"}}, actor("rule")).result["changes"].empty());

  r = runThenUndo(v, "reminder.handle", {{"id", "event:e"}, {"key", "r1"}});
  EXPECT_EQ(r.result["toast"]["text"], "Done · Standup");
  EXPECT_EQ(r.result["activity"][0]["text"], "Handled a reminder");
  // Without at the handling time would not be the caller's; here it is given, and stored with
  // seconds added.
  v.run("reminder.handle", {{"id", "event:e"}, {"key", "r1"}, {"at", "2026-10-21T08:20"}});
  EXPECT_EQ(reminderOf(v, "event:e")["handled"], "2026-10-21T08:20:00");
  // Handling a reminder twice is no error; the second call simply changes nothing.
  EXPECT_TRUE(v.run("reminder.handle", {{"id", "event:e"}, {"key", "r1"}}).result["changes"].empty());
  // Handled: firing again is skipped; the first unhandled one is the rule's by default.
  EXPECT_TRUE(v.run("reminder.fire", {{"id", "event:e"}, {"key", "r1"}}, actor("rule")).result["changes"].empty());

  // Without a key this finds the reminder waiting for acceptance, r2, although r1 comes first in
  // the list.
  r = runThenUndo(v, "reminder.accept", {{"id", "event:e"}});
  EXPECT_FALSE(r.result.contains("toast"));
  EXPECT_EQ(r.result["activity"][0]["verb"], "accepted");
  v.run("reminder.accept", {{"id", "event:e"}});
  // Accepting removes the accept member instead of setting it to true, so its absence means the
  // reminder is accepted.
  EXPECT_FALSE(reminderOf(v, "event:e", 1).contains("accept"));
  EXPECT_TRUE(v.run("reminder.accept", {{"id", "event:e"}}).result["changes"].empty());
  // r1 is handled by now, so the default moves on to r2. Without at, the stamp is the fixture's
  // clock, 10:00.
  r = v.run("reminder.fire", {{"todo", "event:e"}}, actor("rule"));
  EXPECT_EQ(reminderOf(v, "event:e", 1)["fired"], "2026-10-20T10:00:00");

  r = runThenUndo(v, "reminder.remove", {{"id", "event:e"}, {"key", "r2"}});
  EXPECT_EQ(r.result["toast"]["text"], "Removed the reminder");
  v.run("reminder.remove", {{"id", "event:e"}, {"key", "r2"}});
  v.run("reminder.remove", {{"id", "event:e"}, {"key", "r1"}});
  // Removing the last reminder takes the whole list away instead of leaving it empty. The event
  // may lose it because it still has its time.
  EXPECT_FALSE(v.rec("event:e").contains("reminders"));

  // With no reminders left, a call with a key and one without fail in the same way, both blaming
  // key. The settings row fails earlier, on the kind of record.
  expectRefusals(v, {
                        {"reminder.snooze", {{"id", "event:e"}, {"key", "r1"}, {"until", "2026-10-21T08:15"}}, "not-found",
                         "Reminder not found", "key"},
                        {"reminder.remove", {{"id", "event:e"}, {"key", "r1"}}, "not-found", "Reminder not found", "key"},
                        {"reminder.handle", {{"id", "event:e"}}, "not-found", "Reminder not found", "key"},
                        {"reminder.accept", {{"id", "settings:main"}}, "invalid", "Reminders don't go on this", "id"},
                    });
  // A reminder has to exist again, or the next calls would stop at "Reminder not found" before
  // their times are looked at. A bare date is not enough for at; it needs a clock time.
  v.run("reminder.add", {{"id", "event:e"}, {"key", "r3"}, {"entry", {{"offset", 0}}}});
  expectRefusals(v, {{"reminder.snooze", {{"id", "event:e"}, {"key", "r3"}, {"until", "later"}}, "invalid", "Pick when", "until"},
                     {"reminder.fire", {{"id", "event:e"}, {"key", "r3"}, {"at", "2026-10-21"}}, "invalid", "Pick when", "at"}},
                 actor("rule"));
}

TEST(ReminderFire, SkipsDoneTodosAndRecordsWithoutReminders) {
  Vault v;
  v.put(item("todo:done", "Paid", {{"task", {{"status", "done"}, {"done", "2026-10-19T09:00:00"}}},
                                    {"reminders", Json::array({{{"at", "2026-10-20T09:00:00"}, {"key", "r1"}}})}}));
  v.put(item("todo:plain", "Plain", {{"task", {{"status", "todo"}, {"done", nullptr}}}}));
  EXPECT_TRUE(v.run("reminder.fire", {{"todo", "todo:done"}}, actor("rule")).result["changes"].empty());
  ExecResult r = v.run("reminder.fire", {{"todo", "todo:plain"}}, actor("rule"));
  EXPECT_TRUE(r.result["changes"].empty());
  EXPECT_TRUE(r.result["activity"].empty());
}

// An item kept alive only by its reminder cannot lose it.
TEST(ReminderRemove, TheLastLivingFacetStays) {
  Vault v;
  // The reminder is this item's sole facet, in contrast to the event in ReminderLife. The removal
  // is refused as a whole, and the message points to item.delete as the way to get rid of the
  // item.
  v.put(item("item:r", "Call back", {{"reminders", Json::array({{{"at", "2026-10-20T09:00:00"}, {"key", "r1"}}})}}));
  EXPECT_EQ(v.fail("reminder.remove", {{"id", "item:r"}, {"key", "r1"}}).message,
            "item:r needs a body, task, time or reminder; remove it with item.delete");
}

}  // namespace
}  // namespace sarn::ops
