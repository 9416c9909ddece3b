// work.absence.add and work.absence.remove.
#include "ops/args.h"
#include "ops/op_text.h"
#include "ops/support.h"
#include "records/ids.h"
#include "text/dates.h"
#include "worktime/work_ops.h"
#include "worktime/work_records.h"

namespace sarn::work {

using ops::argText;
using ops::argValue;
using ops::Outcome;

namespace {

const std::string kAbsencePrefix = std::string(kAbsenceType) + ":";

// Accepts a bare key or a full id: "2027-07-12" becomes "absence:2027-07-12", while "project:x" is
// refused for its prefix. Empty input needs its own test, because adding the prefix would make it
// "absence:" and pass the prefix comparison.
std::string absenceId(const std::string& given) {
  const std::string id = given.find(':') == std::string::npos ? kAbsencePrefix + given : given;
  if (given.empty() || id.compare(0, kAbsencePrefix.size(), kAbsencePrefix) != 0 || !ops::util::isIdentifier(id))
    throw OpError("invalid", "An absence needs an identifier like absence:2027-07-12", "id");
  return id;
}

const char* kindLabel(AbsenceKind kind) {
  switch (kind) {
    case AbsenceKind::Vacation: return "Vacation";
    case AbsenceKind::Sick: return "Sick leave";
    case AbsenceKind::Holiday: return "Public holiday";
    case AbsenceKind::Other: return "Absence";
  }
  return "Absence";
}

}  // namespace

namespace exec {

// Creates the absence, or updates it when the id already exists. The arguments are checked before
// anything is written, so a refused call leaves no partial change.
std::optional<Outcome> absenceAdd(ops::ExecContext& ctx, const Json& args) {
  const std::string id = absenceId(argText(args, "id"));
  const auto kind = absenceKindOf(argText(args, "kind"));
  if (!kind) throw OpError("invalid", "Pick vacation, sick leave, public holiday or other", "kind");
  const std::string from = checkDate(argValue(args, "from"), "from");
  // Without an end date the absence covers the single day `from`.
  const std::string to = ops::hasArg(args, "to") ? checkDate(argValue(args, "to"), "to") : from;
  if (to < from) throw OpError("invalid", "An absence can't end before it starts", "to");
  const Json& halfArg = argValue(args, "half");
  // Null is accepted and means a full day; other non-boolean values, such as 1 or "yes", are
  // refused rather than converted.
  if (!halfArg.is_null() && !halfArg.is_boolean()) throw OpError("invalid", "Half day is yes or no", "half");
  const bool half = halfArg.is_boolean() && halfArg.get<bool>();
  if (half && to != from) throw OpError("invalid", "A half day covers a single day", "to");
  const std::string note = ops::text::cutUnits(ops::text::trimmed(argText(args, "note")), 500);
  // Tested after trimming and cutting, so a line break beyond the 500 units kept does not refuse
  // the note.
  if (note.find_first_of("\r\n") != std::string::npos) throw OpError("invalid", "Keep the note on one line", "note");

  Json fields = Json::object({{"kind", absenceKindName(*kind)}, {"from", from}, {"to", to}});
  // A full day and an empty note are passed as the undefined value, not as false or "". The patch
  // and the new record both take their values from these same fields.
  fields["half"] = half ? Json(true) : ops::util::undefinedValue();
  fields["note"] = note.empty() ? ops::util::undefinedValue() : Json(note);
  const std::string span = from == to ? longDate(from) : longDate(from) + " to " + longDate(to);
  const std::string text = std::string(kindLabel(*kind)) + (half ? ", half a day" : "") + " \u00b7 " + span;
  if (ctx.get(id)) {
    ctx.patch(id, fields);
  } else {
    Json rec = Json::object({{"id", id}, {"type", std::string(kAbsenceType)}, {"slug", keyOf(id)}, {"title", nullptr}});
    for (auto& [k, v] : fields.items()) rec[k] = v;
    ctx.create(rec);
  }
  ctx.log("absence", id, text);
  return Outcome::toast(text);
}

// The id's form is not checked here, so a malformed one ends as "not-found" when no record has it.
// The type test keeps a full id of another kind of record from being removed through this
// operation.
std::optional<Outcome> absenceRemove(ops::ExecContext& ctx, const Json& args) {
  const std::string given = argText(args, "id");
  const std::string id = given.find(':') == std::string::npos ? kAbsencePrefix + given : given;
  RecordPtr rec = ctx.get(id);
  if (!rec || ops::util::recType(*rec) != kAbsenceType) throw OpError("not-found", "Absence not found", "id");
  ctx.remove(id);
  ctx.log("absence", id, "Removed an absence");
  return Outcome::toast("Removed the absence");
}

}  // namespace exec
}  // namespace sarn::work
