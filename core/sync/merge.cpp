#include "sync/merge.h"

#include <map>
#include <set>

#include "invoices/invoice_rules.h"

namespace sarn::sync {

namespace {

// Per record, the latest incoming change of each key (the presence apart), in
// the order keys first arrive.
struct Incoming {
  std::optional<FieldChange> presence;
  std::vector<FieldChange> fields;
  std::map<std::string, std::size_t> index;

  void add(const FieldChange& c) {
    if (c.key == kPresence) {
      if (!presence || c.at > presence->at) presence = c;
      return;
    }
    auto it = index.find(c.key);
    if (it == index.end()) {
      index.emplace(c.key, fields.size());
      fields.push_back(c);
    } else if (c.at > fields[it->second].at) {
      fields[it->second] = c;
    }
  }
};

void mergeRecord(const VaultState& state, const std::string& id, Incoming& in, RecordStamps& r,
                 std::vector<FieldChange>& out) {
  const Json* current = state.record(id);
  const bool existsNow = current != nullptr;
  bool recreated = false;
  bool presenceWon = false;
  if (in.presence && (!r.presence || in.presence->at > *r.presence)) {
    presenceWon = true;
    r.presence = in.presence->at;
    r.present = in.presence->value->get<bool>();
    recreated = r.present;
    // Fields older than the create or removal are void from now on.
    for (auto it = r.held.begin(); it != r.held.end();)
      it = it->second.at < *r.presence ? r.held.erase(it) : std::next(it);
    if (r.present)
      for (auto it = r.fields.begin(); it != r.fields.end();)
        it = it->second < *r.presence ? r.fields.erase(it) : std::next(it);
    if (!r.present) {
      // Fields written after the removal outlive it: held, they come back
      // with a later re-creation as they would on a device that saw the
      // removal first.
      for (const auto& [key, at] : r.fields) {
        if (at < *r.presence || !existsNow) continue;
        std::optional<Json> value;
        if (key == kBody) {
          if (const std::string* b = state.body(id)) value = Json(*b);
        } else if (auto v = current->find(key); v != current->end()) {
          value = *v;
        }
        r.held[key] = FieldChange{id, key, std::move(value), at};
      }
      r.fields.clear();
    }
  }
  // A record this device does not hold is present only once its creation
  // arrives (the table may still think it present when it left the live
  // document some other way).
  const bool presentAfter = existsNow ? (r.presence ? r.present : true) : (presenceWon && r.present);

  auto isVoid = [&](const FieldChange& f) { return r.presence && f.at < *r.presence; };

  if (!presentAfter) {
    if (existsNow) out.push_back({id, kPresence, Json(false), *r.presence});
    for (const auto& f : in.fields) {
      if (isVoid(f)) continue;
      auto h = r.held.find(f.key);
      if (h == r.held.end() || f.at > h->second.at) r.held[f.key] = f;
    }
    return;
  }

  if (!existsNow) out.push_back(*in.presence);
  // Held changes come in with the record, as if they had arrived just now.
  if (!existsNow)
    for (auto& [key, h] : r.held) in.add(h);
  r.held.clear();

  // The value this device holds now, for the changes that carry the
  // record's own creation stamp (no stamp of their own is kept for those).
  auto holds = [&](const FieldChange& f) {
    if (!existsNow) return false;
    std::optional<Json> now;
    if (f.key == kBody) {
      if (const std::string* b = state.body(id)) now = Json(*b);
    } else if (auto v = current->find(f.key); v != current->end()) {
      now = *v;
    }
    return now == f.value;
  };
  std::set<std::string> written;
  for (const auto& f : in.fields) {
    if (isVoid(f)) continue;
    auto cur = r.fields.find(f.key);
    if (cur != r.fields.end() && f.at <= cur->second) continue;
    if (cur == r.fields.end() && r.presence && f.at == *r.presence && !recreated && holds(f)) continue;
    r.fields[f.key] = f.at;
    written.insert(f.key);
    out.push_back(f);
  }
  // A newer creation over a record this device still holds: what the
  // creation does not set, and nothing later set, is unset.
  if (recreated && existsNow) {
    for (auto it = current->begin(); it != current->end(); ++it) {
      const std::string& key = it.key();
      if (key == "id" || written.count(key)) continue;
      auto cur = r.fields.find(key);
      if (cur != r.fields.end() && cur->second >= *r.presence) continue;
      // No stamp of its own: the creation's own change of this key (same
      // stamp, perhaps in a later batch) still sets it; older ones are void.
      r.fields.erase(key);
      out.push_back({id, key, std::nullopt, *r.presence});
    }
  }
  // A field written with the creation's stamp keeps no stamp of its own.
  if (r.presence)
    for (auto it = r.fields.begin(); it != r.fields.end();)
      it = it->second == *r.presence ? r.fields.erase(it) : std::next(it);
}

}  // namespace

namespace {

// The plan over `stamps`; with `rest`, `stamps` starts empty and takes in from
// `rest` the records the incoming changes name, and other lookups read `rest`.
MergePlan planMergeInto(const VaultState& state, StampTable stamps, const StampTable* rest,
                        const std::vector<FieldChange>& incoming) {
  MergePlan plan;
  plan.stamps = std::move(stamps);
  std::vector<std::string> order;
  std::map<std::string, Incoming> byId;
  for (const auto& c : incoming) {
    if (!plan.latest || c.at > *plan.latest) plan.latest = c.at;
    auto [it, fresh] = byId.try_emplace(c.id);
    if (fresh) {
      order.push_back(c.id);
      if (rest)
        if (const RecordStamps* r = rest->find(c.id)) plan.stamps.at(c.id) = *r;
    }
    it->second.add(c);
  }
  for (const auto& id : order) mergeRecord(state, id, byId[id], plan.stamps.at(id), plan.apply);

  // The number stamps of every invoice, so the repairs can tell which of two
  // invoices with one number was numbered later.
  auto note = [&](const std::string& id) {
    const StampTable& from = rest && !byId.count(id) ? *rest : plan.stamps;
    if (auto s = from.fieldStamp(id, "number")) plan.known[id] = s->text();
  };
  for (const auto& inv : recordsOfType(state, std::string(invoices::kInvoiceType))) note(inv->value("id", ""));
  for (const auto& c : plan.apply)
    if (c.key == "number") note(c.id);
  return plan;
}

}  // namespace

MergePlan planMerge(const VaultState& state, StampTable stamps, const std::vector<FieldChange>& incoming) {
  return planMergeInto(state, std::move(stamps), nullptr, incoming);
}

MergePlan planMergeOver(const VaultState& state, const StampTable& held, const std::vector<FieldChange>& incoming) {
  return planMergeInto(state, StampTable(), &held, incoming);
}

Json mergeRequest(const MergePlan& plan) {
  if (plan.apply.empty()) return Json();
  return Json{{"op", "sync.apply"}, {"args", Json{{"changes", toJson(plan.apply)}, {"known", plan.known}}}};
}

Json syncMerge(const VaultState& state, StampTable stamps, const std::vector<FieldChange>& incoming) {
  return mergeRequest(planMerge(state, std::move(stamps), incoming));
}

}  // namespace sarn::sync
