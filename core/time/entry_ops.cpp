// Entry helpers shared by the time operations, and the family's registration.
#include "ops/support.h"
#include "time/entry_checks.h"
#include "time/entry_rules.h"
#include "time/instant.h"
#include "time/time_ops.h"

namespace sarn::time {

Json checkTimeEntry(ops::ExecContext& ctx, const Json& entry) { return checkTimeEntry(*ctx.state, entry); }

Json createTimeEntry(ops::ExecContext& ctx, const Json& entry) {
  return ctx.create(checkTimeEntry(*ctx.state, entry));
}

// The gate an operation passes before it changes a stored entry. A missing record and one of
// another type fail alike as not-found. Only the Locked state refuses: an entry claimed by a draft
// invoice, or pointing at a void one, still comes back.
RecordPtr mustEditableEntry(ops::ExecContext& ctx, const std::string& id) {
  RecordPtr rec = ctx.get(id);
  if (!rec || !isTimeEntry(*rec)) throw OpError("not-found", "timeentry not found");
  if (billingState(*rec, *ctx.state) == BillingState::Locked)
    throw OpError("locked", invoiceLockMessage(*rec, *ctx.state));
  return rec;
}

// Orders the two ends by the moment they denote, so their offsets may differ: 10:00+02:00 stopped
// at 09:30+01:00 is 30 minutes, though the clock text runs backwards. An unreadable start or end
// fails with the same message as a stop that is not later.
std::int64_t stopAt(ops::ExecContext& ctx, const Json& entry, const std::string& at) {
  auto start = momentOf(textOf(entry, "start"));
  auto end = momentOf(at);
  if (!start || !end || *end <= *start)
    throw OpError("invalid", "Stop time must be after the timer started");
  Json fields = Json::object();
  fields["end"] = at;
  ctx.patch(textOf(entry, "id"), fields);
  // Integer division drops the part minute: 90 seconds returns 1, where entryMinutes rounds the
  // same span to 2.
  return (*end - *start) / 60000;
}

namespace {
ops::OpDef def(std::string name, std::string label, ops::ExecFn fn, std::vector<std::string> roles,
               std::vector<std::string> ids = {}, ops::Mode mode = ops::Mode::Offline, bool bulk = false) {
  ops::OpDef d;
  d.name = std::move(name);
  d.label = std::move(label);
  d.mode = mode;
  d.undoable = true;
  d.bulk = bulk;
  d.roles = std::move(roles);
  d.ids = std::move(ids);
  d.exec = std::move(fn);
  return d;
}
}  // namespace

void registerTimeOps(ops::Registry& r) {
  const std::vector<std::string> webCli = {"web", "cli"};
  const std::vector<std::string> withAgent = {"web", "cli", "agent-intake"};
  r.add(def("time.start", "Start timer", exec::start, webCli, {"id"}));
  r.add(def("time.stop", "Stop timer", exec::stop, webCli));
  r.add(def("time.add", "Log time", exec::add, withAgent, {"id"}));
  r.add(def("time.edit", "Edit time", exec::edit, withAgent));
  // The mode is spelled out here to reach the bulk flag behind it; this is the one operation of
  // the family marked bulk.
  r.add(def("time.remove", "Delete time", exec::remove, withAgent, {}, ops::Mode::Offline, true));
  r.add(def("time.idle", "Away time", exec::idle, webCli, {"next", "away"}));
  r.add(def("time.invoice", "Invoice time", exec::invoice, webCli, {"invoice"}));
  r.add(def("hours.add", "Log hours", exec::hoursAdd, withAgent));
  r.add(def("hours.set", "Edit hours", exec::hoursSet, webCli));
  r.add(def("hours.delete", "Delete hours", exec::hoursDelete, webCli, {}, ops::Mode::Online));
  r.add(def("time.correct", "Correct time entry", exec::correct, webCli));
  r.add(def("time.split", "Split a session", exec::split, {"web"}));
}

}  // namespace sarn::time
