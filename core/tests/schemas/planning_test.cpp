/*
 * Checks the validators for planning data: repeat rules, the planning fields of a task, the
 * planning configuration and the links of task views. The first three answer an optional message,
 * which the loops turn into "" when the input passes, so each row states the exact text. Shape
 * errors carry the path of the failing value, such as task.tags.0, while rules about repeated or
 * impossible values answer a plain sentence. Only repeat rules are also parsed into a struct here.
 */
#include <gtest/gtest.h>

#include "schemas/planning.h"

namespace sarn {
namespace {

TEST(RepeatRule, PresetsAndExtendedRules) {
  struct Case {
    const char* rule;
    const char* problem;  // "" when valid
  };
  // A rule is a preset word, or velto: followed by a JSON object. The prefix is matched by case,
  // so Velto:{} is judged as an unknown preset, while velto: with nothing after it counts as a
  // broken rule. Intervals 0 and 366 are both out of range, and leaving out the basis is an error.
  // An end date has to exist: 29 February fails for 2026 and passes for the leap year 2028.
  const Case cases[] = {
      {"daily", ""},
      {"weekdays", ""},
      {"fortnightly", "Choose a supported repeat rule"},
      {"Velto:{}", "Choose a supported repeat rule"},
      {"velto:", "Invalid repeat rule"},
      {"velto:[1]", "Invalid repeat rule"},
      {R"(velto:{"unit":"week","interval":2,"basis":"schedule"})", ""},
      {R"(velto:{"unit":"week","interval":0,"basis":"schedule"})", "Invalid repeat rule"},
      {R"(velto:{"unit":"week","interval":366,"basis":"schedule"})", "Invalid repeat rule"},
      {R"(velto:{"unit":"week","interval":1.5,"basis":"schedule"})", "Invalid repeat rule"},
      {R"(velto:{"unit":"hour","interval":1,"basis":"schedule"})", "Invalid repeat rule"},
      {R"(velto:{"unit":"day","interval":1})", "Invalid repeat rule"},
      {R"(velto:{"unit":"day","interval":1,"basis":"completion","until":"2026-02-29"})", "Invalid repeat end date"},
      {R"(velto:{"unit":"day","interval":1,"basis":"completion","until":"2028-02-29"})", ""},
      {R"(velto:{"unit":"day","interval":1,"basis":"schedule","remaining":0})",
       "Repeat count must be between 1 and 10000"},
      {R"(velto:{"unit":"day","interval":1,"basis":"schedule","remaining":10001})",
       "Repeat count must be between 1 and 10000"},
      {R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":32})", "Invalid monthly day"},
      {R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":"first"})", "Invalid monthly day"},
      {R"(velto:{"unit":"month","interval":1,"basis":"schedule","anchor":"last"})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(repeatRuleProblem(c.rule).value_or(""), c.problem) << c.rule;

  RepeatRule r = parseRepeatRule(
      R"(velto:{"unit":"month","interval":3,"basis":"completion","until":"2027-01-31","remaining":4,"anchor":31})");
  EXPECT_EQ(r.unit, "month");
  EXPECT_EQ(r.interval, 3);
  EXPECT_EQ(r.basis, "completion");
  EXPECT_EQ(r.until, "2027-01-31");
  EXPECT_EQ(r.remaining, 4);
  // A numeric anchor fills anchorDay and leaves anchorLast false.
  EXPECT_EQ(r.anchorDay, 31);
  EXPECT_FALSE(r.anchorLast);
  // A preset word parses into the same struct as the JSON form.
  EXPECT_EQ(parseRepeatRule("yearly").unit, "year");
}

TEST(TaskPlanning, FieldsAndTheirMessages) {
  struct Case {
    const char* task;
    const char* problem;
  };
  const Case cases[] = {
      {R"({"status":"todo","someday":true,"area":"home","tags":["a","b"],"estimate":30,"priority":"low",)"
       R"("heading":{"project":"project:p","id":"h1"},"blockedBy":["item:a","todo:b"],"repeatNext":"item:n",)"
       R"("checklist":[{"id":"1","text":"Step","done":false}]})",
       ""},
      {R"({"blockedBy":["item:a","item:a"]})", "Duplicate prerequisite"},
      {R"({"blockedBy":["event:a"]})", "task.blockedBy.0: Invalid task identifier"},
      {R"({"tags":["Garden"," garden"]})", "Each tag should appear once"},
      {R"({"tags":["Čaj","čaj"]})", "Each tag should appear once"},
      {R"({"tags":["čaj","caj"]})", ""},
      {R"({"tags":["   "]})", "task.tags.0: Must not be empty"},
      {R"({"checklist":[{"id":"1","text":"a","done":false},{"id":"1","text":"b","done":true}]})",
       "Duplicate checklist step"},
      {R"({"checklist":[{"id":"1","text":"a"}]})", "task.checklist.0.done: Required"},
      {R"({"evening":"2026-02-30"})", "Enter a real date"},
      {R"({"deleted":"someday"})", "Enter a real date"},
      {R"({"estimate":1441})", "task.estimate: Must be at most 1440"},
      {R"({"priority":"urgent"})", "task.priority: Must be one of high, normal, low"},
      {R"({"heading":{"project":"item:p","id":"h"}})", "task.heading.project: Invalid project identifier"},
      {R"({"area":"two words"})", "task.area: Use letters, digits, _ and - (at most 80)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(taskPlanningProblem(Json::parse(c.task)).value_or(""), c.problem) << c.task;
}

TEST(PlanningConfig, ShapesAndDuplicates) {
  struct Case {
    const char* config;
    const char* problem;
  };
  // Each part of the configuration may be left out, so {} passes. Identifiers need to be unique
  // within their own list, and a name of two spaces counts as empty. The root is called veltoTodo
  // in the paths, even when the value itself has the wrong type.
  const Case cases[] = {
      {"{}", ""},
      {R"({"areas":[{"id":"home","name":"Home","tags":["x"]}],"projects":[{"id":"project:p","area":"home",)"
       R"("headings":[{"id":"h1","title":"Next"}]}],"templates":[{"id":"t","name":"Trip","tasks":[{"text":"Pack"}]}],)"
       R"("views":[{"id":"v","name":"Home","href":"#/todos/at/home?sort=due"}],"reviewed":"2026-10-19",)"
       R"("notifications":true})",
       ""},
      {R"({"areas":[{"id":"a","name":"A"},{"id":"a","name":"B"}]})", "Duplicate area ID"},
      {R"({"areas":[{"id":"a","name":"  "}]})", "veltoTodo.areas.0.name: Must not be empty"},
      {R"({"projects":[{"id":"project:p"},{"id":"project:p"}]})", "Duplicate project configuration"},
      {R"({"projects":[{"id":"project:p","headings":[{"id":"h","title":"A"},{"id":"h","title":"B"}]}]})",
       "Duplicate heading ID"},
      {R"({"templates":[{"id":"t","name":"Trip","tasks":[]}]})", "veltoTodo.templates.0.tasks: Must not be empty"},
      {R"({"views":[{"id":"v","name":"Notes","href":"#/notes"}]})", "Choose a task view"},
      {R"({"reviewed":"2026-13-01"})", "Enter a real date"},
      {R"({"areas":{}})", "veltoTodo.areas: Expected array, received object"},
      {"[]", "veltoTodo: Expected object, received array"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(planningConfigProblem(Json::parse(c.config)).value_or(""), c.problem) << c.config;
}

TEST(PlanningConfig, TodoViewLinks) {
  // A slash is allowed inside the query, but not inside the name that follows p/ in the path.
  for (const char* good : {"#/todos", "#/todos/today", "#/todos/p/garden", "#/todos/at/home?x=1", "#/todos?q=a/b"})
    EXPECT_TRUE(isTodoViewHref(good)) << good;
  // The match covers the whole text: a leading x, a trailing slash, an empty name and a second #
  // are each enough to refuse a link.
  for (const char* bad : {"#/todo", "#/todos/", "#/todos/later", "#/todos/p/", "#/todos/p/a/b", "#/todos?x#y",
                          "#/todos/inbox#", "x#/todos"})
    EXPECT_FALSE(isTodoViewHref(bad)) << bad;
}

}  // namespace
}  // namespace sarn
