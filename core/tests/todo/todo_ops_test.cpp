// The todo family through execOp: main paths, refusals with their messages,
// the prop.set rewrites, and undo giving back the document exactly.
#include <gtest/gtest.h>

#include <functional>

#include "../ops/ops_fixture.h"
#include "ops/support.h"

namespace sarn::ops::testing {
namespace {

// A seeded vault (today 2026-10-20, a Tuesday, 10:00) with project Acme (#acme),
// place Home (#home) and Ana (@ana).
struct Todos : Vault {
  Todos() {
    run("page.create", {{"id", "project:acme"}, {"type", "project"}, {"title", "Acme"}, {"boundFolderId", "folder:acme"}});
    run("page.create", {{"id", "project:kos"}, {"type", "project"}, {"title", "Kos"}, {"boundFolderId", "folder:kos"}});
    run("page.create", {{"id", "place:home"}, {"type", "place"}, {"title", "Home"}, {"boundFolderId", "folder:home"}});
    run("page.create", {{"id", "person:ana"}, {"type", "person"}, {"title", "Ana Novak"}});
  }
  Json add(const std::string& id, const std::string& text, Json fields = Json::object()) {
    return run("todo.add", {{"id", id}, {"text", text}, {"fields", fields}}).result;
  }
  // Returns a copy, so call it again after an operation to see the new state.
  Json task(const std::string& id) const { return rec(id)["task"]; }
  // A missing toast reads as an empty string, which lets a table expect "no toast" with "".
  std::string toast(const Json& result) const { return result.contains("toast") ? result["toast"]["text"].get<std::string>() : ""; }
};

// Records without their stamps, for comparing documents before and after undo.
Json records(const Vault& v) {
  Json out = Json::object();
  for (const auto& [id, rec] : v.state->recs()) {
    // Copies the record first, so erasing the stamps leaves the vault's own record alone.
    Json r = *rec;
    r.erase("updated");
    r.erase("updatedBy");
    out[id] = r;
  }
  return out;
}

TEST(TodoAdd, CapturesTheTypedLine) {
  Todos v;
  Json r = v.add("todo:call", "Call @ana tomorrow 14:00 #acme");
  Json t = v.rec("todo:call");
  // The mention stays in the title and also becomes a link, while the project tag is taken out and
  // lives on only in the links.
  EXPECT_EQ(t["title"], "Call @ana");
  // With no duration typed the end is 30 minutes after the start.
  EXPECT_EQ(t["time"], Json({{"start", "2026-10-21T14:00:00"}, {"end", "2026-10-21T14:30:00"}, {"allDay", false},
                             {"source", "orra"}}));
  EXPECT_EQ(t["task"]["status"], "todo");
  EXPECT_EQ(t["task"]["rank"], "a0");
  EXPECT_FALSE(t["task"].contains("day"));
  EXPECT_EQ(t["links"], Json({{"people", {"person:ana"}}, {"project", "project:acme"}}));
  EXPECT_EQ(v.toast(r), "Added Call @ana \u00b7 Acme \u00b7 Tomorrow 14:00");
  EXPECT_EQ(r["toast"]["name"], "Call @ana");
  EXPECT_EQ(r["activity"][0]["text"], "Added Call @ana");

  // A new todo sorts first; a duration given shows the end; a deadline other
  // than the day is named; a reminder too.
  r = v.add("todo:two", "Review contract for 45m due 2026-10-23 remind 1h", {{"day", "2026-10-22"}, {"time", "09:00"}});
  EXPECT_EQ(v.task("todo:two")["rank"], "Zz");
  EXPECT_EQ(v.rec("todo:two")["time"]["end"], "2026-10-22T09:45:00");
  // One hour before is stored as -60 minutes, not as a clock time, so the toast works out 08:00
  // from the 09:00 start.
  EXPECT_EQ(v.rec("todo:two")["reminders"], Json::array({{{"offset", -60}, {"key", "r1"}}}));
  EXPECT_EQ(v.toast(r), "Added Review contract \u00b7 Thu 09:00\u201309:45 \u00b7 due Fri \u00b7 reminder 08:00");

  // A repeat without a day plans today; notes become a body in the inbox.
  v.add("todo:rep", "Water plants every week", {{"notes", "Kitchen and balcony"}});
  EXPECT_EQ(v.task("todo:rep")["day"], "2026-10-20");
  EXPECT_EQ(v.task("todo:rep")["repeat"], "weekly");
  EXPECT_EQ(v.rec("todo:rep")["body"]["folder"], "folder:notes-inbox");
  EXPECT_EQ(v.body("todo:rep"), "Kitchen and balcony");

  // Reminders from the assistant wait for acceptance.
  v.run("todo.add", {{"id", "todo:ag"}, {"text", "Pay invoice remind 09:00"}}, actor("agent/claude"));
  EXPECT_EQ(v.rec("todo:ag")["reminders"][0]["accept"], false);
  // A project given in the fields becomes the context.
  v.add("todo:p", "Draft", {{"project", "project:kos"}});
  EXPECT_EQ(v.rec("todo:p")["links"], Json({{"project", "project:kos"}}));
  EXPECT_EQ(v.task("todo:p")["inbox"], false);
}

// Each row breaks a single rule, so the message shows which check refused it. The project row is
// about a conflict: the tag names Acme and the field names Kos, and neither wins.
TEST(TodoAdd, Refusals) {
  Todos v;
  struct Case {
    Json args;
    std::string message;
  } cases[] = {
      {{{"id", "person:x"}, {"text", "Call"}}, "Bad todo id"},
      {{{"id", "todo:x"}, {"text", "   "}}, "A todo can't be empty"},
      {{{"id", "todo:x"}, {"text", "Call"}, {"fields", {{"day", "2026-02-30"}}}}, "Bad day"},
      {{{"id", "todo:x"}, {"text", "Call"}, {"fields", {{"repeat", "fortnightly"}}}}, "Choose a supported repeat rule"},
      {{{"id", "todo:x"}, {"text", "Call"}, {"fields", {{"status", "later"}}}}, "Bad status"},
      {{{"id", "todo:x"}, {"text", "Call"}, {"fields", {{"project", "person:ana"}}}}, "Pick a project"},
      {{{"id", "todo:x"}, {"text", "Call #acme"}, {"fields", {{"project", "project:kos"}}}},
       "A todo has one project, and its context names another one. Pick one of them."},
      {{{"id", "todo:x"}, {"text", "Call"}, {"fields", {{"someday", "yes"}}}}, "Choose a planning list"},
      {{{"id", "todo:x"}, {"text", "Call"}, {"fields", {{"evening", "tonight"}}}}, "Choose a real evening date"},
      {{{"id", "todo:x"}, {"text", "Call"}, {"fields", {{"time", "25:00"}}}}, "Bad time"},
      {{{"id", "todo:x"}, {"text", "Call"}, {"fields", {{"duration", 0}}}}, "Bad duration"},
  };
  for (const auto& c : cases) EXPECT_EQ(v.fail("todo.add", c.args).message, c.message) << c.args.dump();
  // The error also names the argument at fault, not just the message.
  EXPECT_EQ(v.fail("todo.add", {{"id", "todo:x"}, {"text", ""}}).field, "text");
}

TEST(TodoLifecycle, CompletingARepeatingTodoCreatesTheNextOne) {
  Todos v;
  v.add("todo:rent", "Pay rent #acme every month", {{"day", "2026-01-31"}, {"deadline", "2026-02-02"}});
  Json r = v.run("todo.toggle", {{"id", "todo:rent"}, {"nextId", "todo:rent2"}}).result;
  EXPECT_EQ(v.toast(r), "Done \u00b7 Pay rent");
  EXPECT_EQ(v.task("todo:rent")["status"], "done");
  EXPECT_EQ(v.task("todo:rent")["done"], "2026-10-20T10:00:00");
  EXPECT_EQ(v.task("todo:rent")["repeatNext"], "todo:rent2");
  Json next = v.rec("todo:rent2");
  EXPECT_EQ(next["title"], "Pay rent");
  EXPECT_EQ(next["task"]["day"], "2026-02-28");
  // The deadline keeps its distance from the day: February 2 was two days after January 31, and
  // two days after February 28 is March 2.
  EXPECT_EQ(next["task"]["deadline"], "2026-03-02");
  // The short "monthly" became a long rule here, because it has to remember the 31 that February
  // couldn't hold.
  EXPECT_EQ(next["task"]["repeat"], R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":31})");
  // The successor takes over the rank, so it sorts where the finished one stood.
  EXPECT_EQ(next["task"]["rank"], v.task("todo:rent")["rank"]);
  EXPECT_EQ(next["links"], Json({{"project", "project:acme"}}));
  v.run("todo.toggle", {{"id", "todo:rent2"}, {"nextId", "todo:rent3"}});
  EXPECT_EQ(v.task("todo:rent3")["day"], "2026-03-31");

  // Reopening and completing again makes no second next todo.
  r = v.run("todo.toggle", {{"id", "todo:rent"}}).result;
  EXPECT_EQ(v.toast(r), "Reopened Pay rent");
  // Reopening leaves the done key in place with null as its value.
  EXPECT_TRUE(v.task("todo:rent")["done"].is_null());
  v.run("todo.toggle", {{"id", "todo:rent"}, {"nextId", "todo:again"}});
  EXPECT_TRUE(v.rec("todo:again").is_null());

  // A series with one occurrence left ends; a weekdays todo done on Friday comes back Monday.
  v.add("todo:last", "Last one", {{"day", "2026-10-20"}, {"repeat", R"(velto:{"unit":"day","interval":1,"basis":"schedule","remaining":1})"}});
  v.run("todo.toggle", {{"id", "todo:last"}, {"nextId", "todo:none"}});
  EXPECT_TRUE(v.rec("todo:none").is_null());
  v.add("todo:wd", "Standup", {{"day", "2026-10-16"}, {"time", "09:00"}, {"repeat", "weekdays"}, {"reminder", {{"offset", -5}}}});
  v.run("todo.toggle", {{"id", "todo:wd"}, {"nextId", "todo:wd2"}});
  // The start time moves along with the day and keeps its 09:00. The reminder is an offset, so it
  // is carried over unchanged and follows the new start.
  EXPECT_EQ(v.rec("todo:wd2")["time"]["start"], "2026-10-19T09:00:00");
  EXPECT_EQ(v.rec("todo:wd2")["reminders"], Json::array({{{"offset", -5}, {"key", "r1"}}}));
}

TEST(TodoLifecycle, StatusesMovesAndPrerequisites) {
  Todos v;
  v.add("todo:a", "Write report");
  v.add("todo:b", "Send report");
  Json b = v.rec("todo:b");
  b["task"]["blockedBy"] = Json::array({"todo:a"});
  v.put(b);
  EXPECT_EQ(v.fail("todo.toggle", {{"id", "todo:b"}}).message,
            "Complete or remove the prerequisites before finishing this task");

  struct Step {
    const char* op;
    Json args;
    std::string toast;  // empty: no toast
    // Checked after every row, also after moves that give no status, so a project change that
    // disturbed the status would show.
    std::string status;
  } steps[] = {
      {"todo.status", {{"id", "todo:a"}, {"status", "doing"}}, "Moved Write report to Doing", "doing"},
      {"task.setStatus", {{"id", "todo:a"}, {"status", "done"}}, "Done \u00b7 Write report", "done"},
      {"todo.status", {{"id", "todo:a"}, {"status", "waiting"}}, "Reopened Write report \u00b7 Waiting", "waiting"},
      {"todo.status", {{"id", "todo:a"}, {"status", "waiting"}}, "", "waiting"},
      {"todo.move", {{"id", "todo:a"}, {"rank", "a5"}, {"status", "done"}}, "Done \u00b7 Write report", "done"},
      {"task.move", {{"id", "todo:a"}, {"project", "project:acme"}}, "Moved Write report to Acme", "done"},
      {"todo.move", {{"id", "todo:a"}, {"project", nullptr}}, "Moved Write report to No project", "done"},
  };
  for (const auto& s : steps) {
    Json r = v.run(s.op, s.args).result;
    EXPECT_EQ(v.toast(r), s.toast) << s.op << " " << s.args.dump();
    EXPECT_EQ(v.task("todo:a")["status"], s.status) << s.op << " " << s.args.dump();
  }
  // Set by the fifth row; the two project moves after it must not touch the rank.
  EXPECT_EQ(v.task("todo:a")["rank"], "a5");
  // The project was the only link, so clearing it removes the whole links object instead of
  // leaving an empty one.
  EXPECT_FALSE(v.rec("todo:a").contains("links"));
  // Now that the prerequisite is done, the dependent one may finish.
  v.run("todo.toggle", {{"id", "todo:b"}});
  EXPECT_EQ(v.task("todo:b")["status"], "done");

  EXPECT_EQ(v.fail("todo.status", {{"id", "todo:a"}, {"status", "later"}}).message, "Pick a status");
  // "a0V0" has the right characters but ends its fraction in 0, which isValidRank refuses.
  EXPECT_EQ(v.fail("todo.move", {{"id", "todo:a"}, {"rank", "a0V0"}}).message, "Bad position");
  EXPECT_EQ(v.fail("todo.move", {{"id", "todo:a"}, {"project", "place:home"}}).message, "Pick a project");
  OpError missing = v.fail("todo.toggle", {{"id", "todo:nothing"}});
  EXPECT_EQ(missing.code, "not-found");
  EXPECT_EQ(missing.message, "Todo not found");
}

// The clock stands at 2026-10-20 10:00, and the fate of a reminder depends on its kind. An offset
// follows the plan and is dropped once its moment has passed; a fixed moment doesn't depend on the
// plan and outlives it.
TEST(TodoPlanning, PlanUnplanAndTheReminder) {
  Todos v;
  // With no time the offset counts from 09:00, so this reminder falls at 08:45, already past.
  // Adding keeps it all the same, and the next step still finds it.
  v.add("todo:t", "Call the bank", {{"day", "2026-10-20"}, {"reminder", {{"offset", -15}}}});
  // Moving the plan moves the offset reminder with it.
  Json r = v.run("todo.plan", {{"id", "todo:t"}, {"day", "2026-10-21"}, {"time", "14:00"}}).result;
  EXPECT_EQ(v.toast(r), "Planned Call the bank \u00b7 Tomorrow 14:00 \u00b7 reminder 13:45");
  EXPECT_EQ(v.rec("todo:t")["time"]["end"], "2026-10-21T14:30:00");
  EXPECT_EQ(r["activity"][0]["text"], "Planned for 2026-10-21 14:00");
  // A plan whose reminder moment has passed drops the reminder.
  r = v.run("todo.plan", {{"id", "todo:t"}, {"day", "2026-10-20"}, {"time", "10:10"}}).result;
  // 10:10 minus 15 minutes is 09:55, five minutes before the clock, so the reminder goes.
  EXPECT_EQ(v.toast(r), "Planned Call the bank \u00b7 Today 10:10 \u00b7 reminder removed");
  EXPECT_FALSE(v.rec("todo:t").contains("reminders"));
  // An at reminder on another day stays.
  v.run("todo.remind", {{"id", "todo:t"}, {"reminder", {{"at", "2026-10-25T08:00"}}}});
  r = v.run("todo.unplan", {{"id", "todo:t"}}).result;
  EXPECT_EQ(v.toast(r), "Unplanned Call the bank \u00b7 reminder stays 25. 10. 08:00");
  EXPECT_FALSE(v.rec("todo:t").contains("time"));
  EXPECT_FALSE(v.task("todo:t").contains("day"));
  // Unplanning what has no plan is no error: it succeeds with an empty list of changes.
  EXPECT_TRUE(v.run("todo.unplan", {{"id", "todo:t"}}).result["changes"].empty());

  EXPECT_EQ(v.fail("todo.plan", {{"id", "todo:t"}, {"day", "soon"}}).message, "Pick a day");
  EXPECT_EQ(v.fail("todo.plan", {{"id", "todo:t"}, {"day", "2026-10-21"}, {"time", "9"}}).message, "Bad time");
  EXPECT_EQ(v.fail("todo.plan", {{"id", "todo:t"}, {"day", "2026-10-21"}, {"duration", -5}}).message, "Bad duration");
}

// Takes one reminder through proposal, acceptance, snooze and removal. The actor matters: set by
// the agent it waits with accept false and shows no toast.
TEST(TodoReminders, RemindSnoozeAccept) {
  Todos v;
  v.add("todo:t", "Call the bank", {{"day", "2026-10-21"}});
  Json r = v.run("todo.remind", {{"id", "todo:t"}, {"reminder", {{"offset", -30}}}}, actor("agent/claude")).result;
  EXPECT_FALSE(r.contains("toast"));
  EXPECT_EQ(v.rec("todo:t")["reminders"], Json::array({{{"offset", -30}, {"key", "r1"}, {"accept", false}}}));
  r = v.run("todo.accept", {{"id", "todo:t"}}).result;
  EXPECT_EQ(r["activity"][0]["text"], "Accepted the reminder");
  // Accepting erases the accept key instead of setting it to true, so an accepted reminder looks
  // just like one that never had to wait.
  EXPECT_EQ(v.rec("todo:t")["reminders"], Json::array({{{"offset", -30}, {"key", "r1"}}}));
  r = v.run("todo.snooze", {{"id", "todo:t"}, {"until", "2026-10-21T09:30"}}).result;
  EXPECT_EQ(v.toast(r), "Snoozed until tomorrow 09:30");
  // The snooze is stored next to the offset, in the form it was given, without seconds.
  EXPECT_EQ(v.rec("todo:t")["reminders"][0]["snoozed"], "2026-10-21T09:30");
  // A null reminder means remove; it is not refused as a bad one.
  r = v.run("todo.remind", {{"id", "todo:t"}, {"reminder", nullptr}}).result;
  EXPECT_EQ(r["activity"][0]["text"], "Removed the reminder");
  EXPECT_FALSE(v.rec("todo:t").contains("reminders"));
  // Snoozing without a reminder adds one at that moment.
  v.run("todo.snooze", {{"id", "todo:t"}, {"until", "2026-10-20T18:00"}});
  EXPECT_EQ(v.rec("todo:t")["reminders"],
            Json::array({{{"at", "2026-10-20T18:00"}, {"key", "r1"}, {"snoozed", "2026-10-20T18:00"}}}));
  EXPECT_EQ(v.fail("todo.snooze", {{"id", "todo:t"}, {"until", "later"}}).message, "Pick when");
  // A reminder needs a form the operation knows, such as at or offset; "in" is neither.
  EXPECT_EQ(v.fail("todo.remind", {{"id", "todo:t"}, {"reminder", {{"in", 5}}}}).message, "Bad reminder");
}

TEST(TaskSetAndClear, MakingAndUnmakingTodos) {
  Todos v;
  v.put(item("note:n", "Ideas", {{"body", {{"folder", "folder:notes-inbox"}}}}), "# Ideas\n");
  Json r = v.run("task.set", {{"id", "note:n"}, {"repeat", "daily"}}).result;
  EXPECT_EQ(v.toast(r), "Made Ideas a todo");
  EXPECT_EQ(v.task("note:n")["day"], "2026-10-20");
  EXPECT_EQ(v.task("note:n")["status"], "todo");
  r = v.run("task.set", {{"id", "note:n"}, {"deadline", "2026-10-30"}, {"duration", "45"}}).result;
  EXPECT_FALSE(r.contains("toast"));
  // The duration came in as the text "45" and is stored as a number; a fraction such as 1.5 is
  // refused below.
  EXPECT_EQ(v.task("note:n")["duration"], 45);
  EXPECT_EQ(v.fail("task.set", {{"id", "person:ana"}, {"day", "2026-10-30"}}).message, "Only items can be todos");
  EXPECT_EQ(v.fail("task.set", {{"id", "note:n"}, {"day", "2026-13-01"}}).message, "Bad day");
  EXPECT_EQ(v.fail("task.set", {{"id", "note:n"}, {"duration", 1.5}}).message, "Bad duration");
  // The velto prefix is known but the rule has no fields, hence another message than for an
  // unknown name.
  EXPECT_EQ(v.fail("task.set", {{"id", "note:n"}, {"repeat", "velto:{}"}}).message, "Invalid repeat rule");

  r = v.run("task.clear", {{"id", "note:n"}}).result;
  EXPECT_EQ(v.toast(r), "Removed from Todos \u00b7 still in Notes");
  EXPECT_FALSE(v.rec("note:n").contains("task"));

  v.add("todo:e", "Dentist tomorrow 08:00");
  r = v.run("task.clear", {{"id", "todo:e"}}).result;
  EXPECT_EQ(v.toast(r), "Removed from Todos \u00b7 now an event on Personal");
  EXPECT_EQ(v.rec("todo:e")["time"]["calendar"], "Personal");
  v.add("todo:only", "Only a todo");
  EXPECT_EQ(v.fail("task.clear", {{"id", "todo:only"}}).message, "The todo is all this item has. Delete it instead.");
  v.add("todo:dep", "Depends");
  Json dep = v.rec("todo:dep");
  dep["task"]["blockedBy"] = Json::array({"todo:only"});
  v.put(dep);
  EXPECT_EQ(v.fail("task.clear", {{"id", "todo:only"}}).message, "Remove links from dependent tasks first");
}

TEST(TodoEdit, MentionsAndTags) {
  Todos v;
  v.add("todo:t", "Call");
  Json r = v.run("todo.edit", {{"id", "todo:t"}, {"text", "Call @ana about #home taxes"}}).result;
  EXPECT_FALSE(r.contains("toast"));
  EXPECT_EQ(v.rec("todo:t")["title"], "Call @ana about taxes");
  // The place tag leaves the title but is kept as a link, next to the person whose mention stays
  // in the text.
  EXPECT_EQ(v.rec("todo:t")["links"], Json({{"people", {"person:ana"}}, {"place", "place:home"}}));
  EXPECT_EQ(r["activity"][0]["text"], "Edited the todo");
  // The text no longer has the place tag, yet nothing changes: editing doesn't drop a link just
  // because its tag is absent from the new line.
  EXPECT_TRUE(v.run("todo.edit", {{"id", "todo:t"}, {"text", "Call @ana about taxes"}}).result["changes"].empty());
  EXPECT_EQ(v.fail("todo.edit", {{"id", "todo:t"}, {"text", " "}}).message, "A todo can't be empty");
}

TEST(TodoRewrites, PropSetReachesTheTodoOps) {
  Todos v;
  v.add("todo:t", "Call");
  struct Case {
    const char* key;
    Json value;
    std::function<void(const Json&)> check;
  } cases[] = {
      {"text", "Ring", [](const Json& t) { EXPECT_EQ(t["title"], "Ring"); }},
      {"day", "2026-10-22", [](const Json& t) { EXPECT_EQ(t["task"]["day"], "2026-10-22"); }},
      {"time", "16:00", [](const Json& t) { EXPECT_EQ(t["time"]["start"], "2026-10-22T16:00:00"); }},
      {"duration", "90", [](const Json& t) { EXPECT_EQ(t["time"]["end"], "2026-10-22T17:30:00"); }},
      {"deadline", "2026-10-30", [](const Json& t) { EXPECT_EQ(t["task"]["deadline"], "2026-10-30"); }},
      {"repeat", "weekly", [](const Json& t) { EXPECT_EQ(t["task"]["repeat"], "weekly"); }},
      {"time", "", [](const Json& t) {
         EXPECT_FALSE(t.contains("time"));
         EXPECT_EQ(t["task"]["day"], "2026-10-22");
       }},
      {"duration", "", [](const Json& t) { EXPECT_FALSE(t["task"].contains("duration")); }},
      {"day", "", [](const Json& t) { EXPECT_FALSE(t["task"].contains("day")); }},
  };
  for (const auto& c : cases) {
    Json r = v.run("prop.set", {{"id", "todo:t"}, {"key", c.key}, {"value", c.value}}).result;
    EXPECT_EQ(r["op"], "prop.set");
    c.check(v.rec("todo:t"));
  }
}

TEST(TodoUndo, UndoGivesBackTheDocument) {
  struct Case {
    const char* op;
    Json args;
  } cases[] = {
      {"todo.add", {{"id", "todo:new"}, {"text", "Call @ana tomorrow 14:00"}, {"fields", {{"notes", "n"}}}}},
      {"todo.edit", {{"id", "todo:t"}, {"text", "Ring #acme"}}},
      {"todo.toggle", {{"id", "todo:t"}, {"nextId", "todo:t2"}}},
      {"todo.status", {{"id", "todo:t"}, {"status", "waiting"}}},
      {"todo.move", {{"id", "todo:t"}, {"rank", "Zz"}, {"project", "project:kos"}}},
      {"task.set", {{"id", "todo:t"}, {"deadline", "2026-11-01"}}},
      {"task.clear", {{"id", "todo:timed"}}},
      {"todo.plan", {{"id", "todo:t"}, {"day", "2026-10-20"}, {"time", "10:05"}}},
      {"todo.unplan", {{"id", "todo:timed"}}},
      {"todo.remind", {{"id", "todo:t"}, {"reminder", {{"at", "2026-10-23T08:00"}}}}},
      {"todo.snooze", {{"id", "todo:t"}, {"until", "2026-10-21T08:00"}}},
      {"todo.accept", {{"id", "todo:ag"}}},
  };
  for (const auto& c : cases) {
    Todos v;
    v.add("todo:t", "Call every day", {{"day", "2026-10-21"}, {"reminder", {{"offset", -30}}}});
    v.add("todo:timed", "Dentist tomorrow 08:00");
    v.run("todo.add", {{"id", "todo:ag"}, {"text", "Pay remind 09:00"}}, actor("agent/claude"));
    // Taken after the setup, so undo is measured against the vault just before the operation under
    // test.
    const Json before = records(v);
    const auto bodies = v.body("todo:new");
    ExecResult r = v.run(c.op, c.args);
    // Without a change the comparison below would hold even if undo did nothing.
    ASSERT_FALSE(r.result["changes"].empty()) << c.op;
    EXPECT_TRUE(r.result["undoable"].get<bool>()) << c.op;
    v.run("undo", {{"txId", r.result["txId"]}});
    EXPECT_TRUE(util::deepEqual(records(v), before)) << c.op << "\n" << records(v).dump() << "\n" << before.dump();
    EXPECT_EQ(v.body("todo:new"), bodies) << c.op;
  }
}

}  // namespace
}  // namespace sarn::ops::testing
