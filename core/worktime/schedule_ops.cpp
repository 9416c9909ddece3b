// work.schedule.set, work.schedule.remove, work.balance.start and
// work.allowance.set: the schedules and the work settings record.
#include <cmath>

#include "ops/args.h"
#include "ops/support.h"
#include "text/dates.h"
#include "worktime/work_ops.h"
#include "worktime/work_records.h"

namespace sarn::work {

using ops::argValue;
using ops::hasArg;
using ops::Outcome;

namespace {

// The start date is the identity, so there is one schedule per date and setting it again changes
// the same record.
std::string scheduleId(const std::string& from) { return std::string(kScheduleType) + ":" + from; }

// The work settings record, made when it is first needed.
void ensureSettings(ops::ExecContext& ctx) {
  // Keeps an existing record as it is, since it holds both the starting balance and the allowance.
  // Callers run this after their checks, so a refused value doesn't leave a new record behind.
  if (ctx.get(std::string(kSettingsId))) return;
  ctx.create(Json::object({{"id", std::string(kSettingsId)},
                           {"type", std::string(kSettingsType)},
                           {"slug", "main"},
                           {"title", nullptr}}));
}

// The sign is taken apart first because -30 / 60 is 0 and would lose it. So -90 gives "-1:30", -30
// gives "-0:30", 5 gives "+0:05" and 0 gives "+0:00".
std::string signedClock(long long minutes) {
  const long long a = minutes < 0 ? -minutes : minutes;
  const std::string mm = std::to_string(a % 60);
  return std::string(minutes < 0 ? "-" : "+") + std::to_string(a / 60) + ":" + (mm.size() < 2 ? "0" : "") + mm;
}

}  // namespace

namespace exec {

std::optional<Outcome> scheduleSet(ops::ExecContext& ctx, const Json& args) {
  // All three arguments are checked before the first write, so a bad one throws with the schedule
  // unchanged.
  const std::string from = checkDate(argValue(args, "from"), "from");
  const auto minutes = checkMinutes(argValue(args, "minutes"));
  const auto window = checkWindows(argValue(args, "window"));
  Json fields = scheduleFields(minutes, window);
  const std::string id = scheduleId(from);
  if (ctx.get(id)) {
    // scheduleFields leaves "window" out when no day has one, so the patch has to name the field
    // itself to clear windows set earlier.
    if (!fields.contains("window")) fields["window"] = ops::util::undefinedValue();
    ctx.patch(id, fields);
  } else {
    Json rec = Json::object({{"id", id}, {"type", std::string(kScheduleType)}, {"slug", from}, {"title", nullptr},
                             {"from", from}});
    // A new record has no earlier window to clear, so the fields are copied as they are.
    for (auto& [k, v] : fields.items()) rec[k] = v;
    ctx.create(rec);
  }
  const std::string text = "Work schedule from " + longDate(from);
  ctx.log("schedule", id, text);
  return Outcome::toast(text);
}

std::optional<Outcome> scheduleRemove(ops::ExecContext& ctx, const Json& args) {
  const std::string from = checkDate(argValue(args, "from"), "from");
  const std::string id = scheduleId(from);
  // Thrown before the removal and the log, so a date on which no schedule starts leaves no log
  // entry. The date must be the start itself, not a day the schedule covers.
  if (!ctx.get(id)) throw OpError("not-found", "No schedule starts on that date", "from");
  ctx.remove(id);
  ctx.log("schedule", id, "Removed the work schedule from " + longDate(from));
  return Outcome::toast("Removed the work schedule");
}

std::optional<Outcome> balanceStart(ops::ExecContext& ctx, const Json& args) {
  if (!hasArg(args, "date")) {
    const Json* rec = ctx.state->record(kSettingsId);
    // With nothing to clear, the op ends without a patch, a log entry or a toast.
    if (!rec || !rec->contains("start")) return std::nullopt;
    ctx.patch(std::string(kSettingsId), Json::object({{"start", ops::util::undefinedValue()}}));
    ctx.log("balance", std::string(kSettingsId), "Cleared the starting balance");
    return Outcome::toast("Cleared the starting balance");
  }
  const std::string date = checkDate(argValue(args, "date"), "date");
  const Json& m = argValue(args, "minutes");
  // The type is tested first, so that get<double>() is only reached for a number. A float such as
  // 90.0 passes as whole, 90.5 doesn't.
  if (!m.is_number() || !std::isfinite(m.get<double>()) || std::floor(m.get<double>()) != m.get<double>())
    throw OpError("invalid", "The starting balance needs whole minutes", "minutes");
  const double minutes = m.get<double>();
  // The limit holds in both directions and comes before the cast below, which keeps the value well
  // inside the int that startBalanceOf reads back.
  if (std::fabs(minutes) > 1000000) throw OpError("invalid", "That starting balance is too large", "minutes");
  ensureSettings(ctx);
  const long long whole = static_cast<long long>(minutes);
  // Date and minutes are written as one object, so a new starting balance replaces both together.
  ctx.patch(std::string(kSettingsId), Json::object({{"start", Json::object({{"date", date}, {"minutes", whole}})}}));
  const std::string text = "Starting balance " + signedClock(whole) + " on " + longDate(date);
  ctx.log("balance", std::string(kSettingsId), text);
  return Outcome::toast(text);
}

std::optional<Outcome> allowanceSet(ops::ExecContext& ctx, const Json& args) {
  if (!hasArg(args, "days")) {
    const Json* rec = ctx.state->record(kSettingsId);
    // As in balanceStart, clearing what isn't set does nothing.
    if (!rec || !rec->contains("allowance")) return std::nullopt;
    ctx.patch(std::string(kSettingsId), Json::object({{"allowance", ops::util::undefinedValue()}}));
    ctx.log("allowance", std::string(kSettingsId), "Cleared the vacation allowance");
    return Outcome::toast("Cleared the vacation allowance");
  }
  const Json& d = argValue(args, "days");
  // Anything but a number becomes -1 and is refused by the range test below with the same message.
  const double days = d.is_number() ? d.get<double>() : -1;
  // Doubling turns half days into whole numbers: 27.5 gives 55 and passes, 27.25 gives 54.5 and is
  // refused. Both 0 and 366 are allowed.
  if (!std::isfinite(days) || days < 0 || days > 366 || std::floor(days * 2) != days * 2)
    throw OpError("invalid", "Give the vacation days per year in whole or half days, up to 366", "days");
  ensureSettings(ctx);
  // The number is stored as it was given, and the text below prints that same value.
  ctx.patch(std::string(kSettingsId), Json::object({{"allowance", d}}));
  const std::string text = "Vacation allowance " + d.dump() + " days a year";
  ctx.log("allowance", std::string(kSettingsId), text);
  return Outcome::toast(text);
}

}  // namespace exec
}  // namespace sarn::work
