// Task planning (velto.*): planning details, checklists, recovery, templates,
// saved views, reviews, prerequisites, scheduling and replanning, planning
// lists, areas, project organisation and headings. The planning configuration
// lives in the settings record under `veltoTodo`.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "ops/args.h"
#include "ops/support.h"
#include "records/op_error.h"
#include "schemas/planning.h"
#include "text/dates.h"
#include "todo/lifecycle.h"
#include "todo/rank.h"
#include "todo/todo_ops.h"
#include "todo/todo_view.h"
#include "unicode/text_services.h"

namespace sarn::todo {
namespace {

using ops::argText;
using ops::argValue;
using ops::ExecContext;
using ops::hasArg;
using ops::Outcome;
using ops::util::member;
using ops::util::stringMember;

constexpr const char* kSettings = "settings:main";
// Two wordings for the same refusal of an archived task: edits of details ask for a restore, while
// planning and organising ask for an active task.
constexpr const char* kRestore = "Restore this task before editing";
constexpr const char* kActive = "Choose an active task";

using ops::util::present;
// True for an explicit null as well. The organisation operations rely on this: an absent key
// leaves a field alone, a null clears it.
bool given(const Json& args, const char* key) { return args.is_object() && args.contains(key); }

// The first non-ASCII byte sends the whole text to the Unicode conversion; pure ASCII takes the
// simpler path.
std::string lower(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return unicode::toLower(s);
  return ops::util::toLowerAscii(s);
}

// A tag list: each trimmed and lower-cased.
Json lowerTags(const Json& tags, const char* field) {
  // One entry that is not a string rejects the whole list. Duplicates and empty tags are not
  // filtered out here.
  if (!tags.is_array()) throw OpError("invalid", "Check your planning choices", field);
  Json out = Json::array();
  for (const auto& t : tags) {
    if (!t.is_string()) throw OpError("invalid", "Check your planning choices", field);
    out.push_back(lower(ops::util::collapseSpaces(t.get<std::string>())));
  }
  return out;
}

// The entry check shared by most operations on a task. Finished tasks pass, so callers that must
// not touch them test isDone themselves.
RecordPtr task(const ExecContext& ctx, const std::string& id, const char* archivedMessage) {
  RecordPtr r = ctx.get(id);
  if (!r || !isTodo(*r)) throw OpError("invalid", "Choose a task", "id");
  if (!member(*r, "archived").is_null()) throw OpError("invalid", archivedMessage, "id");
  return r;
}

// `done` holds the completion moment as text; null or a missing key means unfinished.
bool isDone(const Json& rec) { return member(member(rec, "task"), "done").is_string(); }

// The task's own checks after a change: the planning fields must still hold.
void checkTask(const Json& t) {
  if (auto problem = taskPlanningProblem(t)) throw OpError("invalid", *problem);
}

// Takes the complete task object, not a partial one. Callers copy the current task, edit the copy
// and erase keys from it, so fields they don't know survive. The check comes before the write.
void patchTask(ExecContext& ctx, const std::string& id, const Json& t) {
  checkTask(t);
  ctx.patch(id, Json{{"task", t}});
}

// ---------------------------------------------------------------- configuration

Json config(const ExecContext& ctx) {
  // Hands out a copy, so edits have no effect until saveConfig writes them. A `veltoTodo` that is
  // missing or not an object counts as an empty configuration.
  RecordPtr s = ctx.must(kSettings, "settings");
  const Json& c = member(*s, "veltoTodo");
  return c.is_object() ? c : Json::object();
}

// Returns a copy too: after changing the list, the caller has to assign it back into the
// configuration. A missing or malformed list reads as empty.
Json listOf(const Json& cfg, const char* key) {
  return member(cfg, key).is_array() ? cfg[key] : Json::array();
}

// Validates and writes the configuration as a whole, so callers must start from config() and not
// from a fresh object, or the other lists would be lost.
void saveConfig(ExecContext& ctx, const Json& cfg) {
  if (auto problem = planningConfigProblem(cfg)) throw OpError("invalid", *problem);
  ctx.patch(kSettings, Json{{"veltoTodo", cfg}});
}

bool areaExists(const Json& cfg, const std::string& id) {
  for (const auto& a : listOf(cfg, "areas"))
    if (stringMember(a, "id") == id) return true;
  return false;
}

// Most callers want only the throw and ignore the returned record.
RecordPtr activeProject(const ExecContext& ctx, const std::string& id) {
  RecordPtr p = ctx.get(id);
  if (!p || ops::util::recType(*p) != "project" || !member(*p, "archived").is_null())
    throw OpError("invalid", "Choose an active project", "project");
  return p;
}

// The project's entry in the configuration (a new one when missing) and its index.
std::pair<Json, std::optional<std::size_t>> projectEntry(const Json& cfg, const std::string& id) {
  // The entry is a copy. An empty index tells withProject to append it rather than replace, so
  // nothing is stored for a project until its entry is saved.
  Json projects = listOf(cfg, "projects");
  for (std::size_t i = 0; i < projects.size(); ++i)
    if (stringMember(projects[i], "id") == id) return {projects[i], i};
  return {Json{{"id", id}, {"tags", Json::array()}}, std::nullopt};
}

// Takes the configuration by value, which leaves the caller's copy untouched for comparing before
// and after. The index must come from projectEntry on the same project list.
Json withProject(Json cfg, const Json& entry, std::optional<std::size_t> index) {
  Json projects = listOf(cfg, "projects");
  if (index)
    projects[*index] = entry;
  else
    projects.push_back(entry);
  cfg["projects"] = projects;
  return cfg;
}

// Tasks that list `id` among their prerequisites.
bool hasDependents(const VaultState& state, const std::string& id) {
  // Reads every item, archived ones included, so an archived task that still lists `id` also
  // counts as a dependent.
  for (const auto& other : recordsOfType(state, "item")) {
    const Json& blockedBy = member(member(*other, "task"), "blockedBy");
    if (!blockedBy.is_array()) continue;
    for (const auto& b : blockedBy)
      if (b == id) return true;
  }
  return false;
}

// Minutes of a naive date-time, for overlap checks.
std::int64_t minutesOf(const std::string& t) {
  // Whole minutes, with seconds dropped by the division. Unreadable text gives 0.
  auto ms = parseNaive(t);
  return ms ? *ms / 60000 : 0;
}

// No other live timed item may overlap the task's block.
void checkOverlap(const ExecContext& ctx, const std::string& id) {
  // Reads the block from the stored record, so it has to run after the plan was written. A task
  // with no time, or an all-day one, cannot conflict.
  RecordPtr rec = ctx.get(id);
  if (!rec) return;
  const Json& time = member(*rec, "time");
  if (!time.is_object() || member(time, "allDay") == Json(true)) return;
  const std::int64_t start = minutesOf(stringMember(time, "start")),
                     end = minutesOf(stringMember(time, "end"));
  for (const auto& other : recordsOfType(*ctx.state, "item")) {
    if (stringMember(*other, "id") == id || !member(*other, "archived").is_null()) continue;
    const Json& t = member(*other, "time");
    // All-day items, items marked `gone` and starts without a clock take up no slot.
    if (!t.is_object() || member(t, "allDay") == Json(true) || present(member(t, "gone"))) continue;
    if (stringMember(t, "start").size() < 16) continue;
    const std::int64_t s = minutesOf(stringMember(t, "start")), e = minutesOf(stringMember(t, "end"));
    // Blocks that merely touch do not overlap. For 09:00-10:00 against 10:00-11:00, 600 < 600 is
    // false; a block starting at 09:30 gives 570 < 600 and is refused.
    if (s < end && start < e)
      throw OpError("invalid", "That time overlaps another block. Choose a free slot.");
  }
}

// ---------------------------------------------------------------- velto.task

std::optional<Outcome> veltoTask(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = task(ctx, id, kRestore);
  const Json& patch = argValue(args, "patch");
  if (!patch.is_object()) throw OpError("invalid", "Check your planning choices", "patch");
  Json t = (*rec)["task"];
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    // Only these four fields can be changed here. Any other key rejects the whole patch, and since
    // `t` is a copy nothing of it is stored.
    if (k != "inbox" && k != "available" && k != "estimate" && k != "priority")
      throw OpError("invalid", "Check your planning choices", "patch");
    // Null removes the field, so that clearing it leaves no null behind in the task.
    if (v.is_null())
      t.erase(k);
    else
      t[k] = v;
  }
  // An availability date or the inbox takes the task off the Someday and evening lists, which
  // would contradict it.
  if (member(patch, "available").is_string() || member(patch, "inbox") == Json(true)) {
    t.erase("someday");
    t.erase("evening");
  }
  // Comes after the patch loop, so an availability date wins even when the same patch asks for the
  // inbox.
  if (member(patch, "available").is_string()) t.erase("inbox");
  // A patch that changes nothing ends here, without a write or a log entry.
  if (ops::util::deepEqual(t, (*rec)["task"])) return std::nullopt;
  patchTask(ctx, id, t);
  ctx.log("edited", id, "Changed planning details");
  return std::nullopt;
}

// ---------------------------------------------------------------- velto.check

std::optional<Outcome> veltoCheck(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = task(ctx, id, kRestore);
  Json t = (*rec)["task"];
  Json steps = member(t, "checklist").is_array() ? t["checklist"] : Json::array();
  const std::string key = argText(args, "key");
  // An empty key matches no step, not even one lacking an id, so a call without a key adds a step.
  auto found = std::find_if(steps.begin(), steps.end(),
                            [&](const Json& s) { return !key.empty() && stringMember(s, "id") == key; });
  const bool remove = member(args, "remove") == Json(true);
  // An unknown key together with a text creates a step under that key. Without a text, or when
  // removing, it is an error.
  if (found == steps.end()) {
    if (remove || !argValue(args, "text").is_string()) throw OpError("invalid", "Step not found", "key");
    std::string stepId = key;
    if (stepId.empty()) {
      std::set<std::string> taken;
      for (const auto& s : steps) taken.insert(stringMember(s, "id"));
      // Counting starts after the number of steps and skips ids in use. With s1 and s3 present, n
      // starts at 3, finds s3 taken and settles on s4.
      for (std::size_t n = steps.size() + 1;; ++n)
        if (!taken.count(stepId = "s" + std::to_string(n))) break;
    }
    steps.push_back(Json{{"id", stepId},
                         {"text", ops::util::collapseSpaces(argText(args, "text"))},
                         {"done", member(args, "done") == Json(true)}});
  } else if (remove) {
    steps.erase(found);
  } else {
    // Only the arguments that were sent change the step, so ticking it off needs no text and
    // renaming it keeps its tick.
    if (given(args, "text")) (*found)["text"] = ops::util::collapseSpaces(argText(args, "text"));
    if (given(args, "done")) {
      if (!args["done"].is_boolean()) throw OpError("invalid", "Check your planning choices", "done");
      (*found)["done"] = args["done"];
    }
  }
  // An empty checklist is stored as no key at all.
  if (steps.empty())
    t.erase("checklist");
  else
    t["checklist"] = steps;
  if (ops::util::deepEqual(t, (*rec)["task"])) return std::nullopt;
  patchTask(ctx, id, t);
  ctx.log("edited", id, "Changed checklist");
  return std::nullopt;
}

// ---------------------------------------------------------------- velto.recover

std::optional<Outcome> veltoRecover(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  // Does its own lookup instead of calling task(), which would refuse the archived records this
  // operation exists for.
  RecordPtr rec = ctx.get(id);
  if (!rec || !isTodo(*rec)) throw OpError("invalid", "Choose a task", "id");
  const std::string action = argText(args, "action");
  if (action != "archive" && action != "restore" && action != "purge")
    throw OpError("invalid", "Unknown recovery action", "action");
  const std::string title = stringMember(*rec, "title");
  if (action == "purge") {
    // Purging a prerequisite would leave its dependents with an id that names no record, and
    // completeTodo treats that as unfinished, so they could no longer be completed.
    if (hasDependents(*ctx.state, id))
      throw OpError("invalid", "Remove links from dependent tasks before permanently deleting");
    // Trash means both marks together: archived and `deleted`. A task that is merely archived
    // cannot be purged.
    if (member(*rec, "archived").is_null() || !present(member((*rec)["task"], "deleted")))
      throw OpError("invalid", "Only a trashed task can be permanently deleted");
    ctx.remove(id);
    ctx.log("purge", id, "Permanently deleted " + title);
    return Outcome::toast("Task permanently deleted");
  }
  Json t = (*rec)["task"];
  // Dropped for archive as well as restore, so archiving a trashed task takes it out of the trash
  // and beyond the reach of purge.
  t.erase("deleted");
  ctx.patch(id, Json{{"archived", action == "archive" ? Json(ctx.now()) : Json()}, {"task", t}});
  ctx.log(action, id, (action == "archive" ? "Archived " : "Restored ") + title);
  return Outcome::toast(action == "archive" ? "Task archived" : "Task restored");
}

// ---------------------------------------------------------------- templates and views

// Saves `entry` into the configuration list `key` (replacing by id), or
// removes the entry whose id is `remove`.
std::optional<Outcome> saveOrRemove(ExecContext& ctx, const Json& args, const char* argument, const char* key,
                                    const char* saved, const char* removed) {
  // Works on copies until saveConfig. When both arguments are sent, the entry to save takes
  // precedence and `remove` is not read.
  Json cfg = config(ctx);
  Json list = listOf(cfg, key);
  const Json& entry = argValue(args, argument);
  if (entry.is_object()) {
    const std::string id = stringMember(entry, "id");
    bool replaced = false;
    // An entry without an id never replaces another and is appended; the validation in saveConfig
    // then decides whether it is acceptable.
    for (auto& e : list)
      if (!id.empty() && stringMember(e, "id") == id) {
        e = entry;
        replaced = true;
      }
    if (!replaced) list.push_back(entry);
    cfg[key] = list;
    try {
      saveConfig(ctx, cfg);
    } catch (const OpError& e) {
      // Rethrown to name the argument, so the form can show the problem at the right field. The
      // original message is kept unless it is empty.
      throw OpError("invalid", e.message.empty() ? "Check these details" : e.message, argument);
    }
    return Outcome::toast(saved);
  }
  const std::string remove = argText(args, "remove");
  if (remove.empty()) throw OpError("invalid", "Check these details", argument);
  Json kept = Json::array();
  for (const auto& e : list)
    if (stringMember(e, "id") != remove) kept.push_back(e);
  // Removing an id that is not in the list writes nothing and shows no toast.
  if (kept.size() == list.size()) return std::nullopt;
  cfg[key] = kept;
  saveConfig(ctx, cfg);
  return Outcome::toast(removed);
}

std::optional<Outcome> veltoTemplate(ExecContext& ctx, const Json& args) {
  return saveOrRemove(ctx, args, "template", "templates", "Template saved", "Template removed");
}

std::optional<Outcome> veltoView(ExecContext& ctx, const Json& args) {
  return saveOrRemove(ctx, args, "view", "views", "View saved", "Saved view removed");
}

std::optional<Outcome> veltoInstantiate(ExecContext& ctx, const Json& args) {
  const Json cfg = config(ctx);
  const std::string templateId = argText(args, "template");
  Json tmpl;
  for (const auto& t : listOf(cfg, "templates"))
    if (stringMember(t, "id") == templateId) tmpl = t;
  if (!tmpl.is_object()) throw OpError("not-found", "Template not found", "template");
  const Json tasks = listOf(tmpl, "tasks");
  const Json& ids = argValue(args, "ids");
  static const std::regex itemId(R"(^item:\S{1,200}$)");
  std::set<std::string> seen;
  // The caller supplies one id per template task, in the same order. Each must be well formed,
  // name no record yet and occur once. All of this is settled before the first record is created.
  bool fresh = ids.is_array() && ids.size() == tasks.size();
  if (fresh)
    for (const auto& i : ids)
      fresh = fresh && i.is_string() && std::regex_match(i.get<std::string>(), itemId) &&
              !ctx.get(i.get<std::string>()) && seen.insert(i.get<std::string>()).second;
  if (!fresh) throw OpError("invalid", "Template needs fresh task IDs", "ids");

  std::string project;
  const Json& p = argValue(args, "project");
  // The project is created before the tasks, because their fields refer to its id. Without a
  // `project` object the tasks get no project.
  if (p.is_object()) {
    project = stringMember(p, "id");
    Json create = Json{{"id", project}, {"type", "project"}, {"title", stringMember(p, "name")}};
    if (present(member(p, "folder"))) create["boundFolderId"] = p["folder"];
    ops::nestedExec(ctx, "page.create", create);
  }
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const Json& wanted = tasks[i];
    const std::string id = ids[i].get<std::string>();
    Json fields = Json::object();
    if (present(member(wanted, "notes"))) fields["notes"] = wanted["notes"];
    if (!project.empty()) fields["project"] = project;
    fields["text"] = stringMember(wanted, "text");
    ops::nestedExec(ctx, "todo.add", Json{{"id", id}, {"text", ""}, {"fields", fields}});
    Json t = (*ctx.get(id))["task"];
    if (present(member(wanted, "tags"))) t["tags"] = wanted["tags"];
    if (present(member(wanted, "estimate"))) t["estimate"] = wanted["estimate"];
    if (member(wanted, "checklist").is_array()) {
      Json steps = wanted["checklist"];
      // The template may have been saved with ticked steps; new tasks start with all of them open.
      for (auto& s : steps)
        if (s.is_object()) s["done"] = false;
      t["checklist"] = steps;
    }
    patchTask(ctx, id, t);
  }
  const std::size_t n = tasks.size();
  return Outcome::toast("Created " + std::to_string(n) + " task" + (n == 1 ? "" : "s") + " from template");
}

std::optional<Outcome> veltoReview(ExecContext& ctx, const Json&) {
  Json cfg = config(ctx);
  // Keeps just the date of the latest review; an earlier one is overwritten.
  cfg["reviewed"] = ctx.today();
  saveConfig(ctx, cfg);
  return Outcome::toast("Weekly review completed");
}

std::optional<Outcome> veltoNotifications(ExecContext& ctx, const Json& args) {
  const Json& enabled = argValue(args, "enabled");
  if (!enabled.is_boolean()) throw OpError("invalid", "Choose a notification preference", "enabled");
  Json cfg = config(ctx);
  cfg["notifications"] = enabled;
  saveConfig(ctx, cfg);
  return std::nullopt;
}

// ---------------------------------------------------------------- prerequisites

std::optional<Outcome> veltoDependency(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  const std::string pre = argText(args, "prerequisite");
  // Only the dependent task must be active in every case; the prerequisite is checked separately
  // below.
  RecordPtr rec = task(ctx, id, kActive);
  const bool remove = member(args, "remove") == Json(true);
  // A prerequisite that was archived or trashed can still be taken off the
  // list; otherwise neither task could ever be purged.
  if (!remove) task(ctx, pre, kActive);
  if (pre == id) throw OpError("invalid", "A task cannot depend on itself", "prerequisite");
  Json t = (*rec)["task"];
  Json list = member(t, "blockedBy").is_array() ? t["blockedBy"] : Json::array();
  Json next = Json::array();
  // The prerequisite is first taken out and then, when adding, put at the end, so it cannot appear
  // twice. Adding a to [a, b] gives [b, a].
  for (const auto& b : list)
    if (b != pre) next.push_back(b);
  if (!remove) {
    next.push_back(pre);
    // Following prerequisites from the new one must never lead back here.
    std::vector<std::string> stack = {pre};
    // Walks depth first from the new prerequisite. If C waits for B and B for A, making A wait for
    // C visits C, B and then A, which is `id`, and is refused.
    std::set<std::string> seen;
    while (!stack.empty()) {
      const std::string at = stack.back();
      stack.pop_back();
      if (at == id) throw OpError("invalid", "Task prerequisites cannot form a cycle", "prerequisite");
      // Skips tasks already visited. This keeps the walk finite even if stored links contain a
      // loop that does not pass through `id`.
      if (!seen.insert(at).second) continue;
      RecordPtr r = ctx.get(at);
      // A prerequisite without a record simply ends its path.
      const Json& more = r ? member(member(*r, "task"), "blockedBy") : Json();
      if (more.is_array())
        for (const auto& m : more)
          if (m.is_string()) stack.push_back(m.get<std::string>());
    }
  }
  if (next.empty())
    t.erase("blockedBy");
  else
    t["blockedBy"] = next;
  if (ops::util::deepEqual(t, (*rec)["task"])) return std::nullopt;
  patchTask(ctx, id, t);
  ctx.log("edited", id, "Changed task prerequisites");
  return std::nullopt;
}

// ---------------------------------------------------------------- scheduling

std::optional<Outcome> veltoSchedule(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  const Json& day = argValue(args, "day");
  if (!day.is_string() || !isValidDate(day.get<std::string>()))
    throw OpError("invalid", "Choose a real date", "day");
  // Two digits each, 00:00 to 23:59; "9:30" is refused.
  static const std::regex clock("^([01]\\d|2[0-3]):[0-5]\\d$");
  const bool timed = hasArg(args, "time");
  if (timed && (!argValue(args, "time").is_string() || !std::regex_match(argText(args, "time"), clock)))
    throw OpError("invalid", "Choose a valid time", "time");
  std::optional<std::int64_t> duration;
  if (hasArg(args, "duration")) {
    const Json& d = argValue(args, "duration");
    // The finite test comes first, so that the whole-number and range tests, and the cast to an
    // integer at the end, work on an ordinary number.
    if (!d.is_number() || !std::isfinite(d.get<double>()))
      throw OpError("invalid", "Enter a duration in minutes", "duration");
    if (d.get<double>() != std::floor(d.get<double>()))
      throw OpError("invalid", "Use whole minutes", "duration");
    if (d.get<double>() < 1) throw OpError("invalid", "Duration must be at least 1 minute", "duration");
    if (d.get<double>() > 1440) throw OpError("invalid", "Duration cannot exceed one day", "duration");
    duration = static_cast<std::int64_t>(d.get<double>());
  }
  RecordPtr rec = task(ctx, id, kActive);
  // `base` is the record's text as the caller last saw it. Any difference means the choices were
  // made on outdated data. Callers that leave it out skip this check.
  if (hasArg(args, "base") && argText(args, "base") != stringify(*rec))
    throw OpError("conflict", "This task changed. Refresh your choices before applying.");
  if (isDone(*rec)) throw OpError("invalid", "Reopen this task before scheduling it");
  const std::string available = stringMember((*rec)["task"], "available");
  // Dates as YYYY-MM-DD sort the same as text and as dates, so a plain string comparison is
  // enough.
  if (!available.empty() && available > day.get<std::string>())
    throw OpError("invalid", "This task is not available on that day", "day");
  if (timed) {
    // Length is the given duration, else that of an already timed task, else 30 minutes. At 23:30
    // that makes 1410 + 30 = 1440, which still fits; 23:45 makes 1455 and is refused.
    const Json view = todoView(*rec);
    const std::int64_t length = duration ? *duration
                                : member(view, "duration").is_number() && view.contains("time")
                                    ? view["duration"].get<std::int64_t>()
                                    : 30;
    if (clockMinutes(argText(args, "time")) + length > 1440)
      throw OpError("invalid",
                    "This block extends past midnight. Choose a shorter duration or an earlier time.",
                    "duration");
  }
  Json plan = Json{{"id", id}, {"day", day}};
  if (args.contains("time")) plan["time"] = args["time"];
  if (duration) plan["duration"] = *duration;
  const std::size_t before = member(*rec, "reminders").is_array() ? (*rec)["reminders"].size() : 0;
  ops::nestedExec(ctx, "todo.plan", plan);
  RecordPtr after = ctx.get(id);
  const std::size_t now = after && member(*after, "reminders").is_array() ? (*after)["reminders"].size() : 0;
  checkOverlap(ctx, id);
  return Outcome::toast(std::string("Task scheduled") +
                        (now < before ? " \u00b7 past reminder removed" : ""));
}

// Works in passes. All choices are validated before any is carried out; plans, inbox moves and
// deletions then run in the given order; completions follow in prerequisite order; overlaps are
// tested last.
std::optional<Outcome> veltoReplan(ExecContext& ctx, const Json& args) {
  const Json& choices = argValue(args, "choices");
  if (!choices.is_array() || choices.empty()) throw OpError("invalid", "Choose at least one task", "choices");
  if (choices.size() > 100) throw OpError("invalid", "Review up to 100 tasks at a time", "choices");
  std::set<std::string> ids, nextIds;
  for (const auto& c : choices) {
    if (!c.is_object()) throw OpError("invalid", "Check your planning choices", "choices");
    const std::string nextId = stringMember(c, "nextId");
    // The next occurrence is created under this id, so two choices may not share one and no record
    // may have it yet. An empty id is accepted here and judged later, per action.
    if (!nextId.empty() && (!nextIds.insert(nextId).second || ctx.get(nextId) ||
                            ops::util::typeOfId(nextId) != "item" || !ops::util::isIdentifier(nextId)))
      throw OpError("invalid", "Recurring tasks need distinct fresh occurrence IDs", "choices");
  }
  // The same task twice would mean two actions on one record, the second working on a state that
  // was never validated.
  for (const auto& c : choices)
    if (!ids.insert(stringMember(c, "id")).second)
      throw OpError("invalid", "Choose each task once", "choices");
  const std::string today = ctx.today();
  for (const auto& c : choices) {
    const std::string id = stringMember(c, "id");
    RecordPtr rec = task(ctx, id, kActive);
    if (present(member(c, "base")) && stringMember(c, "base") != stringify(*rec))
      throw OpError("conflict", "This task changed. Refresh your choices before applying.");
    if (isDone(*rec)) throw OpError("invalid", "A reviewed task is already complete");
    const Json view = todoView(*rec);
    const std::string day = stringMember(view, "day"), deadline = stringMember(view, "deadline");
    // Needs a planned day or a deadline strictly before today. If today is 10 May, a plan for 8
    // May qualifies, while one for 10 May does so only with an overdue deadline.
    if (!((!day.empty() && day < today) || (!deadline.empty() && deadline < today)))
      throw OpError("invalid", "Only unfinished past plans or deadlines can be replanned");
    const std::string action = stringMember(c, "action");
    if (action == "plan") {
      if (!isValidDate(stringMember(c, "day")))
        throw OpError("invalid", "Choose the new planning day", "day");
      const std::string available = stringMember((*rec)["task"], "available");
      if (!available.empty() && available > stringMember(c, "day"))
        throw OpError("invalid", "A task is not available on its new day", "day");
    } else if (action == "complete") {
      // Without an id for the next occurrence, completeTodo would finish the task and end the
      // series without a successor.
      if (view.contains("repeat") && stringMember(c, "nextId").empty())
        throw OpError("invalid", "A recurring completion needs a fresh occurrence ID", "choices");
    } else if (action != "inbox" && action != "trash") {
      throw OpError("invalid", "Check your planning choices", "choices");
    }
  }
  std::vector<Json> completing;
  for (const auto& c : choices) {
    const std::string id = stringMember(c, "id");
    const std::string action = stringMember(c, "action");
    if (action == "plan") {
      ops::nestedExec(ctx, "todo.plan", Json{{"id", id}, {"day", c["day"]}});
    } else if (action == "inbox") {
      ops::nestedExec(ctx, "todo.unplan", Json{{"id", id}});
      ops::nestedExec(ctx, "velto.task", Json{{"id", id}, {"patch", {{"inbox", true}}}});
    } else if (action == "trash") {
      ops::nestedExec(ctx, "item.delete", Json{{"id", id}});
    } else {
      // Held back, because a task earlier in the list may depend on one that comes later.
      completing.push_back(c);
    }
  }
  // Completions go in an order that finishes prerequisites first.
  auto ready = [&ctx](const Json& c) {
    RecordPtr rec = ctx.get(stringMember(c, "id"));
    const Json& blockedBy = member(member(*rec, "task"), "blockedBy");
    if (!blockedBy.is_array()) return true;
    for (const auto& b : blockedBy) {
      RecordPtr p = b.is_string() ? ctx.get(b.get<std::string>()) : nullptr;
      if (!p || !isTodo(*p) || !member(*p, "archived").is_null() || !isDone(*p)) return false;
    }
    return true;
  };
  // Each round completes one task. If B waits for A and the list is [B, A], the first round picks
  // A and the second B.
  while (!completing.empty()) {
    auto it = std::find_if(completing.begin(), completing.end(), ready);
    // Nothing left is ready: the remaining tasks wait for something outside this list, or for each
    // other.
    if (it == completing.end())
      throw OpError("invalid", "Complete or remove the prerequisites before finishing these tasks");
    Json toggle = Json{{"id", (*it)["id"]}};
    if (!stringMember(*it, "nextId").empty()) toggle["nextId"] = (*it)["nextId"];
    ops::nestedExec(ctx, "todo.toggle", toggle);
    completing.erase(it);
  }
  // Left until all moves are done, so that tasks trading places are judged by their final slots
  // and not by a passing overlap.
  for (const auto& c : choices)
    if (stringMember(c, "action") == "plan") checkOverlap(ctx, stringMember(c, "id"));
  const std::size_t n = choices.size();
  return Outcome::toast("Replanned " + std::to_string(n) + (n == 1 ? " task" : " tasks"));
}

// ---------------------------------------------------------------- planning lists

std::optional<Outcome> veltoBucket(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = task(ctx, id, kActive);
  if (isDone(*rec)) throw OpError("invalid", "Reopen this task before changing its planning list");
  const std::string target = argText(args, "target");
  if (target != "someday" && target != "anytime" && target != "evening")
    throw OpError("invalid", "Choose a planning list", "target");
  const std::string today = ctx.today();
  const std::string available = stringMember((*rec)["task"], "available");
  // Only the evening list plans the task for today, so only that target has to respect the
  // availability date.
  if (target == "evening" && !available.empty() && available > today)
    throw OpError("invalid", "This task is not available today. Change its availability first.");
  // An evening task is planned for today; Someday and Anytime hold tasks without a plan, so theirs
  // is removed.
  if (target == "evening")
    ops::nestedExec(ctx, "todo.plan", Json{{"id", id}, {"day", today}});
  else
    ops::nestedExec(ctx, "todo.unplan", Json{{"id", id}});
  // Read again after the nested operation. Editing the task from `rec` would write the old plan
  // back.
  Json t = (*ctx.get(id))["task"];
  t["inbox"] = false;
  if (target == "evening") {
    // Stores the date, not just a flag, so the mark names the evening it was meant for. Someday
    // below is a plain flag.
    t["evening"] = today;
    t.erase("someday");
  } else {
    // Anytime has no mark of its own: it is what remains when neither `evening` nor `someday` is
    // set.
    t.erase("evening");
    if (target == "someday")
      t["someday"] = true;
    else
      t.erase("someday");
  }
  patchTask(ctx, id, t);
  ctx.log("edited", id, "Moved to " + target);
  if (target == "someday") return Outcome::toast("Moved to Someday");
  if (target == "evening") return Outcome::toast("Planned for This Evening");
  return Outcome::toast("Activated in Anytime");
}

// ---------------------------------------------------------------- areas, projects, headings

std::optional<Outcome> veltoArea(ExecContext& ctx, const Json& args) {
  Json cfg = config(ctx);
  Json areas = listOf(cfg, "areas");
  const Json& area = argValue(args, "area");
  if (area.is_object()) {
    Json entry = area;
    const std::string id = stringMember(entry, "id");
    // Names are compared without regard to case or extra spaces, so "Home" and "home" clash. The
    // stored name stays as it was typed.
    const std::string name = lower(ops::util::collapseSpaces(stringMember(entry, "name")));
    // Skips the area being saved, so its own name can change in case or spacing.
    for (const auto& a : areas)
      if (stringMember(a, "id") != id && lower(ops::util::collapseSpaces(stringMember(a, "name"))) == name)
        throw OpError("invalid", "An area already has that name", "name");
    entry["tags"] = member(entry, "tags").is_null() ? Json::array() : lowerTags(entry["tags"], "tags");
    bool replaced = false;
    for (auto& a : areas)
      if (stringMember(a, "id") == id) {
        a = entry;
        replaced = true;
      }
    if (!replaced) areas.push_back(entry);
    cfg["areas"] = areas;
    saveConfig(ctx, cfg);
    return Outcome::toast("Area saved");
  }
  const std::string remove = argText(args, "remove");
  if (remove.empty()) throw OpError("invalid", "Choose an area", "area");
  // Removal has to reach three places: the area list, the projects that name the area and the
  // tasks that do. A reference left behind would point to an area that no longer exists.
  Json kept = Json::array();
  for (const auto& a : areas)
    if (stringMember(a, "id") != remove) kept.push_back(a);
  cfg["areas"] = kept;
  Json projects = listOf(cfg, "projects");
  for (auto& p : projects)
    if (stringMember(p, "area") == remove) p.erase("area");
  if (!projects.empty()) cfg["projects"] = projects;
  saveConfig(ctx, cfg);
  // Loops over a copy of the list, because each patch changes the state it was taken from.
  // Archived tasks lose the area too, so restoring one later does not bring it back.
  for (const auto& rec : std::vector<RecordPtr>(recordsOfType(*ctx.state, "item"))) {
    if (stringMember(member(*rec, "task"), "area") != remove) continue;
    Json t = (*rec)["task"];
    t.erase("area");
    ctx.patch(stringMember(*rec, "id"), Json{{"task", t}});
  }
  return Outcome::toast("Area removed; its work was kept");
}

// Guards against overwriting tags that changed since the caller read them. Without `baseTags`
// there is no check; a null base and missing stored tags both count as an empty list.
void checkTags(const Json& args, const Json& stored, const char* message) {
  if (!given(args, "baseTags")) return;
  const Json& base = args["baseTags"];
  const Json current = stored.is_array() ? stored : Json::array();
  if (!ops::util::deepEqual(base.is_array() ? base : Json::array(), current))
    throw OpError("conflict", message);
}

std::optional<Outcome> veltoProjectOrganization(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  activeProject(ctx, id);
  Json cfg = config(ctx);
  auto [entry, index] = projectEntry(cfg, id);
  // Null passes, as it means clearing the area; only an actual id has to name an existing one.
  if (given(args, "area") && present(args["area"]) && !areaExists(cfg, argText(args, "area")))
    throw OpError("invalid", "Area no longer exists", "area");
  checkTags(args, member(entry, "tags"), "Project tags changed. Refresh before editing them.");
  if (given(args, "area")) {
    if (present(args["area"]))
      entry["area"] = args["area"];
    else
      entry.erase("area");
  }
  if (given(args, "tags"))
    entry["tags"] = present(args["tags"]) ? lowerTags(args["tags"], "tags") : Json::array();
  // Built as a second copy, so that comparing it with `cfg` shows whether anything needs saving.
  Json next = withProject(cfg, entry, index);
  if (ops::util::deepEqual(next, cfg)) return std::nullopt;
  saveConfig(ctx, next);
  ctx.log("edited", id, "Changed project organization");
  return std::nullopt;
}

// One operation with three modes, tried in this order: `remove`, `move`, and otherwise saving a
// title, which renames a known heading or adds a new one.
std::optional<Outcome> veltoHeading(ExecContext& ctx, const Json& args) {
  const std::string project = argText(args, "project");
  activeProject(ctx, project);
  Json cfg = config(ctx);
  auto [entry, index] = projectEntry(cfg, project);
  Json headings = member(entry, "headings").is_array() ? entry["headings"] : Json::array();
  const std::string id = argText(args, "id");
  // Captures the list by reference, so it also sees later changes. An index it returns is valid
  // only until the list changes.
  auto find = [&headings](const std::string& hid) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < headings.size(); ++i)
      if (stringMember(headings[i], "id") == hid) return i;
    return std::nullopt;
  };
  std::string toast = "Heading saved";
  if (member(args, "remove") == Json(true)) {
    auto at = find(id);
    if (!at) throw OpError("invalid", "Heading no longer exists", "id");
    headings.erase(headings.begin() + static_cast<long>(*at));
    for (const auto& rec : std::vector<RecordPtr>(recordsOfType(*ctx.state, "item"))) {
      const Json& h = member(member(*rec, "task"), "heading");
      // Heading ids are unique only within a project, so both the project and the id must match.
      // Testing the id alone would strip headings from other projects' tasks.
      if (stringMember(h, "project") != project || stringMember(h, "id") != id) continue;
      Json t = (*rec)["task"];
      t.erase("heading");
      ctx.patch(stringMember(*rec, "id"), Json{{"task", t}});
    }
    toast = "Heading removed; its tasks were kept";
  } else if (hasArg(args, "move")) {
    auto at = find(id);
    if (!at) throw OpError("invalid", "Heading no longer exists", "id");
    const std::string move = argText(args, "move");
    // For the first heading, moving up wraps this index round to a huge value. It is not used
    // then, because the condition below requires a neighbour on that side.
    const std::size_t other = move == "up" ? *at - 1 : *at + 1;
    if ((move == "up" && *at > 0) || (move == "down" && *at + 1 < headings.size()))
      std::swap(headings[*at], headings[other]);
  } else {
    const std::string title = ops::util::collapseSpaces(argText(args, "title"));
    if (title.empty()) throw OpError("invalid", "Enter a heading name", "title");
    // Same comparison as for area names, but only within this project; the heading being renamed
    // is skipped.
    for (const auto& h : headings)
      if (stringMember(h, "id") != id &&
          lower(ops::util::collapseSpaces(stringMember(h, "title"))) == lower(title))
        throw OpError("invalid", "A heading already has that name", "title");
    if (auto at = find(id)) {
      headings[*at]["title"] = title;
    } else {
      // An id sent by the caller that matches no heading is used for the new one.
      std::string hid = id;
      if (hid.empty()) {
        const std::string base = ops::util::slug(title, 60);
        hid = base.empty() ? "h" : base;
        // Adds a number until the id is free: with "plan" and "plan-2" taken, the new one is
        // "plan-3". A title that yields no slug uses "h", then "h-2".
        for (int n = 2; find(hid); ++n) hid = (base.empty() ? "h" : base) + "-" + std::to_string(n);
      }
      headings.push_back(Json{{"id", hid}, {"title", title}});
    }
  }
  if (headings.empty())
    entry.erase("headings");
  else
    entry["headings"] = headings;
  Json next = withProject(cfg, entry, index);
  if (!ops::util::deepEqual(next, cfg)) saveConfig(ctx, next);
  ctx.log("edited", project, "Changed project headings");
  return Outcome::toast(toast);
}

std::optional<Outcome> veltoTaskOrganization(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = task(ctx, id, kActive);
  const Json cfg = config(ctx);
  Json t = (*rec)["task"];
  const std::string project = stringMember(member(*rec, "links"), "project");
  if (given(args, "area") && present(args["area"])) {
    // A task in a project cannot be given an area of its own. Clearing one is still allowed, since
    // null does not reach this test.
    if (!project.empty()) throw OpError("invalid", "This task inherits its area from its project", "area");
    if (!areaExists(cfg, argText(args, "area"))) throw OpError("invalid", "Area no longer exists", "area");
  }
  if (given(args, "heading") && present(args["heading"])) {
    const Json& h = args["heading"];
    // The heading may come as an object with an id or as the bare id. Any other type becomes an
    // empty id.
    const std::string hid = h.is_object() ? stringMember(h, "id") : h.is_string() ? h.get<std::string>() : "";
    bool known = false;
    if (!project.empty()) {
      auto [entry, index] = projectEntry(cfg, project);
      for (const auto& heading : member(entry, "headings").is_array() ? entry["headings"] : Json::array())
        known = known || stringMember(heading, "id") == hid;
    }
    // A task without a project always ends up here, because headings exist only inside projects.
    if (!known) throw OpError("invalid", "Choose a heading in this task\u2019s project", "heading");
  }
  checkTags(args, member(t, "tags"), "Task tags changed. Refresh before editing them.");
  if (given(args, "area")) {
    if (present(args["area"])) {
      t["area"] = args["area"];
      // Giving the task an area counts as sorting it, so it leaves the inbox.
      t["inbox"] = false;
    } else {
      t.erase("area");
    }
  }
  if (given(args, "heading")) {
    const Json& h = args["heading"];
    // Stored together with the project's id, the pair veltoHeading matches when it removes a
    // heading.
    if (present(h))
      t["heading"] =
          Json{{"project", project}, {"id", h.is_object() ? stringMember(h, "id") : h.get<std::string>()}};
    else
      t.erase("heading");
  }
  if (given(args, "tags")) {
    Json tags = present(args["tags"]) ? lowerTags(args["tags"], "tags") : Json::array();
    // A task without tags carries no key, whereas a project entry keeps an empty list.
    if (tags.empty())
      t.erase("tags");
    else
      t["tags"] = tags;
  }
  if (ops::util::deepEqual(t, (*rec)["task"])) return std::nullopt;
  patchTask(ctx, id, t);
  ctx.log("edited", id, "Changed task organization");
  return std::nullopt;
}

// Every planning operation gets the same two roles here; one that needs others would have to set
// them after this call.
ops::OpDef def(std::string name, std::string label, ops::ExecFn exec, bool bulk = false) {
  ops::OpDef d;
  d.name = std::move(name);
  d.label = std::move(label);
  d.bulk = bulk;
  d.roles = {"web", "cli"};
  d.exec = std::move(exec);
  return d;
}

}  // namespace

// The names are the interface: veltoReplan itself calls velto.task by name through nestedExec, so
// renaming one means changing its callers. Only velto.task and velto.bucket are marked as bulk
// operations.
void registerPlanningOps(ops::Registry& r) {
  r.add(def("velto.task", "Task details", veltoTask, true));
  r.add(def("velto.check", "Checklist", veltoCheck));
  r.add(def("velto.recover", "Recover task", veltoRecover));
  r.add(def("velto.template", "Save template", veltoTemplate));
  r.add(def("velto.instantiate", "Use template", veltoInstantiate));
  r.add(def("velto.view", "Save view", veltoView));
  r.add(def("velto.review", "Finish review", veltoReview));
  r.add(def("velto.notifications", "Notification preference", veltoNotifications));
  r.add(def("velto.dependency", "Task prerequisite", veltoDependency));
  r.add(def("velto.schedule", "Schedule task", veltoSchedule));
  r.add(def("velto.replan", "Replan tasks", veltoReplan));
  r.add(def("velto.bucket", "Organize task", veltoBucket, true));
  r.add(def("velto.area", "Edit area", veltoArea));
  r.add(def("velto.projectOrganization", "Organize project", veltoProjectOrganization));
  r.add(def("velto.heading", "Edit project heading", veltoHeading));
  r.add(def("velto.taskOrganization", "Organize task", veltoTaskOrganization));
}

}  // namespace sarn::todo
