// work.holiday.add, work.holiday.remove and work.holidays.import.
#include <algorithm>

#include "ops/args.h"
#include "ops/op_text.h"
#include "ops/support.h"
#include "records/ids.h"
#include "text/dates.h"
#include "worktime/holiday_import.h"
#include "worktime/work_ops.h"
#include "worktime/work_records.h"

namespace sarn::work {

using ops::argText;
using ops::argValue;
using ops::Outcome;

namespace {

const std::string kHolidayPrefix = std::string(kHolidayType) + ":";

// The checks run on the trimmed and shortened text, so a line break is refused only when it is in
// the part that would be stored.
std::string holidayName(const std::string& given) {
  const std::string name = ops::text::cutUnits(ops::text::trimmed(given), 200);
  if (name.empty()) throw OpError("invalid", "Name the holiday", "name");
  if (name.find_first_of("\r\n") != std::string::npos) throw OpError("invalid", "Keep the name on one line", "name");
  return name;
}

Json holidayRecord(const std::string& id, const std::string& date, const std::string& name, bool yearly,
                   const char* source) {
  Json rec = Json::object({{"id", id}, {"type", std::string(kHolidayType)}, {"slug", keyOf(id)}, {"title", nullptr},
                           {"date", date}, {"name", name}});
  // The key is written only for a yearly holiday; a single one has no `yearly` at all, rather than
  // false.
  if (yearly) rec["yearly"] = true;
  rec["source"] = source;
  return rec;
}

}  // namespace

namespace exec {

// Adds a holiday or, when the id already belongs to one, changes that record in place, so the same
// id can be sent again with a new date, name or repetition.
std::optional<Outcome> holidayAdd(ops::ExecContext& ctx, const Json& args) {
  const std::string given = argText(args, "id");
  const std::string id = given.find(':') == std::string::npos ? kHolidayPrefix + given : given;
  // The empty test is needed on its own: an empty argument has become the bare prefix by now,
  // which would pass the prefix comparison.
  if (given.empty() || id.compare(0, kHolidayPrefix.size(), kHolidayPrefix) != 0 || !ops::util::isIdentifier(id))
    throw OpError("invalid", "A holiday needs an identifier like holiday:2027-12-25", "id");
  const std::string date = checkDate(argValue(args, "date"), "date");
  const std::string name = holidayName(argText(args, "name"));
  const Json& yearlyArg = argValue(args, "yearly");
  if (!yearlyArg.is_null() && !yearlyArg.is_boolean()) throw OpError("invalid", "Every year is yes or no", "yearly");
  const bool yearly = yearlyArg.is_boolean() && yearlyArg.get<bool>();
  if (RecordPtr rec = ctx.get(id)) {
    if (ops::util::recType(*rec) != kHolidayType) throw OpError("invalid", id + " already exists", "id");
    // The patch names only these three members, so an imported holiday that is edited here is not
    // marked "manual". The undefined value stands for a single holiday, in line with records that
    // are created without `yearly`.
    ctx.patch(id, Json::object({{"date", date}, {"name", name},
                                {"yearly", yearly ? Json(true) : ops::util::undefinedValue()}}));
  } else {
    ctx.create(holidayRecord(id, date, name, yearly, "manual"));
  }
  const std::string text = name + " \u00b7 " + (yearly ? "every " + dayMonthLabel(date) : longDate(date));
  ctx.log("holiday", id, text);
  return Outcome::toast(text);
}

std::optional<Outcome> holidayRemove(ops::ExecContext& ctx, const Json& args) {
  const std::string given = argText(args, "id");
  const std::string id = given.find(':') == std::string::npos ? kHolidayPrefix + given : given;
  RecordPtr rec = ctx.get(id);
  // The type is checked as well as the presence, because an argument with a colon is taken as a
  // full id and could name a record of another type.
  if (!rec || ops::util::recType(*rec) != kHolidayType) throw OpError("not-found", "Holiday not found", "id");
  ctx.remove(id);
  ctx.log("holiday", id, "Removed a holiday");
  return Outcome::toast("Removed the holiday");
}

// Plans the import first, then gathers all new records and creates them in one call, with one log
// entry for the whole file.
std::optional<Outcome> holidaysImport(ops::ExecContext& ctx, const Json& args) {
  const Json& text = argValue(args, "text");
  if (!text.is_string()) throw OpError("invalid", "This file is not an iCalendar calendar (.ics)", "text");
  const auto plan = planHolidayImport(*ctx.state, text.get<std::string>());
  std::vector<Json> records;
  std::vector<std::string> fresh;
  for (const auto& p : plan) {
    if (p.known) continue;
    const std::string base = kHolidayPrefix + p.holiday.date + (p.holiday.yearly ? "-yearly" : "");
    std::string id = base;
    // An id can be taken although its date is new, since an edit may move a holiday to another
    // date under its old id; the next tries end in "-2", "-3" and so on. Ids picked earlier in
    // this loop are checked too, because their records are not created until it ends.
    for (int n = 2; ctx.state->record(id) || std::find(fresh.begin(), fresh.end(), id) != fresh.end(); ++n)
      id = base + "-" + std::to_string(n);
    fresh.push_back(id);
    records.push_back(holidayRecord(id, p.holiday.date, p.holiday.name, p.holiday.yearly, "ical"));
  }
  // Returning here also guarantees that `fresh` has a first element for the log entry below.
  if (records.empty()) return Outcome::toast("No new holidays in this calendar", false);
  ctx.createMany(std::move(records));
  const std::string summary =
      "Imported " + std::to_string(fresh.size()) + (fresh.size() == 1 ? " holiday" : " holidays");
  ctx.log("holidays", fresh.front(), summary);
  return Outcome::toast(summary);
}

}  // namespace exec
}  // namespace sarn::work
