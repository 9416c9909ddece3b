// The todo family: adding, editing, completing, moving and planning todos,
// and their reminders.
#include "todo/todo_ops.h"

#include <cmath>
#include <regex>
#include <set>

#include "ops/args.h"
#include "ops/rules.h"
#include "ops/support.h"
#include "records/op_error.h"
#include "schemas/planning.h"
#include "text/capture_lookups.h"
#include "text/dates.h"
#include "text/quickadd.h"
#include "todo/lifecycle.h"
#include "todo/rank.h"
#include "todo/toast_text.h"
#include "todo/todo_view.h"

namespace sarn::todo {
namespace {

using ops::argText;
using ops::argValue;
using ops::ExecContext;
using ops::hasArg;
using ops::Outcome;
using ops::util::member;
using ops::util::stringMember;

const std::string kDot = " \u00b7 ";

using ops::util::present;
bool blank(const Json& v) { return !present(v) || (v.is_string() && v.get<std::string>().empty()); }

// Both parts need two digits, so "07:30" passes while "7:30" and "24:00" do not.
bool isClock(const Json& v) {
  static const std::regex clock("^([01]\\d|2[0-3]):[0-5]\\d$");
  return v.is_string() && std::regex_match(v.get<std::string>(), clock);
}

// The pattern fixes the shape and the clock, with optional seconds and no zone. The calendar check
// is separate because "2024-02-30T10:00" fits the pattern.
bool isLocalDateTime(const std::string& s) {
  static const std::regex shape("^\\d{4}-\\d{2}-\\d{2}T([01]\\d|2[0-3]):[0-5]\\d(:[0-5]\\d)?$");
  return std::regex_match(s, shape) && isValidDate(s.substr(0, 10));
}

bool realDate(const Json& v) { return v.is_string() && isValidDate(v.get<std::string>()); }

// A positive whole number of minutes, also when written as text.
std::optional<std::int64_t> wholeMinutes(const Json& v) {
  double n = 0;
  if (v.is_number()) {
    n = v.get<double>();
  } else if (v.is_string()) {
    const std::string s = v.get<std::string>();
    static const std::regex digits("^\\s*\\d+\\s*$");
    if (!std::regex_match(s, digits)) return std::nullopt;
    n = std::stod(s);
  } else {
    return std::nullopt;
  }
  // 30.0 passes and 30.5 does not; the text " 45 " gives 45, while "1.5" already fails the pattern
  // above. The upper bound keeps the cast within range.
  if (!std::isfinite(n) || n < 1 || n != std::floor(n) || n > 1e9) return std::nullopt;
  return static_cast<std::int64_t>(n);
}

// Repeat rules and rank keys fail with plain messages; ops report them as invalid.
template <typename F>
auto plain(F&& f) -> decltype(f()) {
  // Only std::invalid_argument is translated, and its message becomes the text of the error. Other
  // exceptions pass through unchanged.
  try {
    return f();
  } catch (const std::invalid_argument& e) {
    throw OpError("invalid", e.what());
  }
}

std::string text(const Json& rec) { return shortText(stringMember(rec, "title")); }

// Falls back to the identifier when there is no such record, so a toast can still be built.
std::string recordTitle(const ExecContext& ctx, const std::string& id) {
  RecordPtr r = ctx.get(id);
  return r ? ops::util::displayTitle(*ctx.state, r.get(), ctx.today()) : id;
}

void checkStatus(const Json& args) {
  if (!isStatusWord(argText(args, "status"))) throw OpError("invalid", "Pick a status", "status");
}

// Brings a todo to `status`; returns the toast it gives, or nothing when the
// status did not change.
std::optional<std::string> applyStatus(ExecContext& ctx, const std::string& id, const std::string& status,
                                       const std::string& at, const std::string& nextId) {
  RecordPtr rec = mustTodo(ctx, id);
  const Json view = todoView(*rec);
  const std::string current = stringMember(view, "status");
  if (status == current) {
    Json patch = todoPatch(*rec, Json{{"status", status}});
    Json normal = withPatch(*rec, patch);
    if (!ops::util::deepEqual(normal["task"], (*rec)["task"])) ctx.patch(id, Json{{"task", normal["task"]}});
    return std::nullopt;
  }
  // Entering and leaving "done" go through completeTodo and reopenTodo, which get the record's id
  // and do the writing. Moves between the other statuses need no more than the patch and log line
  // below.
  if (status == "done") {
    completeTodo(ctx, id, at, nextId);
    return "Done" + kDot + text(*rec);
  }
  if (current == "done") {
    reopenTodo(ctx, id, status);
    return "Reopened " + text(*rec) + kDot + statusLabel(status);
  }
  ctx.patch(id, todoPatch(*rec, Json{{"status", status}}));
  ctx.log("status", id, "Moved to " + statusLabel(status));
  return "Moved " + text(*rec) + " to " + statusLabel(status);
}

// Past days have a negative distance, so they are shown as a short date, like days after tomorrow.
std::string dayWords(const std::string& day, const std::string& today) {
  const std::int64_t n = daysBetween(today, day);
  if (n == 0) return "today";
  if (n == 1) return "tomorrow";
  return shortDate(day, today);
}

// ---------------------------------------------------------------- todo.add

std::optional<Outcome> todoAdd(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  // The prefix may be any of four words, but the record created below has the type "item" in each
  // case.
  static const std::regex shape(R"(^(item|todo|event|note):\S{1,200}$)");
  if (!std::regex_match(id, shape) || !ops::util::isIdentifier(id))
    throw OpError("invalid", "Bad todo id", "id");
  const std::string today = ctx.today();

  // The typed line, with the defaults under it and the fields over it.
  CaptureContext captureContext{today, ctx.state.get()};
  const Capture capture = parseCapture(argText(args, "text"), captureContext);
  Json parsed = Json::object();
  parsed["text"] = capture.title;
  if (capture.context) parsed["context"] = *capture.context;
  if (capture.day) parsed["day"] = *capture.day;
  if (capture.time) parsed["time"] = *capture.time;
  if (capture.duration) parsed["duration"] = *capture.duration;
  if (capture.deadline) parsed["deadline"] = *capture.deadline;
  if (capture.repeat) parsed["repeat"] = *capture.repeat;
  if (!capture.people.empty()) parsed["people"] = capture.people;
  if (capture.reminder) {
    if (capture.reminder->at)
      parsed["reminder"] = Json{{"at", *capture.reminder->at}};
    else if (capture.reminder->offset)
      parsed["reminder"] = Json{{"offset", *capture.reminder->offset}};
  }
  Json v = Json::object();
  // Layers are applied from weakest to strongest, each overwriting the keys it holds. A value that
  // is not present is skipped, so a stronger layer can replace a weaker value this way but cannot
  // remove it. With a day in all three sources, the one in `fields` is kept.
  auto layer = [&v](const Json& values) {
    if (!values.is_object()) return;
    for (auto it = values.begin(); it != values.end(); ++it)
      if (present(it.value())) v[it.key()] = it.value();
  };
  layer(argValue(args, "defaults"));
  layer(parsed);
  layer(argValue(args, "fields"));
  const Json& fields = argValue(args, "fields");

  const std::string title = ops::util::collapseSpaces(stringMember(v, "text"));
  if (title.empty()) throw OpError("invalid", "A todo can't be empty", "text");
  // The checks run on the merged values, so defaults, typed text and fields all meet the same
  // rules, and nothing is written until they have passed.
  for (const char* k : {"day", "deadline"})
    if (v.contains(k) && !realDate(v[k])) throw OpError("invalid", "Bad day", k);
  if (v.contains("repeat")) {
    if (!v["repeat"].is_string()) throw OpError("invalid", "Invalid repeat rule", "repeat");
    plain([&] { return parseRepeatRule(v["repeat"].get<std::string>()); });
    if (!v.contains("day")) v["day"] = today;
  }
  const std::string status = v.contains("status") ? stringMember(v, "status") : "todo";
  if (!isStatusWord(status)) throw OpError("invalid", "Bad status", "status");
  if (v.contains("project")) {
    RecordPtr p = ctx.get(stringMember(v, "project"));
    if (!p || ops::util::recType(*p) != "project") throw OpError("invalid", "Pick a project", "project");
  }
  if (v.contains("context")) {
    // The context may be given in another form than the record's own id, so the resolved id
    // replaces it. A context that resolves to nothing has an empty type and fails the same test as
    // a wrong one.
    RecordPtr c = ops::util::resolveRecord(*ctx.state, stringMember(v, "context"));
    const std::string type = c ? ops::util::recType(*c) : "";
    if (type != "project" && type != "place")
      throw OpError("invalid", "A context is a project or a place", "context");
    v["context"] = stringMember(*c, "id");
  }
  if (v.contains("time")) {
    if (!isClock(v["time"])) throw OpError("invalid", "Bad time", "time");
    // A time needs a day and a length to form a span: alone, "09:00" is taken as today for 30
    // minutes. These defaults come before the duration check, so they pass through it too.
    if (!v.contains("day")) v["day"] = today;
    if (!v.contains("duration")) v["duration"] = 30;
  }
  bool durationTyped = false;
  for (const auto& chip : capture.chips) durationTyped = durationTyped || chip.kind == ChipKind::Duration;
  const bool durationGiven =
      v.contains("duration") && (durationTyped || (fields.is_object() && fields.contains("duration")));
  if (v.contains("duration")) {
    auto minutes = wholeMinutes(v["duration"]);
    if (!minutes) throw OpError("invalid", "Bad duration", "duration");
    // The number replaces what was given, so the text "45" is stored as 45.
    v["duration"] = *minutes;
  }
  // A project alone also becomes the context. This must come before the conflict test below, which
  // then finds the two equal.
  if (v.contains("project") && !v.contains("context")) v["context"] = v["project"];
  // The conflict counts only when the project was passed in `fields` and the context is a
  // different project. A place as context goes together with any project.
  if (fields.is_object() && present(member(fields, "project")) && v.contains("context") &&
      ops::util::typeOfId(stringMember(v, "context")) == "project" && v["context"] != v["project"])
    throw OpError("invalid", "A todo has one project, and its context names another one. Pick one of them.",
                  "project");
  if (v.contains("someday") && !v["someday"].is_boolean())
    throw OpError("invalid", "Choose a planning list", "someday");
  if (v.contains("evening") && !realDate(v["evening"]))
    throw OpError("invalid", "Choose a real evening date", "evening");

  std::string rank;
  if (v.contains("rank") && v["rank"].is_string() && isValidRank(v["rank"].get<std::string>()))
    rank = v["rank"].get<std::string>();
  else
    rank = plain([&] { return firstRank(*ctx.state); });

  Json base = Json::object();
  base["id"] = id;
  base["type"] = "item";
  base["slug"] = ops::util::keyOf(id);
  base["title"] = title;
  base["task"] = Json{{"status", "todo"}, {"done", nullptr}, {"rank", rank}};
  Json changes = Json::object();
  // Just these keys are carried over from the merged values. Title, status, rank and notes are
  // handled on their own, and other keys in the arguments have no effect.
  for (const char* k : {"day", "time", "duration", "deadline", "repeat", "context", "project", "people",
                        "about", "reminder", "someday", "evening"})
    if (v.contains(k)) changes[k] = v[k];
  if (status == "done")
    changes["done"] = ctx.now();
  else if (status != "todo")
    changes["status"] = status;
  if (v.contains("reminder")) {
    const Json& r = v["reminder"];
    // Either a local date and time in `at` or a number in `offset` is enough.
    const bool ok =
        r.is_object() && ((member(r, "at").is_string() && isLocalDateTime(stringMember(r, "at"))) ||
                          member(r, "offset").is_number());
    if (!ok) throw OpError("invalid", "Bad reminder", "reminder");
    if (ctx.env.actor.is_object() && stringMember(ctx.env.actor, "who") == "agent/claude")
      changes["accept"] = false;
  }
  if (changes.contains("people") || changes.contains("about")) {
    // Links pass the same checks as everywhere else.
    Json requested = Json::object();
    if (changes.contains("people")) requested["people"] = changes["people"];
    if (changes.contains("about")) requested["about"] = changes["about"];
    Json normal = ops::rules::normaliseLinks(*ctx.state, Json(), requested);
    // `people` is set even when just `about` was asked for, and becomes an empty array if nothing
    // remains. `about` is touched only on request.
    changes["people"] = member(normal, "people").is_array() ? normal["people"] : Json::array();
    if (changes.contains("about")) changes["about"] = member(normal, "about");
  }
  Json rec = withPatch(base, todoPatch(base, changes));

  const std::string notes =
      v.contains("notes") && v["notes"].is_string() ? v["notes"].get<std::string>() : "";
  // Notes made of white space count as none. Real notes give the item a body, which needs the
  // inbox folder and a slug built from the title, made unique among items.
  const bool withNotes = !ops::util::collapseSpaces(notes).empty();
  if (withNotes) {
    RecordPtr inbox = ops::util::folderByRole(*ctx.state, "inbox");
    if (!inbox) throw OpError("invalid", "No folder to put it in", "notes");
    rec["slug"] = ops::util::uniqueSlug(*ctx.state, "item", ops::util::slug(title));
    rec["body"] = Json{{"folder", stringMember(*inbox, "id")}};
  }
  // The record has to exist before its body text can be set under the same id.
  ctx.create(rec);
  if (withNotes) ctx.setBody(id, notes);
  ctx.log("created", id, "Added " + shortTitle(title));

  // "Added {text} · {context} · {day time–end} · due {deadline} · reminder …"
  const Json view = todoView(rec);
  // The toast is built from the view of the finished record, so it shows defaults and normalised
  // values as well as typed ones.
  std::string toast = "Added " + shortText(title);
  if (view.contains("context")) toast += kDot + recordTitle(ctx, stringMember(view, "context"));
  const std::string day = stringMember(view, "day");
  if (!day.empty()) {
    std::string when = relativeDayLabel(day, std::nullopt, today);
    const std::string clock = stringMember(view, "time");
    if (!clock.empty()) {
      when += " " + clock;
      // The end is a local date and time; five characters from position 11 are its clock, as in
      // "2024-05-01T09:30" giving "09:30".
      if (durationGiven) when += "\u2013" + stringMember(rec["time"], "end").substr(11, 5);
    }
    toast += kDot + when;
  }
  const std::string deadline = stringMember(view, "deadline");
  // A deadline on the planned day would repeat the day just shown, so it is left out.
  if (!deadline.empty() && deadline != day)
    toast += kDot + "due " + relativeDayLabel(deadline, std::nullopt, today);
  if (view.contains("reminder")) {
    auto moment = reminderMoment(rec, rec["reminders"][0]);
    std::string words = "reminder";
    if (moment) {
      words += " ";
      // The reminder's date is added only when it differs from the planned day. If no moment can
      // be worked out, the word "reminder" stands alone.
      if (moment->substr(0, 10) != day)
        words += relativeDayLabel(moment->substr(0, 10), std::nullopt, today) + " ";
      words += moment->substr(11, 5);
    }
    toast += kDot + words;
  }
  Outcome out = Outcome::toast(toast);
  out.toastName = shortText(title);
  return out;
}

// ---------------------------------------------------------------- todo.edit

std::optional<Outcome> todoEdit(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustTodo(ctx, id);
  std::string typed = ops::util::collapseSpaces(argText(args, "text"));
  if (typed.empty()) throw OpError("invalid", "A todo can't be empty", "text");
  const CaptureLookups& lookups = captureLookups(*ctx.state);
  const Json view = todoView(*rec);
  // Mentions add to the people already linked. Taking a name out of the text does not remove its
  // link.
  Json people = view["people"];
  std::optional<std::string> context;
  std::size_t contextToken = std::string::npos;
  std::vector<std::string> words;
  static const std::regex mention("^@([A-Za-z0-9][A-Za-z0-9-]*)");
  static const std::regex tag("^#([A-Za-z][A-Za-z0-9-]*)[.,;:!?]?$");
  for (std::size_t start = 0; start <= typed.size();) {
    std::size_t space = typed.find(' ', start);
    words.push_back(typed.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::smatch m;
    if (std::regex_search(words[i], m, mention)) {
      auto it = lookups.handles.find(ops::util::toLowerAscii(m[1].str()));
      // Handles can belong to other records; only those of a person become links.
      if (it != lookups.handles.end() && ops::util::typeOfId(it->second.id) == "person") {
        bool known = false;
        for (const auto& p : people) known = known || p == it->second.id;
        if (!known) people.push_back(it->second.id);
      }
    } else if (std::regex_match(words[i], m, tag)) {
      auto it = lookups.tags.find(ops::util::toLowerAscii(m[1].str()));
      if (it != lookups.tags.end()) {
        // A later known tag replaces an earlier one, and its word alone is taken out: if both tags
        // in "#a call #b" are known, the context is that of "#b" and the text becomes "#a call".
        // Mentions stay in the text.
        context = it->second.id;
        contextToken = i;
      }
    }
  }
  if (contextToken != std::string::npos) {
    words.erase(words.begin() + static_cast<long>(contextToken));
    std::string joined;
    for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
    typed = ops::util::collapseSpaces(joined);
    // Checked again because the tag may have been the only word.
    if (typed.empty()) throw OpError("invalid", "A todo can't be empty", "text");
  }
  Json changes = Json{{"text", typed}, {"people", people}};
  if (context) changes["context"] = *context;
  Json patch = todoPatch(*rec, changes);
  // Saving unchanged text writes nothing and leaves no log line. A real edit is logged but gives
  // no toast.
  if (ops::util::deepEqual(withPatch(*rec, patch), *rec)) return std::nullopt;
  ctx.patch(id, patch);
  ctx.log("edited", id, "Edited the todo");
  return std::nullopt;
}

// ---------------------------------------------------------------- status

std::optional<Outcome> todoToggle(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustTodo(ctx, id);
  if (member((*rec)["task"], "done").is_string()) {
    reopenTodo(ctx, id, "todo");
    return Outcome::toast("Reopened " + text(*rec));
  }
  completeTodo(ctx, id, argText(args, "at"), argText(args, "nextId"));
  return Outcome::toast("Done" + kDot + text(*rec));
}

std::optional<Outcome> todoStatus(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  mustTodo(ctx, id);
  checkStatus(args);
  auto toast = applyStatus(ctx, id, argText(args, "status"), argText(args, "at"), argText(args, "nextId"));
  if (!toast) return std::nullopt;
  return Outcome::toast(*toast);
}

std::optional<Outcome> todoMove(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustTodo(ctx, id);
  if (hasArg(args, "rank")) {
    const Json& rank = argValue(args, "rank");
    if (!rank.is_string() || !isValidRank(rank.get<std::string>()))
      throw OpError("invalid", "Bad position", "rank");
  }
  if (hasArg(args, "status")) checkStatus(args);
  // The key's presence counts here, not its value: an empty project means "take it out of its
  // project", while a missing key leaves the project alone.
  const bool projectGiven = args.is_object() && args.contains("project");
  std::string project;
  if (projectGiven && !blank(argValue(args, "project"))) {
    project = argText(args, "project");
    RecordPtr p = ctx.get(project);
    if (!p || ops::util::recType(*p) != "project") throw OpError("invalid", "Pick a project", "project");
  }

  std::optional<std::string> statusToast;
  if (hasArg(args, "status"))
    statusToast = applyStatus(ctx, id, argText(args, "status"), argText(args, "at"), argText(args, "nextId"));
  // The status change may have rewritten the record. Later patches are built from the record they
  // are given, so they need a fresh copy to keep that change.
  rec = mustTodo(ctx, id);
  const Json view = todoView(*rec);
  bool moved = false;
  if (hasArg(args, "rank") && stringMember(view, "rank") != argText(args, "rank")) {
    ctx.patch(id, todoPatch(*rec, Json{{"rank", argText(args, "rank")}}));
    moved = true;
  }
  bool projectChanged = false;
  if (projectGiven && stringMember(view, "project") != project) {
    // Read again for the same reason after a rank change. The view from before can still be used,
    // since the rank patch sets neither project nor context.
    rec = mustTodo(ctx, id);
    Json changes = Json{{"project", project.empty() ? Json() : Json(project)}};
    const std::string context = stringMember(view, "context");
    if (context.empty() || ops::util::typeOfId(context) == "project")
      changes["context"] = project.empty() ? Json() : Json(project);
    ctx.patch(id, todoPatch(*rec, changes));
    projectChanged = true;
  }
  // One call may change several things but gives one toast: a project change comes first, then the
  // status. A new rank alone is logged without a toast.
  if (projectChanged) {
    ctx.log("moved", id, "Changed the project");
    return Outcome::toast("Moved " + text(*rec) + " to " +
                          (project.empty() ? "No project" : recordTitle(ctx, project)));
  }
  if (moved && !statusToast) ctx.log("moved", id, "Moved");
  if (statusToast) return Outcome::toast(*statusToast);
  return std::nullopt;
}

// ---------------------------------------------------------------- task.set, task.clear

std::optional<Outcome> taskSet(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = ctx.must(id);
  if (!ops::util::isItem(*rec)) throw OpError("invalid", "Only items can be todos");
  Json changes = Json::object();
  for (const char* k : {"day", "deadline"}) {
    // A missing key leaves the field as it is, a blank value clears it, and a valid one sets it.
    if (!args.contains(k)) continue;
    if (blank(args[k]))
      changes[k] = nullptr;
    else if (realDate(args[k]))
      changes[k] = args[k];
    else
      throw OpError("invalid", "Bad day", k);
  }
  if (args.contains("duration")) {
    if (blank(args["duration"])) {
      changes["duration"] = nullptr;
    } else {
      auto minutes = wholeMinutes(args["duration"]);
      if (!minutes) throw OpError("invalid", "Bad duration", "duration");
      changes["duration"] = *minutes;
    }
  }
  if (args.contains("repeat")) {
    if (blank(args["repeat"])) {
      changes["repeat"] = nullptr;
    } else {
      if (!args["repeat"].is_string()) throw OpError("invalid", "Invalid repeat rule", "repeat");
      plain([&] { return parseRepeatRule(args["repeat"].get<std::string>()); });
      changes["repeat"] = args["repeat"];
    }
  }
  const bool isNew = !member(*rec, "task").is_object();
  Json base = *rec;
  if (isNew)
    base["task"] =
        Json{{"status", "todo"}, {"done", nullptr}, {"rank", plain([&] { return firstRank(*ctx.state); })}};
  // An item that already has a time keeps its day: a `day` argument is dropped here, whether it
  // sets or clears one.
  if (member(base, "time").is_object()) changes.erase("day");
  const Json view = todoView(base);
  // A repeat needs a day to start from. The test runs after the erase above, so it sees only a day
  // that will really be used.
  if (present(member(changes, "repeat")) && blank(member(view, "day")) && !present(member(changes, "day")))
    changes["day"] = ctx.today();
  Json patch = todoPatch(base, changes);
  // The patch is worked out against the copy, which already holds the new task. Without this line
  // a patch that changes no task field would leave the task unsaved.
  if (!patch.contains("task")) patch["task"] = base["task"];
  ctx.patch(id, patch);
  if (isNew) {
    ctx.log("created", id, "Added to Todos");
    return Outcome::toast("Made " + text(*rec) + " a todo");
  }
  ctx.log("edited", id, "Changed the todo");
  return std::nullopt;
}

std::optional<Outcome> taskClear(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustTodo(ctx, id);
  for (const auto& other : recordsOfType(*ctx.state, "item")) {
    const Json& blockedBy = member(member(*other, "task"), "blockedBy");
    if (!blockedBy.is_array()) continue;
    for (const auto& b : blockedBy)
      if (b == id) throw OpError("invalid", "Remove links from dependent tasks first");
  }
  // Without its task, the item must still be an event or a note. If it has neither a time nor a
  // body, nothing would remain of it.
  const Json& time = member(*rec, "time");
  const bool hasBody = ops::util::hasFacet(*rec, "body");
  if (!time.is_object() && !hasBody)
    throw OpError("invalid", "The todo is all this item has. Delete it instead.");
  Json patch = Json{{"task", ops::util::undefinedValue()}};
  std::string rest;
  if (time.is_object()) {
    // An event needs a calendar, so a time without one is put on "Personal". The rest of the time
    // is copied, because the patch replaces the whole value.
    if (blank(member(time, "calendar"))) {
      Json t = time;
      t["calendar"] = "Personal";
      patch["time"] = t;
      rest = "now an event on Personal";
    } else {
      rest = "still on the calendar";
    }
  } else {
    rest = "still in Notes";
  }
  ctx.patch(id, patch);
  ctx.log("edited", id, "Removed from Todos");
  return Outcome::toast("Removed from Todos" + kDot + rest);
}

// ---------------------------------------------------------------- planning

std::optional<Outcome> todoPlan(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustTodo(ctx, id);
  const Json& day = argValue(args, "day");
  if (!realDate(day)) throw OpError("invalid", "Pick a day", "day");
  Json changes = Json{{"day", day}};
  const Json view = todoView(*rec);
  // A missing `time` keeps the present one, while a blank one removes it and leaves the day.
  if (args.contains("time")) {
    const Json& time = args["time"];
    if (blank(time))
      changes["time"] = nullptr;
    else if (isClock(time))
      changes["time"] = time;
    else
      throw OpError("invalid", "Bad time", "time");
  }
  if (hasArg(args, "duration")) {
    auto minutes = wholeMinutes(argValue(args, "duration"));
    if (!minutes) throw OpError("invalid", "Bad duration", "duration");
    changes["duration"] = *minutes;
  } else if (present(member(changes, "time")) && !view.contains("time")) {
    changes["duration"] = 30;
  }
  // The reminder is worked out from the record before the change together with the planned
  // changes. Its results are merged last and win over keys set above.
  ReminderMove move = reminderMoveOnPlan(*rec, changes, ctx.now(), ctx.today());
  for (auto it = move.changes.begin(); it != move.changes.end(); ++it) changes[it.key()] = it.value();
  Json patch = todoPatch(*rec, changes);
  const Json planned = withPatch(*rec, patch);
  const Json after = todoView(planned);
  // Planning for the same moment again writes no patch, but it is still logged and still gives a
  // toast.
  if (!ops::util::deepEqual(planned, *rec)) ctx.patch(id, patch);
  const std::string clock = stringMember(after, "time");
  ctx.log("planned", id, "Planned for " + day.get<std::string>() + (clock.empty() ? "" : " " + clock));
  return Outcome::toast(
      "Planned " + text(*rec) + kDot +
      relativeDayLabel(day.get<std::string>(),
                       clock.empty() ? std::nullopt : std::optional<std::string_view>(clock), ctx.today()) +
      move.suffix);
}

std::optional<Outcome> todoUnplan(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustTodo(ctx, id);
  const Json view = todoView(*rec);
  // Without a day there is nothing to remove, so the call ends with no patch, log line or toast.
  if (!view.contains("day")) return std::nullopt;
  // The time goes together with the day, as a time needs a day to stand on.
  Json changes = Json{{"day", nullptr}, {"time", nullptr}};
  ReminderMove move = reminderMoveOnPlan(*rec, changes, ctx.now(), ctx.today());
  for (auto it = move.changes.begin(); it != move.changes.end(); ++it) changes[it.key()] = it.value();
  ctx.patch(id, todoPatch(*rec, changes));
  ctx.log("unplanned", id, "Removed the date");
  return Outcome::toast("Unplanned " + text(*rec) + move.suffix);
}

// ---------------------------------------------------------------- reminders

std::optional<Outcome> todoRemind(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustTodo(ctx, id);
  const Json& given = argValue(args, "reminder");
  // The marks of the former reminder are cleared, so a new one starts neither fired nor snoozed.
  Json changes = Json{{"fired", nullptr}, {"snoozed", nullptr}};
  if (!present(given)) {
    changes["reminder"] = nullptr;
  } else {
    Json r = Json::object();
    // Exactly one of `at` and `offset` may be given; both together are refused. `from` is kept
    // only beside an offset, and other keys are dropped.
    if (given.is_object() && member(given, "at").is_string() && isLocalDateTime(stringMember(given, "at")) &&
        !given.contains("offset")) {
      r["at"] = given["at"];
    } else if (given.is_object() && member(given, "offset").is_number() &&
               std::isfinite(given["offset"].get<double>()) && !given.contains("at")) {
      r["offset"] = given["offset"];
      if (member(given, "from").is_string()) r["from"] = given["from"];
    } else {
      throw OpError("invalid", "Bad reminder", "reminder");
    }
    changes["reminder"] = r;
    const bool agent = stringMember(ctx.env.actor, "who") == "agent/claude";
    // Setting a reminder as anyone but the agent also clears a mark left from an earlier one, so
    // it does not wait for acceptance.
    changes["accept"] = agent ? Json(false) : Json();
  }
  Json patch = todoPatch(*rec, changes);
  if (ops::util::deepEqual(withPatch(*rec, patch), *rec)) return std::nullopt;
  ctx.patch(id, patch);
  ctx.log("reminder", id, present(given) ? "Set a reminder" : "Removed the reminder");
  return std::nullopt;
}

std::optional<Outcome> todoSnooze(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustTodo(ctx, id);
  const std::string until = argText(args, "until");
  if (!isLocalDateTime(until)) throw OpError("invalid", "Pick when", "until");
  const Json view = todoView(*rec);
  Json changes = Json{{"snoozed", until}};
  if (!view.contains("reminder")) changes["reminder"] = Json{{"at", until}};
  ctx.patch(id, todoPatch(*rec, changes));
  const std::string words =
      "Snoozed until " + dayWords(until.substr(0, 10), ctx.today()) + " " + until.substr(11, 5);
  ctx.log("snoozed", id, words);
  return Outcome::toast(words);
}

std::optional<Outcome> todoAccept(ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustTodo(ctx, id);
  const Json view = todoView(*rec);
  // Only an explicit false means waiting. A missing or null value ends the call without a change,
  // so accepting twice does no harm.
  if (member(view, "accept") != Json(false)) return std::nullopt;
  ctx.patch(id, todoPatch(*rec, Json{{"accept", nullptr}}));
  ctx.log("accepted", id, "Accepted the reminder");
  return std::nullopt;
}

// Every op of this family works offline and can be undone; these are fixed here, so the table
// below lists only what differs. `ids` holds argument names, such as "nextId".
ops::OpDef def(std::string name, std::string label, ops::ExecFn exec, std::vector<std::string> roles,
               std::vector<std::string> ids = {}, bool bulk = false) {
  ops::OpDef d;
  d.name = std::move(name);
  d.label = std::move(label);
  d.mode = ops::Mode::Offline;
  d.undoable = true;
  d.bulk = bulk;
  d.roles = std::move(roles);
  d.ids = std::move(ids);
  d.exec = std::move(exec);
  return d;
}

}  // namespace

void registerTodoOps(ops::Registry& r) {
  const std::vector<std::string> webCli = {"web", "cli"};
  const std::vector<std::string> withAgent = {"web", "cli", "agent-intake"};
  r.add(def("todo.add", "Add todo", todoAdd, {"web", "cli", "agent-intake", "import"}, {"id"}));
  r.add(def("todo.edit", "Edit", todoEdit, withAgent));
  r.add(def("todo.toggle", "Done", todoToggle, withAgent, {"nextId"}, true));
  r.add(def("todo.status", "Status", todoStatus, withAgent, {"nextId"}));
  r.add(def("todo.move", "Move", todoMove, withAgent, {"nextId"}, true));
  r.add(def("task.setStatus", "Status", todoStatus, withAgent, {"nextId"}));
  r.add(def("task.move", "Move", todoMove, withAgent, {"nextId"}));
  r.add(def("task.set", "Todo", taskSet, withAgent));
  r.add(def("task.clear", "Remove from Todos", taskClear, webCli));
  r.add(def("todo.plan", "Plan", todoPlan, withAgent, {}, true));
  r.add(def("todo.unplan", "Unplan", todoUnplan, webCli, {}, true));
  r.add(def("todo.remind", "Remind", todoRemind, withAgent));
  r.add(def("todo.snooze", "Snooze", todoSnooze, webCli));
  r.add(def("todo.accept", "Accept", todoAccept, webCli));
}

}  // namespace sarn::todo
