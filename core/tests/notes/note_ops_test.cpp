// The daily note, meeting notes of events, and filing notes in folders.
#include <gtest/gtest.h>

#include "../ops/op_checks.h"

namespace sarn::ops {
namespace {

using testing::expectRefusals;
using testing::item;
using testing::runThenUndo;
using testing::Vault;

// The time part of an event from 09:30 to 10:00. The description key is left out when empty, and
// its presence decides whether note.meeting writes on the event itself or makes a separate note.
Json timed(const std::string& description = "") {
  Json t = {{"start", "2026-10-21T09:30:00"}, {"end", "2026-10-21T10:00:00"}, {"allDay", false}, {"source", "orra"}};
  if (!description.empty()) t["description"] = description;
  return t;
}

// The date gives the note its identifier and slug, so a second call for the same day finds the
// first note.
TEST(NoteDaily, CreatesOnceThenOnlyNavigates) {
  Vault v;
  ExecResult r = runThenUndo(v, "note.daily", {{"date", "2026-10-20"}});
  EXPECT_EQ(r.result["nav"], "#/notes/2026-10-20");
  EXPECT_FALSE(r.result.contains("toast"));
  // The first run was taken back by the undo, so the op runs again to leave a note for the checks
  // below.
  v.run("note.daily", {{"date", "2026-10-20"}});
  const Json note = v.rec("note:2026-10-20");
  // The title carries no year as long as no other note has the same one.
  EXPECT_EQ(note["title"], "Tue 20. 10.");
  EXPECT_EQ(note["slug"], "2026-10-20");
  EXPECT_EQ(note["body"], Json::parse(R"({"folder":"folder:notes-daily","date":"2026-10-20"})"));
  EXPECT_EQ(v.body("note:2026-10-20"), "# Tuesday, 20 October 2026\n\n");

  r = v.run("note.daily", {{"date", "2026-10-20"}});
  // An existing note means no changes, yet the result still leads to it.
  EXPECT_TRUE(r.result["changes"].empty());
  EXPECT_EQ(r.result["nav"], "#/notes/2026-10-20");

  // Last year's note of the same weekday and date is named with its year.
  v.run("page.create", {{"id", "note:other"}, {"type", "note"}, {"title", "Wed 21. 10."}});
  // The clash alters the title alone; the identifier still comes from the date.
  v.run("note.daily", {{"date", "2026-10-21"}});
  EXPECT_EQ(v.rec("note:2026-10-21")["title"], "Wed 21. 10. 2026");

  // 30 February has the right shape but is no real day. A missing date is refused in the same
  // words.
  expectRefusals(v, {{"note.daily", {{"date", "2026-02-30"}}, "invalid", "Bad date", "date"},
                     {"note.daily", Json::object(), "invalid", "Bad date", "date"}});
}

// Without a description the event record itself takes the body. The identifier sent along makes no
// new record but joins the event's ids, so note:m1 leads to event:standup from then on.
TEST(NoteMeeting, AnEventBecomesItsOwnNote) {
  Vault v;
  v.put(item("event:standup", "Standup", {{"time", timed()}}));
  ExecResult r = runThenUndo(v, "note.meeting", {{"eventId", "event:standup"}, {"id", "note:m1"}});
  EXPECT_EQ(r.result["toast"]["text"], "Created Standup · 21. 10.");
  EXPECT_EQ(r.result["nav"], "#/notes/standup-21-10");
  EXPECT_EQ(r.result["activity"][0]["text"], "Created Standup · 21. 10.");
  v.run("note.meeting", {{"eventId", "event:standup"}, {"id", "note:m1"}});
  const Json event = v.rec("event:standup");
  // The slug is the title in lower case with its punctuation reduced to hyphens: "Standup · 21.
  // 10." gives standup-21-10.
  EXPECT_EQ(event["body"], Json::parse(R"({"folder":"folder:notes-meetings","title":"Standup · 21. 10.","slug":"standup-21-10"})"));
  EXPECT_EQ(event["ids"], Json::array({"note:m1"}));
  EXPECT_EQ(event["aliases"], Json::array({"Standup · 21. 10."}));
  EXPECT_EQ(v.body("event:standup"), "# Standup · 21. 10.\n\n");

  // The next time the event's note is where it leads; the note's identifier finds it.
  r = v.run("note.meeting", {{"eventId", "note:m1"}, {"id", "note:m2"}});
  // The event already has its note, so note:m2 is not used.
  EXPECT_TRUE(r.result["changes"].empty());
  EXPECT_EQ(r.result["nav"], "#/notes/standup-21-10");
}

// An event that has a description keeps it and gets no body. The note becomes a record of its own
// that points back through its about link.
TEST(NoteMeeting, AnEventWithADescriptionGetsANoteAboutIt) {
  Vault v;
  v.put(item("event:review", "Review", {{"time", timed("Agenda: budget")}}));
  v.put(item("event:review2", "Review", {{"time", timed()}}));
  v.run("note.meeting", {{"eventId", "event:review"}, {"id", "note:r1"}});
  const Json note = v.rec("note:r1");
  EXPECT_EQ(note["title"], "Review · 21. 10.");
  EXPECT_EQ(note["links"], Json::parse(R"({"about":"event:review"})"));
  EXPECT_EQ(note["body"]["folder"], "folder:notes-meetings");
  EXPECT_FALSE(v.rec("event:review").contains("body"));
  ExecResult r = v.run("note.meeting", {{"eventId", "event:review"}, {"id", "note:r9"}});
  // note:r9 is not created, because the event already has note:r1 about it.
  EXPECT_TRUE(r.result["changes"].empty());
  EXPECT_EQ(r.result["nav"], "#/notes/review-21-10");

  // Another meeting of the same title on the same day: the year tells them apart.
  r = v.run("note.meeting", {{"eventId", "event:review2"}, {"id", "note:r2"}});
  // The title "Review · 21. 10." belongs to note:r1, a separate record, and still counts as taken
  // for the event. The year goes into the slug as well.
  EXPECT_EQ(v.rec("event:review2")["body"]["title"], "Review · 21. 10. 2026");
  EXPECT_EQ(r.result["nav"], "#/notes/review-21-10-2026");

  v.put(item("todo:t", "Plain", {{"task", {{"status", "todo"}, {"done", nullptr}}}}));
  // This event would be accepted, which leaves the person: identifier as the reason for the
  // refusal.
  v.put(item("event:x", "X", {{"time", timed("has text")}}));
  expectRefusals(v, {
                        {"note.meeting", {{"eventId", "event:none"}, {"id", "note:a"}}, "not-found", "Event not found", ""},
                        {"note.meeting", {{"eventId", "todo:t"}, {"id", "note:a"}}, "not-found", "Event not found", ""},
                        {"note.meeting", {{"eventId", "event:x"}, {"id", "person:a"}}, "invalid", "Bad id", "id"},
                    });
}

// Filing changes the folder in the note's body. The toast and the activity entry both use the
// folder's title, not its identifier.
TEST(BodyFile, MovesNotesBetweenNotesFolders) {
  Vault v;
  v.run("page.create", {{"id", "note:a"}, {"type", "note"}, {"title", "A"}});
  ExecResult r = runThenUndo(v, "body.file", {{"id", "note:a"}, {"folder", "folder:notes-ideas"}});
  EXPECT_EQ(r.result["toast"]["text"], "Moved to Ideas");
  EXPECT_EQ(r.result["activity"][0]["verb"], "moved");
  EXPECT_EQ(r.result["activity"][0]["text"], "Moved to Ideas");
  v.run("body.file", {{"id", "note:a"}, {"folder", "folder:notes-ideas"}});
  EXPECT_EQ(v.rec("note:a")["body"]["folder"], "folder:notes-ideas");
  // Filing a note where it already lies is accepted and changes nothing.
  EXPECT_TRUE(v.run("body.file", {{"id", "note:a"}, {"folder", "folder:notes-ideas"}}).result["changes"].empty());

  // The event has a time but no body, so there is nothing to file. The other two refusals concern
  // the target: a wiki folder and a record that is no folder get the same message.
  v.put(item("event:e", "E", {{"time", timed()}}));
  expectRefusals(v, {
                        {"body.file", {{"id", "event:e"}, {"folder", "folder:notes-ideas"}}, "invalid",
                         "Only notes are filed in folders", ""},
                        {"body.file", {{"id", "note:a"}, {"folder", "folder:wiki-topics"}}, "invalid", "Pick a Notes folder",
                         "folder"},
                        {"body.file", {{"id", "note:a"}, {"folder", "person:me"}}, "invalid", "Pick a Notes folder", "folder"},
                    });
}

}  // namespace
}  // namespace sarn::ops
