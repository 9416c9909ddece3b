// The timer: time.start, time.stop, time.idle, and the repairs of recorded
// sessions, time.correct and time.split.
#include <regex>

#include "ops/args.h"
#include "ops/support.h"
#include "text/durations.h"
#include "text/textutil.h"
#include "time/entry_rules.h"
#include "time/instant.h"
#include "time/time_ops.h"
#include "time/views.h"

namespace sarn::time::exec {
namespace {

using ops::argText;
using ops::argValue;
using ops::hasArg;
using ops::Outcome;

Json undefined() { return ops::util::undefinedValue(); }

// An argument's value, or "undefined" when absent or null.
Json given(const Json& args, std::string_view key) {
  return hasArg(args, key) ? argValue(args, key) : undefined();
}

// Null, arrays and objects come back as an empty string, which the callers below treat like an
// argument that was not given; a number or boolean becomes its written form.
std::string asText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return numberText(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return std::string();
}

std::string trimmed(std::string_view s) { return std::string(textutil::trim(s)); }

// The fallback wording keeps the toast a readable sentence when the actor carries no device name.
std::string deviceOfActor(const ops::ExecContext& ctx) {
  const std::string device = textOf(ctx.env.actor, "device");
  return device.empty() ? "another device" : device;
}

// Brings an id argument to its prefixed form, so it can be compared with a stored id or used as a
// key. Every id argument here passes through it except `newId` of split, which must arrive written
// in full.
std::string entryId(const Json& args, std::string_view key) {
  return withPrefix(asText(argValue(args, key)), kEntryType);
}

// Changes no entry. It answers a stop that names a timer which has already ended or been replaced,
// so a stop arriving late cannot end a newer timer.
Outcome coveredStop(const ops::ExecContext& ctx) {
  return Outcome::toast("A stop from " + deviceOfActor(ctx) + " was already covered: the timer had moved on.",
                        false);
}

// The away time as an entry of its own, "Away", with the running entry's project and tags.
void createAwayEntry(ops::ExecContext& ctx, const Json& args, const Json& carried, const std::string& gapFrom,
                     const std::string& gapTo) {
  // Starts from the fields `idle` carried over, then sets its own identity and times. The device
  // is dropped because in this family only an entry that is still running is given one.
  Json away = carried;
  away.erase("device");
  away["id"] = entryId(args, "away");
  away["desc"] = "Away";
  away["date"] = datePart(gapFrom);
  away["start"] = gapFrom;
  away["end"] = gapTo;
  createTimeEntry(ctx, away);
}

// time.idle when the away time covers the whole session so far: discard
// starts the timer again at the return, discard-and-stop removes the entry,
// split makes the whole session the Away entry and runs on from the return.
Outcome idleWholeSession(ops::ExecContext& ctx, const Json& args, const Json& entry, const Json& carried,
                         const std::string& choice, const std::string& gapFrom, const std::string& gapTo) {
  // The label is read while the entry is still in the state, before the removal below.
  const std::string label = timeLabel(entry, *ctx.state);
  // Removal comes before any creation, so the old and the new timer never run side by side. With a
  // timer started at 9:00 and away 9:00 to 9:40, discard leaves only a timer running from 9:40,
  // split also keeps Away 9:00 to 9:40, and discard-stop leaves nothing.
  ctx.remove(textOf(entry, "id"));
  if (choice == "discard-stop") return Outcome::toast("Removed " + label + ": you were away the whole time");
  if (choice == "split") createAwayEntry(ctx, args, carried, gapFrom, gapTo);
  Json next = carried;
  next["id"] = entryId(args, "next");
  next["date"] = datePart(gapTo);
  next["start"] = gapTo;
  // A null end is what makes this the running entry.
  next["end"] = nullptr;
  createTimeEntry(ctx, next);
  return Outcome::toast(choice == "split" ? "Kept the away time as its own entry" : "Discarded the away time");
}

}  // namespace

// Starts a timer at `at`, first ending the one that runs. When the running timer began later than
// `at`, the new session is stored as already finished instead. The fields common to both outcomes
// are gathered in `values`; `end` and `device` are filled in once it is known which applies.
std::optional<Outcome> start(ops::ExecContext& ctx, const Json& args) {
  const std::string at = checkInstant(argValue(args, "at"), "at");
  const std::string project = hasArg(args, "project") ? asText(argValue(args, "project")) : "";
  // A project must exist, whereas an item that is not found only leaves the description empty at
  // this point.
  if (!project.empty()) ctx.must(project, "project");
  const std::string item = hasArg(args, "item") ? asText(argValue(args, "item")) : "";

  std::string desc;
  if (hasArg(args, "desc")) {
    // A description in the arguments wins over the item's title.
    desc = asText(argValue(args, "desc"));
  } else if (!item.empty()) {
    if (RecordPtr rec = ctx.get(item)) desc = asText(ops::util::member(*rec, "title"));
  }
  desc = trimmed(desc);

  Json values = Json::object();
  values["id"] = entryId(args, "id");
  values["project"] = project.empty() ? undefined() : Json(project);
  values["item"] = item.empty() ? undefined() : Json(item);
  values["desc"] = desc;
  // Without an explicit choice, time is billable when its project has a rate.
  values["billable"] = hasArg(args, "billable") ? argValue(args, "billable")
                                                : Json(projectHasRate(*ctx.state, project));
  values["tags"] = hasArg(args, "tags") ? argValue(args, "tags") : Json::array();
  // Held back from `values` until the entry is known to be a running one; a session recorded as
  // finished uses it only for its toast.
  const Json device = given(args, "device");
  values["date"] = datePart(at);
  values["start"] = at;

  RecordPtr running = runningEntry(*ctx.state);
  if (running) {
    const auto runningStart = momentOf(textOf(*running, "start"));
    // Compared as moments rather than as text. With a timer running since 10:00, a start at 9:30
    // is stored as 9:30 to 10:00 and the running timer is left alone. Equal starts do not count as
    // earlier and take the normal path below.
    if (runningStart && *momentOf(at) < *runningStart) {
      // A start that arrives after a later one was recorded (another device):
      // keep the running timer and record the earlier session up to its start.
      values["end"] = textOf(*running, "start");
      createTimeEntry(ctx, values);
      const std::string from = device.is_string() ? device.get<std::string>() : "another device";
      return Outcome::toast("Added " + clockPart(at) + "\u2013" + clockPart(textOf(*running, "start")) + " from " +
                            from + "\u2019s timer");
    }
  }
  std::string suffix;
  if (running) {
    // The old timer ends exactly where the new one begins, and before the new one is created.
    // Minutes are truncated, so a session of 59 seconds gives 0 and is not mentioned in the toast.
    const std::int64_t minutes = stopAt(ctx, *running, at);
    if (minutes > 0)
      suffix = " \u00b7 stopped " + timeLabel(*running, *ctx.state) + " (" +
               minutesText(static_cast<double>(minutes)) + ")";
  }
  values["end"] = nullptr;
  values["device"] = device;
  const Json created = createTimeEntry(ctx, values);
  return Outcome::toast("Started " + timeLabel(created, *ctx.state) + suffix);
}

// Without an id this ends whichever timer is running; with an id it ends that timer and no other.
std::optional<Outcome> stop(ops::ExecContext& ctx, const Json& args) {
  const std::string at = checkInstant(argValue(args, "at"), "at");
  const bool named = hasArg(args, "id");
  RecordPtr running = runningEntry(*ctx.state);
  if (!running) {
    // With no timer running, an unnamed stop is refused, while a named one is taken as a late stop
    // and answered with a toast.
    if (!named) throw OpError("invalid", "No timer is running");
    return coveredStop(ctx);
  }
  if (named && textOf(*running, "id") != entryId(args, "id")) return coveredStop(ctx);
  const std::int64_t minutes = stopAt(ctx, *running, at);
  if (minutes == 0) return Outcome::toast("Saved a session under a minute");
  return Outcome::toast("Stopped " + timeLabel(*running, *ctx.state) + " \u00b7 " +
                        minutesText(static_cast<double>(minutes)));
}

// Settles a stretch of away time inside the running entry. Both instants and the choice are
// checked before anything is changed.
std::optional<Outcome> idle(ops::ExecContext& ctx, const Json& args) {
  const std::string id = entryId(args, "id");
  RecordPtr entry = ctx.must(id, std::string(kEntryType));
  if (!isRunning(*entry)) throw OpError("invalid", "That timer is not running");
  const std::string gapFrom = checkInstant(argValue(args, "gapFrom"), "gapFrom");
  const std::string gapTo = checkInstant(argValue(args, "gapTo"), "gapTo");
  const auto start = momentOf(textOf(*entry, "start"));
  // The away time may begin at the very start of the timer but not before it, and must have a
  // length: `gapTo` equal to `gapFrom` is refused.
  if (!start || *momentOf(gapFrom) < *start || *momentOf(gapTo) <= *momentOf(gapFrom))
    throw OpError("invalid", "The away time is outside the timer");

  const std::string choice = argText(args, "choice");
  // Keeping the time needs no change, but the timer and the gap have been checked by now, so a bad
  // gap is refused even here.
  if (choice == "keep") return std::nullopt;
  if (choice != "discard" && choice != "discard-stop" && choice != "split")
    throw OpError("invalid", "Pick keep, discard, discard and stop, or split");

  Json carried = Json::object();
  // Identity, record bookkeeping and times belong to the old entry alone. Whatever is not listed
  // is copied to the follow-up entries, so a new per-entry field must be added here if it should
  // not carry over.
  static const std::vector<std::string> dropped = {"id",      "type",    "slug",      "title",     "aliases",
                                                   "archived", "created", "updated",  "createdBy", "updatedBy",
                                                   "start",   "end",     "date"};
  for (auto it = entry->begin(); it != entry->end(); ++it)
    if (std::find(dropped.begin(), dropped.end(), it.key()) == dropped.end()) carried[it.key()] = it.value();

  // Away from the moment the timer started: there is no session before the
  // away time to keep, so the running entry gives way.
  if (*momentOf(gapFrom) == *start) return idleWholeSession(ctx, args, *entry, carried, choice, gapFrom, gapTo);

  // The session before the gap is closed first, so the follow-up timer never runs beside it.
  // Started at 9:00 and away 10:00 to 10:30, the entry becomes 9:00 to 10:00 and the next timer
  // runs from 10:30; split also stores Away 10:00 to 10:30.
  stopAt(ctx, *entry, gapFrom);
  if (choice == "split") createAwayEntry(ctx, args, carried, gapFrom, gapTo);
  if (choice == "discard" || choice == "split") {
    Json next = carried;
    next["id"] = entryId(args, "next");
    next["date"] = datePart(gapTo);
    next["start"] = gapTo;
    next["end"] = nullptr;
    createTimeEntry(ctx, next);
  }
  if (choice == "discard-stop") return Outcome::toast("Stopped " + timeLabel(*entry, *ctx.state) + " when you left");
  if (choice == "split") return Outcome::toast("Kept the away time as its own entry");
  return Outcome::toast("Discarded the away time");
}

// Checks a correction against the entry as it stands, then leaves the change itself to time.edit.
std::optional<Outcome> correct(ops::ExecContext& ctx, const Json& args) {
  const std::string id = entryId(args, "id");
  RecordPtr entry = ctx.must(id, std::string(kEntryType));
  // `expected` is the entry's text as the caller last saw it; any difference means it changed in
  // between, and the draft is refused rather than overwriting that change.
  if (entryJsonText(*entry) != asText(argValue(args, "expected")))
    throw OpError("conflict",
                  "This entry changed. Your draft is still here; cancel and reopen it before editing.");
  if (isArchived(*entry)) throw OpError("invalid", "Restore this entry before editing.");
  const Json& fields = argValue(args, "fields");
  // A running entry can still have its other fields corrected, such as the description.
  const bool touchesTimes = fields.is_object() && (fields.contains("start") || fields.contains("end"));
  if (isRunning(*entry) && touchesTimes)
    throw OpError("invalid", "Stop the running timer before correcting its times.");
  if (has(*entry, "start") && fields.is_object() && fields.contains("start") && fields["start"].is_string()) {
    const Json* date = fieldOf(fields, "date");
    // The date must come along with a new start, even when the stored date already matches. Moving
    // a start across midnight therefore needs the new day in the same `fields`.
    if (!date || !date->is_string() || date->get<std::string>() != datePart(fields["start"].get<std::string>()))
      throw OpError("invalid", "A timed entry belongs to its start date.");
  }
  Json editArgs = Json::object();
  editArgs["id"] = id;
  editArgs["fields"] = fields;
  ops::nestedExec(ctx, "time.edit", editArgs);
  return std::nullopt;
}

// Cuts a session in two at `at`: the original is shortened to end there and a new entry covers the
// rest. The checks come first, then time.edit, then time.add.
std::optional<Outcome> split(ops::ExecContext& ctx, const Json& args) {
  const std::string id = entryId(args, "id");
  RecordPtr entry = ctx.must(id, std::string(kEntryType));
  if (entryJsonText(*entry) != asText(argValue(args, "expected")))
    throw OpError("invalid", "The session changed. Review it again.");

  static const std::regex freshId("^timeentry:[A-Za-z0-9-]{1,100}$");
  const Json& newIdArg = argValue(args, "newId");
  const std::string newId = newIdArg.is_string() ? newIdArg.get<std::string>() : "";
  // The new id must have the full form, be free, and differ from the session being split.
  if (!newIdArg.is_string() || !std::regex_match(newId, freshId) || ctx.get(newId) || newId == id)
    throw OpError("invalid", "Choose a fresh session identity");

  // An absent or empty project means the second part stays in the original's project.
  const std::optional<std::string> project =
      hasArg(args, "project") && !asText(argValue(args, "project")).empty()
          ? std::optional<std::string>(asText(argValue(args, "project")))
          : std::nullopt;
  // The fingerprint ties the split to the rates the caller reviewed; it takes in the chosen
  // project, so another project than the reviewed one can also fail to match.
  if (rateFingerprint(*ctx.state, *entry, project) != asText(argValue(args, "rates")))
    throw OpError("invalid", "Project rates changed. Review the split again.");

  const std::string at = asText(argValue(args, "at"));
  // The returned plan is not used. The call stands ahead of the first write so that a split time
  // it refuses leaves the session untouched.
  splitPlan(*entry, at);
  if (project) ctx.must(*project, "project");

  // A copy from before the edit, because the second part needs the end that time.edit is about to
  // replace. Splitting 9:00 to 12:00 at 10:30 gives 9:00 to 10:30 and 10:30 to 12:00.
  const Json original = *entry;
  Json editArgs = Json::object();
  editArgs["id"] = id;
  editArgs["fields"] = Json::object({{"end", at}});
  ops::nestedExec(ctx, "time.edit", editArgs);

  Json fields = Json::object();
  // Taken from the split time, not from the original, so a session split after midnight files its
  // second part under the new day.
  fields["date"] = datePart(at);
  fields["start"] = at;
  fields["end"] = textOf(original, "end");
  fields["desc"] = textOf(original, "desc");
  if (project) fields["project"] = *project;
  else if (has(original, "project")) fields["project"] = original["project"];
  if (has(original, "item")) fields["item"] = original["item"];
  // Written out as a plain yes or no, so the second part keeps the original's answer even if it
  // moves to another project.
  fields["billable"] = isBillable(original);
  fields["tags"] = has(original, "tags") ? original["tags"] : Json::array();
  // A rate of the entry's own goes along; without one the field is left out.
  if (has(original, "rate")) fields["rate"] = original["rate"];
  Json addArgs = Json::object();
  addArgs["id"] = newId;
  addArgs["fields"] = fields;
  ops::nestedExec(ctx, "time.add", addArgs);
  return Outcome::toast("Session split into two reviewed intervals");
}

}  // namespace sarn::time::exec
