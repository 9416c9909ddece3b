#pragma once
// Task planning: the planning fields of an item's task, the planning
// configuration kept in the settings record (`veltoTodo`), and repeat rules.
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace sarn {

// The repeat presets and the extended "velto:{json}" rule, read.
struct RepeatRule {
  std::string unit;   // day, week, month, year, weekdays
  int interval = 1;   // 1 to 365
  std::string basis;  // schedule or completion
  std::optional<std::string> until;  // last day, a real local date
  std::optional<int> remaining;      // occurrences left, 1 to 10000
  bool anchorLast = false;           // anchor "last": the month's last day
  std::optional<int> anchorDay;      // anchor 1 to 31: that day of the month
};

// Reads a repeat rule: a preset (daily, weekly, monthly, yearly, weekdays) or
// "velto:" followed by a JSON object. Throws std::invalid_argument with the
// rule's message: "Choose a supported repeat rule", "Invalid repeat rule",
// "Invalid repeat end date", "Repeat count must be between 1 and 10000",
// "Invalid monthly day".
RepeatRule parseRepeatRule(std::string_view rule);

// Nothing when `rule` is valid, else its message (as parseRepeatRule).
std::optional<std::string> repeatRuleProblem(std::string_view rule);

// Nothing when the task's planning fields are valid, else the first failure:
// a rule's own sentence ("Duplicate prerequisite", "Each tag should appear
// once", "Duplicate checklist step", "Enter a real date") or, for a shape
// mismatch, "{path}: {message}" with the path inside the record ("task.estimate").
std::optional<std::string> taskPlanningProblem(const Json& task);

// The same for a planning configuration ("Duplicate area ID", "Duplicate
// project configuration", "Duplicate heading ID", "Choose a task view", …);
// paths start at "veltoTodo".
std::optional<std::string> planningConfigProblem(const Json& config);

// `^#\/todos(?:\/(?:inbox|today|evening|upcoming|anytime|someday|done|p\/[^?#/]+|at\/[^?#/]+))?(?:\?[^#]*)?$`
bool isTodoViewHref(std::string_view href);

}  // namespace sarn
