/*
 * Runs the reminder operations on the `reminders` list inside a record. Each operation checks the
 * carrier record, takes a copy of its list, changes one entry or more, and writes the whole list
 * back through `store` before it logs. An entry moves through optional marks: `accept` false holds
 * it back, `snoozed` names a later moment, `fired` records the ring and `handled` closes it.
 * Operations that find nothing to change return nothing, without patch or log.
 */
#include "reminders/reminder_ops.h"

#include <cmath>

#include "ops/args.h"
#include "ops/op_text.h"
#include "ops/support.h"
#include "todo/lifecycle.h"

namespace sarn::reminders {

using ops::argText;
using ops::argValue;
using ops::hasArg;
using ops::Outcome;
using ops::util::member;
using ops::util::stringMember;

namespace {

Json undefined() { return ops::util::undefinedValue(); }

// Every operation calls this first, so record types that cannot carry reminders are refused before
// the list is read.
RecordPtr mustCarrier(ops::ExecContext& ctx, const std::string& id) {
  RecordPtr rec = ctx.must(id);
  const std::string type = ops::util::recType(*rec);
  if (type == "settings" || type == "folder" || type == "proposal" || type == "mark")
    throw OpError("invalid", "Reminders don't go on this", "id");
  return rec;
}

// Returns a copy, so edits touch the record only once `store` patches them in, and an error thrown
// midway leaves it as it was. A missing or malformed field counts as an empty list.
Json remindersOf(const Json& rec) {
  const Json& list = member(rec, "reminders");
  return list.is_array() ? list : Json::array();
}

// An empty key matches nothing, so entries without a key cannot be addressed. The index stays
// right only while the list is unchanged.
std::size_t mustReminder(const Json& list, const std::string& key) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!key.empty() && stringMember(list[i], "key") == key) return i;
  throw OpError("not-found", "Reminder not found", "key");
}

// A moment argument: nothing when absent, else a local date-time ("Pick when").
std::optional<std::string> momentArg(const Json& args, const char* key) {
  // Absent and unreadable are told apart: an absent moment lets the caller fall back to the
  // present time, an unreadable one is an error.
  if (!hasArg(args, key)) return std::nullopt;
  auto at = ops::text::localDateTime(argValue(args, key));
  if (!at) throw OpError("invalid", "Pick when", key);
  return at;
}

// The name shown in messages: the reminder's label, else the record's title, else the word
// "Reminder".
std::string nameOf(const Json& rec, const Json& reminder) {
  const std::string label = stringMember(reminder, "label");
  if (!label.empty()) return label;
  const std::string title = stringMember(rec, "title");
  return title.empty() ? "Reminder" : title;
}

// When the last reminder goes, the field is patched with undefined instead of an empty array.
void store(ops::ExecContext& ctx, const std::string& id, const Json& list, bool stamp = true) {
  ctx.patch(id, Json{{"reminders", list.empty() ? undefined() : list}}, stamp);
}

}  // namespace

namespace exec {

std::optional<Outcome> add(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustCarrier(ctx, id);
  const std::string key = argText(args, "key");
  if (key.empty()) throw OpError("invalid", "A reminder needs a key", "key");
  const Json& given = argValue(args, "entry");
  const Json entry = given.is_object() ? given : Json::object();
  // A null counts as not given, so {at: null, offset: 30} is read as an offset reminder.
  const bool atGiven = !member(entry, "at").is_null();
  const Json& offset = member(entry, "offset");
  const bool offsetGiven = !offset.is_null();
  const auto at = ops::text::localDateTime(member(entry, "at"));
  const bool offsetOk = offset.is_number() && std::isfinite(offset.get<double>());
  // Exactly one of `at` and `offset` must be given: the equality rejects both and neither. The one
  // given must also be usable, a readable moment or a finite number; an offset of 0 passes.
  if (atGiven == offsetGiven || (atGiven && !at) || (offsetGiven && !offsetOk))
    throw OpError("invalid", "Pick when", "entry");
  Json list = remindersOf(*rec);
  // Keys must be unique within the record because mustReminder stops at the first match and would
  // never reach a second entry.
  for (const auto& r : list)
    if (stringMember(r, "key") == key) throw OpError("invalid", "That reminder exists already", "key");

  Json reminder = Json::object();
  if (at) {
    reminder["at"] = *at;
  } else {
    reminder["offset"] = offset;
    // `from` is kept only beside an offset; with a fixed `at` it is dropped.
    const std::string from = stringMember(entry, "from");
    if (!from.empty()) reminder["from"] = from;
  }
  reminder["key"] = key;
  // Trimmed before it is cut, so outer blanks do not use up the 80 units. A blank label is left
  // out, and nameOf then falls back to the title.
  const std::string label = ops::text::cutUnits(ops::text::trimmed(stringMember(entry, "label")), 80);
  if (!label.empty()) reminder["label"] = label;
  // A reminder added by the agent starts unaccepted, and `fire` passes over it until `accept`
  // removes the mark. `by` stays afterwards.
  if (stringMember(ctx.env.actor, "who") == "agent/claude") {
    reminder["accept"] = false;
    reminder["by"] = Json{{"who", "agent/claude"}};
  }
  list.push_back(reminder);
  store(ctx, id, list);
  ctx.log("reminder", id, "Added a reminder");
  // The moment is worked out from the record as it stands after the patch. When there is none, the
  // message leaves out the time.
  const auto moment = todo::reminderMoment(*ctx.get(id), reminder);
  const std::string when = moment ? " \u00b7 " + ops::text::momentLabel(*moment, ctx.today()) : std::string();
  return Outcome::toast("Added a reminder" + when + " \u00b7 " + nameOf(*rec, reminder));
}

std::optional<Outcome> remove(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustCarrier(ctx, id);
  Json list = remindersOf(*rec);
  // The key is looked up before anything is erased, so an unknown key throws with nothing stored.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(mustReminder(list, argText(args, "key"))));
  store(ctx, id, list);
  ctx.log("reminder", id, "Removed a reminder");
  return Outcome::toast("Removed the reminder");
}

std::optional<Outcome> snooze(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustCarrier(ctx, id);
  Json list = remindersOf(*rec);
  const std::size_t i = mustReminder(list, argText(args, "key"));
  const auto until = ops::text::localDateTime(argValue(args, "until"));
  if (!until) throw OpError("invalid", "Pick when", "until");
  // Snoozing again to the same moment is a no-op, with no patch, log or message.
  if (stringMember(list[i], "snoozed") == *until) return std::nullopt;
  list[i]["snoozed"] = *until;
  store(ctx, id, list);
  const std::string text = "Snoozed until " + ops::text::momentLabel(*until, ctx.today());
  ctx.log("snoozed", id, text);
  return Outcome::toast(text);
}

std::optional<Outcome> fire(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustCarrier(ctx, id);
  Json list = remindersOf(*rec);
  const std::size_t i = mustReminder(list, argText(args, "key"));
  // Read before the checks below, so an unreadable moment is an error even for a reminder that
  // would not ring.
  const auto at = momentArg(args, "at");
  const Json& task = member(*rec, "task");
  // Either sign is enough: a `done` value on the task or the status "done".
  const bool done = !member(task, "done").is_null() || stringMember(task, "status") == "done";
  // A missing `accept` reads as null, not false, so ordinary reminders pass. An earlier `fired` is
  // not checked, so a second ring overwrites the first.
  if (done || !member(list[i], "handled").is_null() || member(list[i], "accept") == Json(false))
    return std::nullopt;
  const std::string fired = at ? *at : ctx.now();
  list[i]["fired"] = fired;
  // The snooze is used up by the ring. Left in place, it would make a later `snooze` to the same
  // moment look unchanged.
  list[i].erase("snoozed");
  // The only write here that passes `stamp` as false.
  store(ctx, id, list, false);
  ctx.log("fired", id, "Reminder fired at " + ops::text::clockOf(fired));
  return std::nullopt;
}

std::optional<Outcome> handle(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustCarrier(ctx, id);
  Json list = remindersOf(*rec);
  const std::size_t i = mustReminder(list, argText(args, "key"));
  const auto at = momentArg(args, "at");
  // The first handling wins: a repeat keeps the stored moment. Unlike `remove`, the entry stays in
  // the list, where `fire` skips it.
  if (!member(list[i], "handled").is_null()) return std::nullopt;
  list[i]["handled"] = at ? *at : ctx.now();
  store(ctx, id, list);
  ctx.log("reminder", id, "Handled a reminder");
  return Outcome::toast("Done \u00b7 " + nameOf(*rec, list[i]));
}

// Takes no key: it clears the `accept` mark, whatever its value, from all reminders of the record
// at once.
std::optional<Outcome> accept(ops::ExecContext& ctx, const Json& args) {
  const std::string id = argText(args, "id");
  RecordPtr rec = mustCarrier(ctx, id);
  Json list = remindersOf(*rec);
  bool changed = false;
  for (auto& r : list)
    if (r.is_object() && r.contains("accept")) {
      r.erase("accept");
      changed = true;
    }
  if (!changed) return std::nullopt;
  store(ctx, id, list);
  ctx.log("accepted", id, "Accepted the reminder");
  return std::nullopt;
}

}  // namespace exec

void registerReminderOps(ops::Registry& r) {
  using ops::Mode;
  // The callers shared by four of the operations. `reminder.add` also lists "agent-intake", and
  // `reminder.fire` lists "rule" alone.
  const std::vector<std::string> webCli = {"web", "cli"};
  r.add({"reminder.add", "Remind", Mode::Offline, true, false, {"web", "cli", "agent-intake"}, false, {}, exec::add});
  r.add({"reminder.remove", "Remove reminder", Mode::Offline, true, false, webCli, false, {}, exec::remove});
  r.add({"reminder.snooze", "Snooze", Mode::Offline, true, false, webCli, false, {}, exec::snooze});
  r.add({"reminder.fire", "Reminder", Mode::Offline, false, false, {"rule"}, false, {}, exec::fire});
  r.add({"reminder.handle", "Done", Mode::Offline, true, false, webCli, false, {}, exec::handle});
  r.add({"reminder.accept", "Accept", Mode::Offline, true, false, webCli, false, {}, exec::accept});
}

}  // namespace sarn::reminders
