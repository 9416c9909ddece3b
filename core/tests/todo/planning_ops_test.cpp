// The task-planning family (velto.*) through execOp.
#include <gtest/gtest.h>

#include "../ops/ops_fixture.h"
#include "json/json.h"
#include "ops/support.h"

namespace sarn::ops::testing {
namespace {

// Today is 2026-10-20 (a Tuesday), 10:00.
struct Planning : Vault {
  // Each test creates its own Planning, so it starts from one project bound to a folder and two
  // plain tasks, and nothing carries over from another test.
  Planning() {
    run("page.create", {{"id", "project:acme"}, {"type", "project"}, {"title", "Acme"}, {"boundFolderId", "folder:acme"}});
    add("todo:a", "Write report");
    add("todo:b", "Send report");
  }
  // The text is more than a title: later tests rely on "every day" in it to make a task recurring
  // and on "#acme" to place it in the project. Other properties go through fields.
  void add(const std::string& id, const std::string& text, Json fields = Json::object()) {
    run("todo.add", {{"id", id}, {"text", text}, {"fields", fields}});
  }
  // This returns a copy. Changing it does not touch the record; to set up a state by hand, edit a
  // copy of the whole record and store it with put.
  Json task(const std::string& id) const { return rec(id)["task"]; }
  Json config() const { return rec("settings:main")["veltoTodo"]; }
  // An operation without a toast gives an empty string, so a failed comparison shows up as a
  // normal test failure.
  std::string toast(const ExecResult& r) const {
    return r.result.contains("toast") ? r.result["toast"]["text"].get<std::string>() : "";
  }
  std::string message(const std::string& op, Json args) { return fail(op, std::move(args)).message; }
};

// One task goes through its edits in order, and later steps build on earlier ones. The checklist
// is checked after its second step is gone, and the recovery steps come last because an archived
// task refuses edits.
TEST(PlanningTask, DetailsChecklistAndRecovery) {
  Planning v;
  Json a = v.rec("todo:a");
  // Both flags are written straight into the record so that the next operation has something to
  // clear: giving the task an available date takes it out of Someday and the inbox.
  a["task"]["someday"] = true;
  a["task"]["inbox"] = true;
  v.put(a);
  v.run("velto.task", {{"id", "todo:a"}, {"patch", {{"available", "2026-10-25"}, {"estimate", 30}, {"priority", "high"}}}});
  Json t = v.task("todo:a");
  EXPECT_EQ(t["available"], "2026-10-25");
  EXPECT_EQ(t["estimate"], 30);
  EXPECT_FALSE(t.contains("someday"));
  EXPECT_FALSE(t.contains("inbox"));
  // A null in the patch removes the field; it is not stored as null.
  v.run("velto.task", {{"id", "todo:a"}, {"patch", {{"priority", nullptr}}}});
  EXPECT_FALSE(v.task("todo:a").contains("priority"));

  // A new key with a text adds a step, and the text is trimmed. The same operation with a known
  // key changes that step or removes it, and an unknown key without a text is refused.
  v.run("velto.check", {{"id", "todo:a"}, {"key", "s1"}, {"text", " Outline "}});
  v.run("velto.check", {{"id", "todo:a"}, {"key", "s2"}, {"text", "Draft"}});
  v.run("velto.check", {{"id", "todo:a"}, {"key", "s1"}, {"done", true}});
  v.run("velto.check", {{"id", "todo:a"}, {"key", "s2"}, {"remove", true}});
  EXPECT_EQ(v.task("todo:a")["checklist"], Json::parse(R"([{"id":"s1","text":"Outline","done":true}])"));

  // 30 February has the right shape, so its refusal shows that the date is checked against the
  // calendar. Purging is refused here because the task is still active.
  struct Refusal {
    const char* op;
    Json args;
    std::string message;
  } refusals[] = {
      {"velto.task", {{"id", "todo:none"}, {"patch", {{"estimate", 5}}}}, "Choose a task"},
      {"velto.task", {{"id", "todo:a"}, {"patch", {{"colour", "red"}}}}, "Check your planning choices"},
      {"velto.task", {{"id", "todo:a"}, {"patch", {{"available", "2026-02-30"}}}}, "Enter a real date"},
      {"velto.check", {{"id", "todo:a"}, {"key", "s9"}}, "Step not found"},
      {"velto.recover", {{"id", "todo:a"}, {"action", "burn"}}, "Unknown recovery action"},
      {"velto.recover", {{"id", "todo:a"}, {"action", "purge"}}, "Only a trashed task can be permanently deleted"},
  };
  for (const auto& r : refusals) EXPECT_EQ(v.message(r.op, r.args), r.message) << r.op << " " << r.args.dump();

  // Archive, restore, and purge once trashed.
  EXPECT_EQ(v.toast(v.run("velto.recover", {{"id", "todo:a"}, {"action", "archive"}})), "Task archived");
  EXPECT_FALSE(v.rec("todo:a")["archived"].is_null());
  EXPECT_EQ(v.message("velto.task", {{"id", "todo:a"}, {"patch", {{"estimate", 5}}}}), "Restore this task before editing");
  EXPECT_EQ(v.toast(v.run("velto.recover", {{"id", "todo:a"}, {"action", "restore"}})), "Task restored");
  EXPECT_TRUE(v.rec("todo:a")["archived"].is_null());
  // Deleting moves the task to the trash and stamps the day. The record stays, and this is the
  // state that a purge asks for.
  v.run("item.delete", {{"id", "todo:b"}});
  EXPECT_EQ(v.task("todo:b")["deleted"], "2026-10-20");
}

// The links are built up as b waits for a, then a waits for c. Letting c wait for b would close
// the circle through both, so the check has to follow the whole chain and not just the direct
// link.
TEST(PlanningTask, PrerequisitesRecoveryOfDependents) {
  Planning v;
  v.add("todo:c", "Proofread");
  ExecResult r = v.run("velto.dependency", {{"id", "todo:b"}, {"prerequisite", "todo:a"}});
  EXPECT_EQ(v.task("todo:b")["blockedBy"], Json::array({"todo:a"}));
  EXPECT_EQ(r.result["activity"][0]["text"], "Changed task prerequisites");
  v.run("velto.dependency", {{"id", "todo:a"}, {"prerequisite", "todo:c"}});
  EXPECT_EQ(v.message("velto.dependency", {{"id", "todo:c"}, {"prerequisite", "todo:b"}}),
            "Task prerequisites cannot form a cycle");
  EXPECT_EQ(v.message("velto.dependency", {{"id", "todo:a"}, {"prerequisite", "todo:a"}}), "A task cannot depend on itself");
  EXPECT_EQ(v.message("velto.dependency", {{"id", "todo:a"}, {"prerequisite", "todo:none"}}), "Choose a task");
  v.run("item.delete", {{"id", "todo:a"}});
  // Task b still lists a as its prerequisite. Purging a now would leave b pointing at a record
  // that is gone.
  EXPECT_EQ(v.message("velto.recover", {{"id", "todo:a"}, {"action", "purge"}}),
            "Remove links from dependent tasks before permanently deleting");
  // A link to a trashed task can still be removed, but the same link cannot be added again, as the
  // next call shows. Without the first rule a trashed prerequisite could not be cleared for
  // purging.
  v.run("velto.dependency", {{"id", "todo:b"}, {"prerequisite", "todo:a"}, {"remove", true}});
  EXPECT_EQ(v.message("velto.dependency", {{"id", "todo:b"}, {"prerequisite", "todo:a"}}), "Choose an active task");
  // Removing the last prerequisite drops the field altogether and leaves no empty array.
  EXPECT_FALSE(v.task("todo:b").contains("blockedBy"));
  // The link from a to its own prerequisite does not stand in the way; the purge looks at the
  // tasks that depend on a.
  EXPECT_EQ(v.toast(v.run("velto.recover", {{"id", "todo:a"}, {"action", "purge"}})), "Task permanently deleted");
  EXPECT_TRUE(v.rec("todo:a").is_null());
}

TEST(PlanningConfig, TemplatesViewsReviewNotifications) {
  Planning v;
  // The step is stored as done so that the test can see instantiating reset it: a task made from a
  // template starts with its checklist open.
  Json tmpl = Json::parse(R"({"id":"trip","name":"Trip","tasks":[
    {"text":"Pack","estimate":20,"checklist":[{"id":"c1","text":"Socks","done":true}]},
    {"text":"Book flights","tags":["travel"],"notes":"Window seat"}]})");
  EXPECT_EQ(v.toast(v.run("velto.template", {{"template", tmpl}})), "Template saved");
  EXPECT_EQ(v.config()["templates"][0]["name"], "Trip");
  // The caller supplies the ids, one for each task in the template and in the same order, along
  // with those of the new project and its folder. The tasks are linked to that project.
  ExecResult r = v.run("velto.instantiate", {{"template", "trip"}, {"ids", {"item:t1", "item:t2"}},
                                             {"project", {{"id", "project:trip"}, {"folder", "folder:trip"}, {"name", "Trip"}}}});
  EXPECT_EQ(v.toast(r), "Created 2 tasks from template");
  EXPECT_EQ(v.rec("project:trip")["title"], "Trip");
  EXPECT_EQ(v.rec("item:t1")["links"]["project"], "project:trip");
  EXPECT_EQ(v.task("item:t1")["checklist"][0]["done"], false);
  EXPECT_EQ(v.task("item:t1")["estimate"], 20);
  EXPECT_EQ(v.task("item:t2")["tags"], Json::array({"travel"}));
  // The notes of a template task become the body of the record and are not a field of the task.
  EXPECT_EQ(v.body("item:t2"), "Window seat");
  EXPECT_EQ(v.fail("velto.instantiate", {{"template", "nope"}, {"ids", {"item:x"}}}).code, "not-found");
  // The first id was used by the successful call above, so it is no longer fresh. In the next call
  // both ids are new but equal, which is refused with the same message.
  EXPECT_EQ(v.message("velto.instantiate", {{"template", "trip"}, {"ids", {"item:t1", "item:t9"}}}),
            "Template needs fresh task IDs");
  EXPECT_EQ(v.message("velto.instantiate", {{"template", "trip"}, {"ids", {"item:t8", "item:t8"}}}),
            "Template needs fresh task IDs");
  EXPECT_EQ(v.toast(v.run("velto.template", {{"remove", "trip"}})), "Template removed");

  EXPECT_EQ(v.toast(v.run("velto.view", {{"view", {{"id", "v1"}, {"name", "Mine"}, {"href", "#/todos/today"}}}})),
            "View saved");
  // A saved view must lead to a task page, so a link into the notes is turned down.
  EXPECT_EQ(v.message("velto.view", {{"view", {{"id", "v2"}, {"name", "Bad"}, {"href", "#/notes"}}}}), "Choose a task view");
  EXPECT_EQ(v.toast(v.run("velto.view", {{"remove", "v1"}})), "Saved view removed");

  EXPECT_EQ(v.toast(v.run("velto.review")), "Weekly review completed");
  EXPECT_EQ(v.config()["reviewed"], "2026-10-20");
  v.run("velto.notifications", {{"enabled", true}});
  EXPECT_EQ(v.config()["notifications"], true);
  // The preference has to be a boolean; a word such as "yes" is not converted.
  EXPECT_EQ(v.message("velto.notifications", {{"enabled", "yes"}}), "Choose a notification preference");
}

TEST(PlanningSchedule, ChecksAndEffects) {
  Planning v;
  // This meeting fills 10:00 to 11:00 on the 21st and is the block that later attempts run into.
  v.add("todo:m", "Meeting", {{"day", "2026-10-21"}, {"time", "10:00"}, {"duration", 60}});
  // The reminder lies 30 minutes before the start. Scheduled for 10:15 today it would fall at
  // 09:45, and the test's clock stands at 10:00, so it is removed and the toast says so.
  v.add("todo:r", "Review", {{"day", "2026-10-20"}, {"reminder", {{"offset", -30}}}});
  // The full text of the record as last read goes along with the request. It matches here, so the
  // change is accepted; further down it is sent for a different task to provoke the conflict.
  const std::string base = stringify(v.rec("todo:a"));
  ExecResult r = v.run("velto.schedule", {{"id", "todo:a"}, {"base", base}, {"day", "2026-10-21"}, {"time", "11:00"}, {"duration", 45}});
  EXPECT_EQ(v.toast(r), "Task scheduled");
  // The block starts exactly when the meeting ends. Touching blocks do not overlap, and 45 minutes
  // from 11:00 end at 11:45.
  EXPECT_EQ(v.rec("todo:a")["time"]["end"], "2026-10-21T11:45:00");
  // The reminder of a block planned for a moment already past goes.
  r = v.run("velto.schedule", {{"id", "todo:r"}, {"day", "2026-10-20"}, {"time", "10:15"}});
  EXPECT_EQ(v.toast(r), "Task scheduled \u00b7 past reminder removed");

  // The limits sit right at their edges: 0 is below one minute, and 1441 is one more than the 1440
  // minutes of a day. A block of 60 minutes from 23:30 would end at 00:30 the next day.
  struct Refusal {
    Json args;
    std::string message;
  } refusals[] = {
      {{{"id", "todo:b"}, {"day", "2026-02-30"}}, "Choose a real date"},
      {{{"id", "todo:b"}, {"day", "2026-10-21"}, {"time", "7pm"}}, "Choose a valid time"},
      {{{"id", "todo:b"}, {"day", "2026-10-21"}, {"duration", "long"}}, "Enter a duration in minutes"},
      {{{"id", "todo:b"}, {"day", "2026-10-21"}, {"duration", 2.5}}, "Use whole minutes"},
      {{{"id", "todo:b"}, {"day", "2026-10-21"}, {"duration", 0}}, "Duration must be at least 1 minute"},
      {{{"id", "todo:b"}, {"day", "2026-10-21"}, {"duration", 1441}}, "Duration cannot exceed one day"},
      {{{"id", "todo:b"}, {"base", base}, {"day", "2026-10-21"}}, "This task changed. Refresh your choices before applying."},
      {{{"id", "todo:b"}, {"day", "2026-10-21"}, {"time", "23:30"}, {"duration", 60}},
       "This block extends past midnight. Choose a shorter duration or an earlier time."},
      {{{"id", "todo:b"}, {"day", "2026-10-21"}, {"time", "10:30"}}, "That time overlaps another block. Choose a free slot."},
  };
  for (const auto& c : refusals) EXPECT_EQ(v.message("velto.schedule", c.args), c.message) << c.args.dump();
  // Index 6 is the case with the outdated base text. A case added before it in the table would
  // shift this index.
  EXPECT_EQ(v.fail("velto.schedule", refusals[6].args).code, "conflict");
  Json b = v.rec("todo:b");
  // The date is set directly on the record, and the 21st, which is before the 25th, is then
  // refused.
  b["task"]["available"] = "2026-10-25";
  v.put(b);
  EXPECT_EQ(v.message("velto.schedule", {{"id", "todo:b"}, {"day", "2026-10-21"}}), "This task is not available on that day");
  v.run("todo.toggle", {{"id", "todo:b"}});
  // The 26th is past the available date, so the completed state is the only obstacle left from the
  // steps above.
  EXPECT_EQ(v.message("velto.schedule", {{"id", "todo:b"}, {"day", "2026-10-26"}}), "Reopen this task before scheduling it");
}

// The first half sends five different choices in one operation and checks each result. The second
// half adds two more overdue tasks and goes through the refusals.
TEST(PlanningReplan, ReviewsOverdueTasks) {
  Planning v;
  v.add("todo:o1", "Old one", {{"day", "2026-10-18"}});
  v.add("todo:o2", "Old two", {{"day", "2026-10-19"}});
  v.add("todo:o3", "Old three every day", {{"day", "2026-10-19"}});
  v.add("todo:o4", "Old four", {{"deadline", "2026-10-19"}});
  v.add("todo:o5", "Old five", {{"day", "2026-10-17"}});
  Json o2 = v.rec("todo:o2");
  // Task o2 waits for o3, and the batch names o2 first. Both end up done, so the order of the
  // choices does not matter when the prerequisite is completed in the same operation.
  o2["task"]["blockedBy"] = Json::array({"todo:o3"});
  v.put(o2);
  ExecResult r = v.run("velto.replan", {{"choices", Json::array({
      {{"id", "todo:o1"}, {"action", "plan"}, {"day", "2026-10-22"}},
      {{"id", "todo:o2"}, {"action", "complete"}},
      {{"id", "todo:o3"}, {"action", "complete"}, {"nextId", "todo:o3next"}},
      {{"id", "todo:o4"}, {"action", "inbox"}},
      {{"id", "todo:o5"}, {"action", "trash"}},
  })}});
  EXPECT_EQ(v.toast(r), "Replanned 5 tasks");
  EXPECT_EQ(v.task("todo:o1")["day"], "2026-10-22");
  EXPECT_EQ(v.task("todo:o2")["status"], "done");
  EXPECT_EQ(v.task("todo:o3")["status"], "done");
  // The task repeats daily and was planned for the 19th, so its next occurrence lands on the 20th,
  // under the id that the choice supplied.
  EXPECT_EQ(v.task("todo:o3next")["day"], "2026-10-20");
  EXPECT_EQ(v.task("todo:o4")["inbox"], true);
  // Trashing sets the archived mark on the record and leaves the record in place.
  EXPECT_FALSE(v.rec("todo:o5")["archived"].is_null());

  v.add("todo:p1", "Past", {{"day", "2026-10-19"}});
  // A recurring task cannot be completed without an id for its next occurrence, which is what the
  // case using this task leaves out.
  v.add("todo:p2", "Past repeat every week", {{"day", "2026-10-19"}});
  auto choice = [](const char* id, const char* action) { return Json{{"id", id}, {"action", action}}; };
  // Task a has neither a past day nor a past deadline, so it does not qualify. An id for the next
  // occurrence must be unused, and the one given in the last case belongs to an existing task.
  struct Refusal {
    Json choices;
    std::string message;
  } refusals[] = {
      {Json::array(), "Choose at least one task"},
      {Json::array({choice("todo:p1", "plan"), choice("todo:p1", "inbox")}), "Choose each task once"},
      {Json::array({choice("todo:a", "inbox")}), "Only unfinished past plans or deadlines can be replanned"},
      {Json::array({choice("todo:o2", "inbox")}), "A reviewed task is already complete"},
      {Json::array({choice("todo:p1", "plan")}), "Choose the new planning day"},
      {Json::array({choice("todo:p2", "complete")}), "A recurring completion needs a fresh occurrence ID"},
      {Json::array({Json{{"id", "todo:p1"}, {"action", "complete"}, {"nextId", "todo:o1"}}}),
       "Recurring tasks need distinct fresh occurrence IDs"},
  };
  for (const auto& c : refusals) EXPECT_EQ(v.message("velto.replan", {{"choices", c.choices}}), c.message) << c.choices.dump();
  Json many = Json::array();
  // The same task is named 101 times, which also breaks the rule of naming each task once. The
  // answer is about the limit, so the size of the batch is checked first.
  for (int i = 0; i < 101; ++i) many.push_back(choice("todo:p1", "inbox"));
  EXPECT_EQ(v.message("velto.replan", {{"choices", many}}), "Review up to 100 tasks at a time");
}

// The steps share one vault and depend on each other: the area must exist before a task or project
// can use it, the headings before a task is placed under one, and both are removed at the end to
// see what is left behind.
TEST(PlanningLists, BucketsAreasProjectsHeadings) {
  Planning v;
  EXPECT_EQ(v.toast(v.run("velto.bucket", {{"id", "todo:a"}, {"target", "evening"}})), "Planned for This Evening");
  EXPECT_EQ(v.task("todo:a")["evening"], "2026-10-20");
  // This Evening sets two fields, the evening mark and the day, both to today. Moving to Someday
  // afterwards takes the day away again.
  EXPECT_EQ(v.task("todo:a")["day"], "2026-10-20");
  EXPECT_EQ(v.toast(v.run("velto.bucket", {{"id", "todo:a"}, {"target", "someday"}})), "Moved to Someday");
  EXPECT_EQ(v.task("todo:a")["someday"], true);
  EXPECT_FALSE(v.task("todo:a").contains("day"));
  EXPECT_EQ(v.toast(v.run("velto.bucket", {{"id", "todo:a"}, {"target", "anytime"}})), "Activated in Anytime");
  EXPECT_FALSE(v.task("todo:a").contains("someday"));
  EXPECT_EQ(v.message("velto.bucket", {{"id", "todo:a"}, {"target", "later"}}), "Choose a planning list");

  EXPECT_EQ(v.toast(v.run("velto.area", {{"area", {{"id", "home"}, {"name", "Home"}, {"tags", {"House"}}}}})), "Area saved");
  // Tags are stored in lower case, whatever the input.
  EXPECT_EQ(v.config()["areas"][0]["tags"], Json::array({"house"}));
  // The name is trimmed and compared without regard to case, so " home " clashes with "Home"
  // although the id is new.
  EXPECT_EQ(v.message("velto.area", {{"area", {{"id", "home2"}, {"name", " home "}}}}), "An area already has that name");
  EXPECT_EQ(v.message("velto.area", Json::object()), "Choose an area");

  v.run("velto.taskOrganization", {{"id", "todo:a"}, {"area", "home"}, {"tags", {"Urgent"}}});
  EXPECT_EQ(v.task("todo:a")["area"], "home");
  EXPECT_EQ(v.task("todo:a")["tags"], Json::array({"urgent"}));
  // The task holds "urgent" while the caller believes it holds "other". The base tags let the
  // operation refuse an edit made from an outdated list instead of overwriting newer tags.
  EXPECT_EQ(v.message("velto.taskOrganization", {{"id", "todo:a"}, {"tags", {"x"}}, {"baseTags", {"other"}}}),
            "Task tags changed. Refresh before editing them.");
  EXPECT_EQ(v.message("velto.taskOrganization", {{"id", "todo:a"}, {"area", "gone"}}), "Area no longer exists");

  // An empty base list is a statement too: the caller saw no tags, and that agrees with the
  // project at this point.
  v.run("velto.projectOrganization", {{"id", "project:acme"}, {"area", "home"}, {"tags", {"Client"}}, {"baseTags", Json::array()}});
  EXPECT_EQ(v.config()["projects"][0], Json::parse(R"({"id":"project:acme","tags":["client"],"area":"home"})"));
  EXPECT_EQ(v.message("velto.projectOrganization", {{"id", "project:acme"}, {"tags", {"x"}}, {"baseTags", {"old"}}}),
            "Project tags changed. Refresh before editing them.");
  EXPECT_EQ(v.message("velto.projectOrganization", {{"id", "todo:a"}}), "Choose an active project");

  EXPECT_EQ(v.toast(v.run("velto.heading", {{"project", "project:acme"}, {"id", "h1"}, {"title", "Design"}})), "Heading saved");
  v.run("velto.heading", {{"project", "project:acme"}, {"id", "h2"}, {"title", "Build"}});
  EXPECT_EQ(v.message("velto.heading", {{"project", "project:acme"}, {"id", "h3"}, {"title", "design"}}),
            "A heading already has that name");
  // A heading id that is not known yet needs a title, since there is nothing to change under it.
  EXPECT_EQ(v.message("velto.heading", {{"project", "project:acme"}, {"id", "h3"}}), "Enter a heading name");
  v.run("velto.heading", {{"project", "project:acme"}, {"id", "h2"}, {"move", "up"}});
  // Moving up swaps the second heading with the one before it, so h2 now stands first.
  EXPECT_EQ(v.config()["projects"][0]["headings"][0]["id"], "h2");
  EXPECT_EQ(v.message("velto.heading", {{"project", "project:acme"}, {"id", "h9"}, {"move", "up"}}), "Heading no longer exists");

  // The tag in the text puts the task in the Acme project. Its area then comes from the project
  // and cannot be set on the task, but it may use the project's headings.
  v.add("todo:w", "Wireframes #acme");
  EXPECT_EQ(v.message("velto.taskOrganization", {{"id", "todo:w"}, {"area", "home"}}),
            "This task inherits its area from its project");
  EXPECT_EQ(v.message("velto.taskOrganization", {{"id", "todo:w"}, {"heading", "h9"}}),
            "Choose a heading in this task\u2019s project");
  v.run("velto.taskOrganization", {{"id", "todo:w"}, {"heading", "h1"}});
  // The stored heading names its project as well as its id.
  EXPECT_EQ(v.task("todo:w")["heading"], Json({{"project", "project:acme"}, {"id", "h1"}}));
  EXPECT_EQ(v.toast(v.run("velto.heading", {{"project", "project:acme"}, {"id", "h1"}, {"remove", true}})),
            "Heading removed; its tasks were kept");
  EXPECT_FALSE(v.task("todo:w").contains("heading"));

  EXPECT_EQ(v.toast(v.run("velto.area", {{"remove", "home"}})), "Area removed; its work was kept");
  // Removing an area also clears the references to it, on the task and in the project's settings,
  // so neither keeps an id that no longer exists.
  EXPECT_FALSE(v.task("todo:a").contains("area"));
  EXPECT_FALSE(v.config()["projects"][0].contains("area"));
}

// Each case runs an operation, undoes it by its transaction id and compares the records with a
// snapshot taken before. A new operation that changes records can be covered by adding a row.
TEST(PlanningUndo, UndoGivesBackTheDocument) {
  struct Case {
    const char* op;
    Json args;
  } cases[] = {
      {"velto.task", {{"id", "todo:a"}, {"patch", {{"estimate", 15}}}}},
      {"velto.check", {{"id", "todo:a"}, {"key", "s1"}, {"text", "One"}}},
      {"velto.recover", {{"id", "todo:a"}, {"action", "archive"}}},
      {"velto.template", {{"template", Json::parse(R"({"id":"t","name":"T","tasks":[{"text":"x"}]})")}}},
      {"velto.view", {{"view", {{"id", "v"}, {"name", "V"}, {"href", "#/todos"}}}}},
      {"velto.review", Json::object()},
      {"velto.notifications", {{"enabled", false}}},
      {"velto.dependency", {{"id", "todo:a"}, {"prerequisite", "todo:b"}}},
      {"velto.schedule", {{"id", "todo:a"}, {"day", "2026-10-22"}, {"time", "09:00"}}},
      {"velto.replan", {{"choices", Json::array({{{"id", "todo:old"}, {"action", "complete"}, {"nextId", "todo:n"}}})}}},
      {"velto.bucket", {{"id", "todo:a"}, {"target", "evening"}}},
      {"velto.area", {{"area", {{"id", "w"}, {"name", "Work"}}}}},
      {"velto.projectOrganization", {{"id", "project:acme"}, {"tags", {"a"}}}},
      {"velto.heading", {{"project", "project:acme"}, {"id", "h"}, {"title", "H"}}},
      {"velto.taskOrganization", {{"id", "todo:a"}, {"tags", {"t"}}}},
  };
  // A fresh vault for every case keeps the effects of one operation out of the next. The overdue
  // recurring task is there for the replan case and does no harm to the others.
  for (const auto& c : cases) {
    Planning v;
    v.add("todo:old", "Old every day", {{"day", "2026-10-19"}});
    Json before = Json::object();
    // The records are copied by value, so the operation cannot alter the snapshot.
    for (const auto& [id, rec] : v.state->recs()) before[id] = *rec;
    ExecResult r = v.run(c.op, c.args);
    // Without a change the undo would have nothing to restore and the comparison would pass for no
    // reason. Being an ASSERT, it ends the whole test and skips the cases that follow.
    ASSERT_FALSE(r.result["changes"].empty()) << c.op;
    v.run("undo", {{"txId", r.result["txId"]}});
    for (const auto& [id, rec] : v.state->recs()) {
      // A record that was not there before is compared with null. If undo left behind something
      // the operation had created, the comparison below fails.
      Json a = *rec, b = before.contains(id) ? before[id] : Json();
      for (Json* x : {&a, &b})
        if (x->is_object()) x->erase("updated"), x->erase("updatedBy");
      // The two update stamps are taken out first, because they may differ after an undo even when
      // the content is the same again.
      EXPECT_TRUE(util::deepEqual(a, b)) << c.op << " " << id;
    }
    // The loop walks the records present now and would miss one that undo failed to bring back.
    // Comparing the counts catches that.
    EXPECT_EQ(v.state->recs().size(), before.size()) << c.op;
  }
}

}  // namespace
}  // namespace sarn::ops::testing
