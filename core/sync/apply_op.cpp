// sync.apply {changes, known}: applies the winning changes of other devices
// (as syncMerge chose them) through the normal op engine, then repairs what
// the merge broke. One notice says what was merged and repaired.
#include <map>
#include <stdexcept>

#include "ops/args.h"
#include "ops/support.h"
#include "records/op_error.h"
#include "sync/changes.h"
#include "sync/repairs.h"
#include "sync/sync_ops.h"

namespace sarn::sync {

namespace {

// A malformed list surfaces as std::invalid_argument; it becomes an OpError on `changes` here,
// before anything has been applied.
std::vector<FieldChange> changesArg(const Json& args) {
  try {
    return changesFromJson(ops::argValue(args, "changes"));
  } catch (const std::invalid_argument& e) {
    throw OpError("invalid", std::string("Changes from another device are damaged: ") + e.what(), "changes");
  }
}

// One record's winning changes, as record and body changes for the working
// state (none when they leave it as it is).
void changesOfRecord(const ops::ExecContext& ctx, const std::string& id,
                     const std::vector<const FieldChange*>& changes, std::vector<Change>& out) {
  RecordPtr current = ctx.get(id);
  // The last presence entry for the record wins. `get<bool>` needs no check, since
  // `FieldChange::fromJson` refuses a presence change without a boolean value.
  std::optional<bool> presence;
  for (const auto* c : changes)
    if (c->key == kPresence) presence = c->value->get<bool>();
  const std::string* body = ctx.state->body(id);
  // A removal overrides field edits in the same group. Record and body are dropped separately,
  // each only when held, so removing an unknown record adds nothing.
  if (presence && !*presence) {
    if (current) out.push_back(Change::rec(id, *current, Json()));
    if (body) out.push_back(Change::body(id, Json(*body), Json()));
    return;
  }
  if (!current && !presence) return;  // a record this device does not hold
  // A new record starts from its id, which no change can carry as a field; a held one is copied,
  // leaving `*current` intact as the old side of the change.
  Json record = current ? *current : Json{{"id", id}};
  // Two levels: the outer is empty when no body change came, the inner when the change unsets the
  // body.
  std::optional<std::optional<std::string>> newBody;
  for (const auto* c : changes) {
    if (c->key == kPresence) continue;
    if (c->key == kBody) {
      newBody = c->value ? std::optional<std::string>(c->value->get<std::string>()) : std::nullopt;
    } else if (c->value) {
      record[c->key] = *c->value;
    } else {
      record.erase(c->key);
    }
  }
  if (!current || record != *current) out.push_back(Change::rec(id, current ? *current : Json(), std::move(record)));
  // The first test catches a body gained or lost. The texts are compared only when both exist, so
  // neither dereference meets an empty value.
  if (newBody && (newBody->has_value() != (body != nullptr) || (body && **newBody != *body)))
    out.push_back(Change::body(id, body ? Json(*body) : Json(), *newBody ? Json(**newBody) : Json()));
}

std::optional<ops::Outcome> apply(ops::ExecContext& ctx, const Json& args) {
  const std::vector<FieldChange> changes = changesArg(args);
  std::vector<std::string> order;
  // Holds pointers into `changes`, which must stay unmodified until the batch is built. `order`
  // keeps records in order of first appearance, which the map would lose.
  std::map<std::string, std::vector<const FieldChange*>> byId;
  std::map<std::string, bool> devices;
  for (const auto& c : changes) {
    auto [it, fresh] = byId.try_emplace(c.id);
    if (fresh) order.push_back(c.id);
    it->second.push_back(&c);
    devices[c.at.device] = true;
  }
  std::vector<Change> batch;
  for (const auto& id : order) changesOfRecord(ctx, id, byId[id], batch);
  ctx.applyMany(batch);
  // Read before the repairs run, so their changes stay out of the count. Three edited fields of
  // one record enter the batch as a single record change.
  const std::size_t merged = ctx.changes().size();
  const std::vector<std::string> repairs = repairMerge(ctx, ops::argValue(args, "known"), order);
  if (!merged && repairs.empty()) return std::nullopt;

  std::string text = "Merged " + std::to_string(merged) + (merged == 1 ? " change" : " changes") + " from " +
                     (devices.size() == 1 ? "another device" : std::to_string(devices.size()) + " devices");
  for (const auto& r : repairs) text += " · " + r;
  ctx.log("synced", "settings:main", text);
  return ops::Outcome::toast(text, false);
}

}  // namespace

void registerSyncOps(ops::Registry& r) {
  ops::OpDef def;
  def.name = "sync.apply";
  def.label = "Merge other devices";
  def.undoable = false;
  def.roles = {"web", "cli", "rule"};
  def.exec = apply;
  r.add(std::move(def));
}

}  // namespace sarn::sync
