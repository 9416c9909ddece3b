// undo and redo: the ops end to end, and the field-by-field merge.
#include <gtest/gtest.h>

#include "ops/undo_merge.h"
#include "ops_fixture.h"

namespace sarn::ops {
namespace {

using testing::item;
using testing::Vault;

// Checks undo and redo at two levels. The UndoOp tests run whole ops in a Vault and undo one by
// its transaction id, while the UndoMerge tests hand undoMerge a journal entry built by hand and
// look at the changes and the skipped count. Both rest on one rule: a field goes back only if it
// still holds what the undone op left there, otherwise it is kept and counted. The id here is
// built from v.count, so it has to be taken right after the run it names, before another run moves
// it on.
std::string lastTx(const Vault& v) { return "tx" + std::to_string(1000000000 + v.count); }

TEST(UndoOp, UndoesOneFieldAndKeepsLaterChanges) {
  Vault v;
  v.run("page.create", {{"id", "project:p"}, {"type", "project"}, {"title", "Boat"}, {"boundFolderId", "folder:pb"}});
  v.run("prop.set", {{"id", "project:p"}, {"key", "rate"}, {"value", "80"}});
  std::string rateTx = lastTx(v);
  v.run("prop.set", {{"id", "project:p"}, {"key", "status"}, {"value", "Paused"}});
  // The journal has rate absent before and set after, so undoing removes the key. The status was
  // written by a later transaction and is no part of this one.
  ExecResult r = v.run("undo", {{"txId", rateTx}});
  EXPECT_FALSE(v.rec("project:p").contains("rate"));
  EXPECT_EQ(v.rec("project:p")["status"], "Paused");
  // An undo offers no undo of its own: the toast and the undoable flag both say so.
  EXPECT_EQ(r.result["toast"], Json::parse(R"({"text":"Undone","undo":false})"));
  EXPECT_FALSE(r.result["undoable"].get<bool>());
  EXPECT_EQ(r.result["activity"][0]["verb"], "undid");
  EXPECT_EQ(r.result["activity"][0]["subject"], "project:p");
  EXPECT_EQ(r.result["activity"][0]["text"], "Undid prop.set");

  // Setting the rate twice and undoing the first change keeps the second.
  v.run("prop.set", {{"id", "project:p"}, {"key", "rate"}, {"value", "50"}});
  // Rate was absent before this write, since the undo above removed it. Undoing it would drop the
  // field again, but 60 has replaced 50 by then, stored as 6000, so the value no longer matches
  // and is left alone.
  std::string first = lastTx(v);
  v.run("prop.set", {{"id", "project:p"}, {"key", "rate"}, {"value", "60"}});
  r = v.run("undo", {{"txId", first}});
  EXPECT_EQ(v.rec("project:p")["rate"], 6000);
  EXPECT_EQ(r.result["toast"]["text"], "Undone · 1 field changed since; kept");
  // An undo that skips everything still succeeds, with nothing to write.
  EXPECT_TRUE(r.result["changes"].empty());
}

TEST(UndoOp, UndoRemovesACreatedRecordAndRedoBringsItBackWithItsIdentifier) {
  Vault v;
  ExecResult created = v.run("page.create", {{"id", "project:p"}, {"type", "project"}, {"title", "Boat"},
                                             {"boundFolderId", "folder:pb"}});
  // Undo and redo below both take the id of the original creation, not that of the undo.
  std::string tx = lastTx(v);
  Json project = v.rec("project:p");
  ExecResult r = v.run("undo", {{"txId", tx}});
  EXPECT_TRUE(v.rec("project:p").is_null());
  // The folder was created by the same op as the project, so one undo removes both.
  EXPECT_TRUE(v.rec("folder:pb").is_null());
  EXPECT_EQ(r.result["toast"]["text"], "Undone: Created project Boat");
  EXPECT_EQ(r.result["nav"], "#/projects/boat");
  r = v.run("redo", {{"txId", tx}});
  // Compares the whole record, so redo has to restore each field as it was and not just the id.
  EXPECT_EQ(v.rec("project:p"), project);
  EXPECT_EQ(r.result["toast"]["text"], "Redone: Created project Boat");
  EXPECT_TRUE(r.result["activity"].empty());
}

TEST(UndoOp, MissingJournalEntry) {
  Vault v;
  // An unknown id is refused rather than ignored, and redo gives the same message as undo.
  OpError e = v.fail("undo", {{"txId", "tx-gone"}});
  EXPECT_EQ(e.code, "not-found");
  EXPECT_EQ(e.message, "Undo is no longer available");
  EXPECT_EQ(v.fail("redo", {{"txId", "tx-gone"}}).message, "Undo is no longer available");
}

TEST(UndoOp, BodiesChangedSinceAreKept) {
  Vault v;
  // The journal of the middle write holds one before and two after. The body then reads three,
  // which is not two, so undo leaves it and counts it as one changed field.
  v.put(item("note:n", "Ideas", {{"body", {{"folder", "folder:notes-inbox"}}}}), "one");
  v.run("body.set", {{"id", "note:n"}, {"body", "two"}});
  std::string tx = lastTx(v);
  v.run("body.set", {{"id", "note:n"}, {"body", "three"}});
  ExecResult r = v.run("undo", {{"txId", tx}});
  EXPECT_EQ(*v.body("note:n"), "three");
  EXPECT_EQ(r.result["toast"]["text"], "Undone · 1 field changed since; kept");
}

// One journaled change to a record. A null before stands for a creation.
Json change(const std::string& id, const Json& before, const Json& after) {
  return Json{{"kind", "rec"}, {"id", id}, {"before", before}, {"after", after}};
}

TEST(UndoMerge, FieldBySubFieldAndRemindersByKey) {
  const Json base = item("todo:a", "Call", {});
  // Each call copies base and replaces whole top-level fields, so a row has to spell out a nested
  // object in full, and base stays the same for the rows after it.
  auto with = [&](const Json& fields) {
    Json r = base;
    for (auto it = fields.begin(); it != fields.end(); ++it) r[it.key()] = it.value();
    return r;
  };
  // Each row is merged as an undo. In the first, day went from 20 to 21 and still reads 21, so it
  // returns to 20; status did not change in the op, so the later doing stands. In the second, day
  // reads 22 instead of 21, so it stays and skipped is 1. Reminders are matched by key, not by
  // position, so r3 in front of r1 does not disturb the merge.
  struct Case {
    const char* name;
    Json before, after, current;  // journaled change and the record now
    Json expected;                // the merged record (null: no change)
    int skipped;
  } cases[] = {
      {"task day undone, later status kept",
       with({{"task", {{"status", "todo"}, {"day", "2026-10-20"}}}}),
       with({{"task", {{"status", "todo"}, {"day", "2026-10-21"}}}}),
       with({{"task", {{"status", "doing"}, {"day", "2026-10-21"}}}}),
       with({{"task", {{"status", "doing"}, {"day", "2026-10-20"}}}}), 0},
      {"sub-field changed since is kept",
       with({{"task", {{"day", "2026-10-20"}}}}), with({{"task", {{"day", "2026-10-21"}}}}),
       with({{"task", {{"day", "2026-10-22"}}}}), Json(), 1},
      {"added sub-field removed",
       with({{"time", {{"start", "2026-10-20T09:00"}}}}),
       with({{"time", {{"start", "2026-10-20T09:00"}, {"location", "Home"}}}}),
       with({{"time", {{"start", "2026-10-20T09:00"}, {"location", "Home"}}}}),
       with({{"time", {{"start", "2026-10-20T09:00"}}}}), 0},
      {"plain field restored, stamps ignored",
       with({{"title", "Call"}, {"updated", "x"}}), with({{"title", "Ring"}, {"updated", "y"}}),
       with({{"title", "Ring"}}), with({{"title", "Call"}}), 0},
      {"field added by the op removed",
       base, with({{"links", {{"project", "project:p"}}}}), with({{"links", {{"project", "project:p"}}}}), base, 0},
      {"reminder added by the op removed; one added since kept",
       with({{"reminders", Json::parse(R"([{"key":"r1","at":"a"}])")}}),
       with({{"reminders", Json::parse(R"([{"key":"r1","at":"a"},{"key":"r2","at":"b"}])")}}),
       with({{"reminders", Json::parse(R"([{"key":"r3","at":"c"},{"key":"r1","at":"a"},{"key":"r2","at":"b"}])")}}),
       with({{"reminders", Json::parse(R"([{"key":"r3","at":"c"},{"key":"r1","at":"a"}])")}}), 0},
      {"reminder removed by the op comes back at the end; entry edited since is merged",
       with({{"reminders", Json::parse(R"([{"key":"r1","at":"a","done":false},{"key":"r2","at":"b"}])")}}),
       with({{"reminders", Json::parse(R"([{"key":"r1","at":"a2","done":false}])")}}),
       with({{"reminders", Json::parse(R"([{"key":"r1","at":"a2","done":true}])")}}),
       with({{"reminders", Json::parse(R"([{"key":"r1","at":"a","done":true},{"key":"r2","at":"b"}])")}}), 0},
      {"last reminder removed drops the field",
       base, with({{"reminders", Json::parse(R"([{"key":"r1"}])")}}),
       with({{"reminders", Json::parse(R"([{"key":"r1"}])")}}), base, 0},
  };
  for (const auto& c : cases) {
    Vault v;
    v.put(c.current);
    Json journaled = {{"txId", "t"}, {"op", "x"}, {"changes", Json::array({change("todo:a", c.before, c.after)})}};
    // The last argument picks the direction, true for undo and false for redo. The time and writer
    // before it become the stamps of the merged record.
    UndoMerge m = undoMerge(journaled, *v.state, "2026-10-21T12:00:00", "ollen/cli", true);
    EXPECT_EQ(m.skipped, c.skipped) << c.name;
    if (c.expected.is_null()) {
      EXPECT_TRUE(m.changes.empty()) << c.name;
      // There is no change to look at, and changes[0] below would read past the end.
      continue;
    }
    ASSERT_EQ(m.changes.size(), 1u) << c.name;
    Json merged = m.changes[0].after;
    EXPECT_EQ(merged["updated"], "2026-10-21T12:00:00") << c.name;
    EXPECT_EQ(merged["updatedBy"], "ollen/cli") << c.name;
    // The rows leave the stamps out of what they expect. Both were checked above, so they are
    // copied over to let the rest be compared as text.
    Json expected = c.expected;
    expected["updated"] = merged["updated"];
    expected["updatedBy"] = merged["updatedBy"];
    EXPECT_EQ(merged.dump(), expected.dump()) << c.name;
  }
}

TEST(UndoMerge, CreatedAndDeletedRecords) {
  Vault v;
  Json a = item("todo:a", "A", {{"task", {{"status", "todo"}, {"done", nullptr}}}});
  Json created = {{"changes", Json::array({change("todo:a", Json(), a)})}};
  // Undoing a creation deletes the record if it still exists; redo recreates it.
  UndoMerge m = undoMerge(created, *v.state, "n", "w", true);
  // The record was never put in the vault, so there is nothing to delete, and that does not count
  // as skipped.
  EXPECT_TRUE(m.changes.empty());
  EXPECT_EQ(m.skipped, 0);
  m = undoMerge(created, *v.state, "n", "w", false);
  ASSERT_EQ(m.changes.size(), 1u);
  // Redoing a creation brings back the journaled record as it was.
  EXPECT_EQ(m.changes[0].after, a);
  v.put(a);
  m = undoMerge(created, *v.state, "n", "w", false);  // exists again: kept
  EXPECT_EQ(m.skipped, 1);
  Json edited = {{"changes", Json::array({change("todo:b", a, a)})}};
  m = undoMerge(edited, *v.state, "n", "w", true);  // gone since: skipped
  EXPECT_TRUE(m.changes.empty());
  // The two sides differ in more than one field here, yet a record that is gone counts as a single
  // skip.
  Json changedGone = {{"changes", Json::array({change("todo:b", a, item("todo:b", "B", {}))})}};
  EXPECT_EQ(undoMerge(changedGone, *v.state, "n", "w", true).skipped, 1);
}

}  // namespace
}  // namespace sarn::ops
