// Logged time: time.add, time.edit, time.remove, time.invoice, and the hours
// lines an outside caller keeps under its own key (hours.add, hours.set,
// hours.delete).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "ops/args.h"
#include "ops/support.h"
#include "records/ids.h"
#include "text/dates.h"
#include "text/instants.h"
#include "text/quickadd.h"
#include "text/textutil.h"
#include "time/entry_rules.h"
#include "time/instant.h"
#include "time/time_ops.h"
#include "time/time_text.h"

namespace sarn::time {
namespace {

using ops::argValue;
using ops::hasArg;
using ops::Outcome;

// Null, lists and objects become empty text, so the callers need one test for emptiness and no
// type checks.
std::string asText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return numberText(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return std::string();
}

// Number(value) as the web layer converts it.
double toNumber(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_null()) return 0;
  if (v.is_string()) {
    const std::string text(textutil::trim(v.get<std::string>()));
    if (text.empty()) return 0;
    char* end = nullptr;
    const double n = std::strtod(text.c_str(), &end);
    // The whole text has to be a number: "90" gives 90, but "2h" gives NaN and not 2. Callers test
    // with !(n > 0), which catches NaN too.
    return end && *end == '\0' ? n : NAN;
  }
  return NAN;
}

// Whole numbers are stored as integers, so 90 is written as 90 and not 90.0. The bound is 2^53, up
// to which a double holds every integer exactly; it also keeps the cast in range. NaN and
// fractions stay doubles.
Json numberJson(double n) {
  if (std::isfinite(n) && std::floor(n) == n && std::fabs(n) < 9007199254740992.0)
    return Json(static_cast<std::int64_t>(n));
  return Json(n);
}

// Log lines are filed under the project, or under the entry itself when it has none.
std::string subjectOf(const Json& entry) {
  const std::string project = textOf(entry, "project");
  return project.empty() ? textOf(entry, "id") : project;
}

std::string countText(std::size_t n) {
  return n == 1 ? "1 entry" : std::to_string(n) + " entries";
}

// Steps 1 to 6 of time.edit; returns the changed entry.
Json editEntry(ops::ExecContext& ctx, const std::string& id, const Json& fields) {
  // The lock is tested before the fields are looked at, so an invoiced entry reports the lock
  // whatever the edit contains.
  RecordPtr stored = mustEditableEntry(ctx, id);
  static const char* const kEditable[] = {"desc",    "date",  "dateTo", "project",  "item", "minutes",
                                          "hours",   "start", "end",    "billable", "tags", "rate"};
  // Only the listed keys are copied. Others in `fields`, such as `id`, `invoice` or `legacy`, are
  // dropped without an error.
  Json changes = Json::object();
  if (fields.is_object())
    for (const char* key : kEditable)
      if (auto it = fields.find(key); it != fields.end()) changes[key] = *it;

  // A running entry cannot be given an end here, and a null end is refused for finished entries
  // too, since null means removal in the merge below.
  if (changes.contains("end") && (isRunning(*stored) || changes["end"].is_null()))
    throw OpError("invalid", "Stop the timer to end it", "end");
  if (changes.contains("start") && !changes["start"].is_null()) checkInstant(changes["start"], "start");
  if (changes.contains("end") && changes["end"].is_string()) checkInstant(changes["end"], "end");
  // Form values may arrive as text, so "90" becomes 90. Null is left alone because it asks for the
  // field's removal; toNumber would turn it into 0.
  for (const char* key : {"hours", "minutes"})
    if (changes.contains(key) && !changes[key].is_null()) changes[key] = numberJson(toNumber(changes[key]));

  // The edit is tried on a copy and the whole result is checked before the patch, because a field
  // can be valid alone and wrong beside the others, such as an end before its start. A failed
  // check leaves the stored entry as it was.
  Json merged = *stored;
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (it.value().is_null()) merged.erase(it.key());
    else merged[it.key()] = it.value();
  }
  const Json checked = checkTimeEntry(ctx, merged);
  // An edit with no editable field still has its entry checked, but writes nothing.
  if (changes.empty()) return checked;

  Json patch = Json::object();
  // Values come from the checked entry, not from the caller. A changed field that is absent after
  // the check is sent as undefinedValue, so that the patch still mentions it.
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    auto value = checked.find(it.key());
    patch[it.key()] = value == checked.end() ? ops::util::undefinedValue() : *value;
  }
  return ctx.patch(id, patch);
}

// Looks for the caller's project and key in `legacy`, not in the entry's own fields. As editEntry
// never touches `legacy`, a line moved to another project is still found under the project it was
// logged with.
RecordPtr findHoursLine(ops::ExecContext& ctx, const std::string& project, const std::string& key) {
  for (const auto& rec : recordsOfType(*ctx.state, std::string(kEntryType))) {
    const Json* legacy = fieldOf(*rec, "legacy");
    if (legacy && legacy->is_object() && textOf(*legacy, "project") == project && textOf(*legacy, "id") == key)
      return rec;
  }
  throw OpError("not-found", "Entry not found");
}

}  // namespace

// Builds and checks a new entry without storing it; exec::add does that. Text and form fields are
// two ways in: both fill `v`, and from there one set of checks and defaults serves both.
Json addedEntry(ops::ExecContext& ctx, const Json& args) {
  Json v = Json::object();
  if (hasArg(args, "text")) {
    std::string today = ctx.today();
    std::optional<std::string> at;
    if (hasArg(args, "at")) {
      at = checkInstant(argValue(args, "at"), "at");
      // An `at` instant outranks a `date` argument and supplies both the day the text is read on
      // and, further down, the offset for its clock times.
      today = datePart(*at);
    } else if (hasArg(args, "date")) {
      // The day the text is read on (a form's date field): a text without a
      // date of its own logs there.
      today = asText(argValue(args, "date"));
      if (!isValidDate(today)) throw OpError("invalid", "Bad date", "date");
    }
    auto parsed = parseTimeText(asText(argValue(args, "text")), today, *ctx.state);
    if (!parsed)
      throw OpError("invalid", "Write it like 2h review call 19. 10. or 9:00\u201310:30 review", "text");
    v["date"] = parsed->date;
    if (parsed->dateTo) v["dateTo"] = *parsed->dateTo;
    v["desc"] = parsed->desc;
    // A project argument beats one found in the text, and a project among the form's fields,
    // applied further down, beats both.
    if (hasArg(args, "project")) v["project"] = argValue(args, "project");
    else if (parsed->project) v["project"] = *parsed->project;
    v["tags"] = parsed->tags;
    if (parsed->from) {
      // Each end takes the offset its own wall time has: a range across a
      // clock change keeps its true length.
      const std::string startOffset = at ? offsetPart(*at) : offsetAt(parsed->date, *parsed->from);
      const std::string endOffset = at ? offsetPart(*at) : offsetAt(parsed->date, *parsed->to);
      v["start"] = parsed->date + "T" + *parsed->from + ":00" + startOffset;
      v["end"] = parsed->date + "T" + *parsed->to + ":00" + endOffset;
    } else {
      v["minutes"] = numberJson(*parsed->minutes);
    }
    // A form's own fields beside the text: its project, billable and rate
    // win, its tags join the text's.
    if (const Json& fields = argValue(args, "fields"); fields.is_object()) {
      // Null fields are skipped, so an unset form field does not wipe out what the text gave.
      for (const char* key : {"project", "item", "billable", "rate"})
        if (auto it = fields.find(key); it != fields.end() && !it->is_null()) v[key] = *it;
      if (auto it = fields.find("tags"); it != fields.end() && it->is_array())
        for (const auto& tag : *it)
          if (std::find(v["tags"].begin(), v["tags"].end(), tag) == v["tags"].end()) v["tags"].push_back(tag);
    }
  } else {
    const Json& fields = argValue(args, "fields");
    if (fields.is_object())
      for (const char* key : {"desc", "date", "dateTo", "project", "item", "start", "end", "minutes", "billable",
                              "rate", "tags"})
        if (auto it = fields.find(key); it != fields.end() && !it->is_null()) v[key] = *it;
    // In this branch the project argument is just a fallback for fields that name none.
    if (!v.contains("project") && hasArg(args, "project")) v["project"] = argValue(args, "project");
  }

  const bool hasStart = v.contains("start"), hasEnd = v.contains("end");
  // The error names the missing half, so a form can mark the right field.
  if (hasStart != hasEnd) throw OpError("invalid", "Give both a start and an end", hasStart ? "end" : "start");
  if (hasStart) {
    checkInstant(v["start"], "start");
    checkInstant(v["end"], "end");
  }
  if (!hasStart && !v.contains("minutes"))
    throw OpError("invalid", "How long? Give minutes, or a start and an end", "minutes");
  // Written as a negated comparison so that NaN from unreadable text is refused along with 0 and
  // negative numbers. It applies even when a start and an end are given.
  if (v.contains("minutes") && !(toNumber(v["minutes"]) > 0))
    throw OpError("invalid", "Log more than 0 minutes", "minutes");
  const std::string project = v.contains("project") ? asText(v["project"]) : "";
  if (!project.empty()) ctx.must(project, "project");

  Json entry = Json::object();
  entry["id"] = withPrefix(asText(argValue(args, "id")), kEntryType);
  if (!project.empty()) entry["project"] = project;
  if (v.contains("item")) entry["item"] = v["item"];
  entry["desc"] = std::string(textutil::trim(v.contains("desc") ? asText(v["desc"]) : ""));
  // A given date wins, then the start's calendar day in its own offset, then today. A start of
  // 2024-05-02T00:30:00+02:00 logs on 2 May, although it is still 1 May in UTC.
  entry["date"] = v.contains("date") ? v["date"] : hasStart ? Json(datePart(asText(v["start"]))) : Json(ctx.today());
  if (v.contains("dateTo")) entry["dateTo"] = v["dateTo"];
  // With both a range and minutes given, the range is kept and the minutes are dropped, so the
  // entry has one source for its length.
  if (hasStart) {
    entry["start"] = v["start"];
    entry["end"] = v["end"];
  } else {
    entry["minutes"] = numberJson(toNumber(v["minutes"]));
  }
  // An explicit false is kept even under a project with a rate. Without a value the project's rate
  // decides, and an entry without a project is not billable.
  entry["billable"] = v.contains("billable") ? v["billable"] : Json(projectHasRate(*ctx.state, project));
  if (v.contains("rate")) entry["rate"] = v["rate"];
  entry["tags"] = v.contains("tags") ? v["tags"] : Json::array();
  return checkTimeEntry(ctx, entry);
}

namespace exec {

// The log line and the toast are worded from the record that create returned, not from the
// arguments.
std::optional<Outcome> add(ops::ExecContext& ctx, const Json& args) {
  const Json created = ctx.create(addedEntry(ctx, args));
  const std::string logged = loggedText(created, *ctx.state);
  ctx.log("time", subjectOf(created), logged + ": " + textOf(created, "desc"));
  return Outcome::toast(logged);
}

std::optional<Outcome> edit(ops::ExecContext& ctx, const Json& args) {
  const std::string id = withPrefix(asText(argValue(args, "id")), kEntryType);
  const Json changed = editEntry(ctx, id, argValue(args, "fields"));
  ctx.log("time", subjectOf(changed), "Edited " + timeLabel(changed, *ctx.state));
  return std::nullopt;
}

std::optional<Outcome> remove(ops::ExecContext& ctx, const Json& args) {
  const Json& list = argValue(args, "ids");
  if (!list.is_array() || list.empty()) throw OpError("invalid", "Pick the entries to delete");
  std::vector<std::string> ids;
  std::unordered_set<std::string> seen;
  for (const auto& v : list) {
    std::string id = withPrefix(asText(v), kEntryType);
    // Duplicates are removed after the prefix is added, so "a" and "timeentry:a" count as one.
    // Otherwise the entry would be removed twice and the toast would give too high a count.
    if (seen.insert(id).second) ids.push_back(std::move(id));
  }
  std::vector<RecordPtr> entries;
  // All entries are fetched and checked before the first is removed, so one missing or locked
  // entry stops the operation with nothing deleted. Merging this loop with the next would lose
  // that.
  for (const auto& id : ids) entries.push_back(mustEditableEntry(ctx, id));
  for (const auto& e : entries) {
    const std::string label = timeLabel(*e, *ctx.state);
    ctx.remove(textOf(*e, "id"));
    ctx.log("time", subjectOf(*e), "Deleted " + label);
  }
  return Outcome::toast("Deleted " + countText(entries.size()));
}

std::optional<Outcome> invoice(ops::ExecContext& ctx, const Json& args) {
  const std::string project = asText(argValue(args, "project"));
  ctx.must(project, "project");
  const Json& ids = argValue(args, "ids");
  if (!ids.is_array() || ids.empty()) throw OpError("invalid", "Pick the entries to invoice");
  // The prefixed identifier is fixed here because the draft and the link to it must name the same
  // invoice.
  const std::string invoiceId = withPrefix(asText(argValue(args, "invoice")), "invoice");
  Json draftArgs = Json::object();
  draftArgs["id"] = invoiceId;
  draftArgs["time"] = Json::object({{"project", project}, {"ids", ids}});
  // How the lines are gathered and rounded, when the caller chose.
  for (const char* key : {"group", "round"})
    if (hasArg(args, key)) draftArgs["time"][key] = argValue(args, key);
  // Drafting is left to the nested invoice.draft; this operation just shapes its arguments, and
  // passes `group` and `round` on only when the caller gave them.
  ops::nestedExec(ctx, "invoice.draft", draftArgs);
  return Outcome::toast("Drafted an invoice for " + countText(ids.size()))
      .withNav("#/invoices/draft/" + keyOf(invoiceId));
}

std::optional<Outcome> hoursAdd(ops::ExecContext& ctx, const Json& args) {
  const std::string project = asText(argValue(args, "project"));
  // The line is saved as billable below, so a rate must exist first. The test also refuses an
  // empty or unknown project and one whose rate is 0.
  if (!projectHasRate(*ctx.state, project))
    throw OpError("invalid", "Set an hourly rate first: hours are for client work", "rate");
  Json values;
  // Fields win over text. Text that cannot be parsed leaves `values` null, which ends in the same
  // error as missing hours.
  if (hasArg(args, "fields") && argValue(args, "fields").is_object()) {
    values = argValue(args, "fields");
  } else if (hasArg(args, "text")) {
    if (auto parsed = parseHoursText(asText(argValue(args, "text")), ctx.today())) values = parsed->toJson();
  }
  const std::string key = asText(argValue(args, "id"));
  const double hours = values.is_object() && values.contains("hours") ? toNumber(values["hours"]) : NAN;
  if (!values.is_object() || !(hours > 0) || key.empty())
    throw OpError("invalid", "Write it like 2h review call 19. 10.", "hours");

  Json entry = Json::object();
  // The callback tells legacyEntryId whether an identifier is already taken in the vault.
  entry["id"] = legacyEntryId(project, key, [&ctx](const std::string& id) { return ctx.get(id) != nullptr; });
  entry["project"] = project;
  entry["desc"] = values.contains("desc") ? Json(asText(values["desc"])) : Json("");
  if (values.contains("date")) entry["date"] = values["date"];
  if (values.contains("dateTo") && !values["dateTo"].is_null()) entry["dateTo"] = values["dateTo"];
  // Stored as hours, not converted to minutes, so entryHours gives back the number as logged: 1.5
  // stays 1.5.
  entry["hours"] = numberJson(hours);
  entry["billable"] = true;
  entry["tags"] = Json::array();
  // Keeps the caller's own project and key on the entry; findHoursLine matches these for hours.set
  // and hours.delete.
  entry["legacy"] = Json::object({{"project", project}, {"id", key}});
  const Json created = createTimeEntry(ctx, entry);
  return Outcome::toast(loggedText(created, *ctx.state));
}

// Translates the caller's key into the entry's identifier, then takes the same path as time.edit,
// with its lock test, list of editable fields and full check.
std::optional<Outcome> hoursSet(ops::ExecContext& ctx, const Json& args) {
  RecordPtr line = findHoursLine(ctx, asText(argValue(args, "project")), asText(argValue(args, "id")));
  editEntry(ctx, textOf(*line, "id"), argValue(args, "fields"));
  return std::nullopt;
}

std::optional<Outcome> hoursDelete(ops::ExecContext& ctx, const Json& args) {
  RecordPtr line = findHoursLine(ctx, asText(argValue(args, "project")), asText(argValue(args, "id")));
  Json removeArgs = Json::object();
  removeArgs["ids"] = Json::array({textOf(*line, "id")});
  // Running time.remove brings its lock test and its log line along. Exactly one identifier is
  // passed, hence the fixed count in the toast.
  ops::nestedExec(ctx, "time.remove", removeArgs);
  return Outcome::toast("Deleted 1 entry");
}

}  // namespace exec
}  // namespace sarn::time
