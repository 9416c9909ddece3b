#pragma once
// The merge: which of another device's changes win here. Per field the later
// stamp wins (ties cannot happen: a stamp names its device). A record's
// presence is a field too; a field change older than the record's latest
// create or removal is void, so an old edit neither brings a removed record
// back nor outlives a newer re-creation. The same changes give the same vault
// whatever order and batches they arrive in.
#include <optional>
#include <vector>

#include "json/json.h"
#include "sync/changes.h"
#include "sync/stamps.h"
#include "vault/state.h"

namespace sarn::sync {

struct MergePlan {
  std::vector<FieldChange> apply;  // the winners, grouped by record, in arrival order
  StampTable stamps;               // the table once they are applied (store it even when `apply` is empty)
  Json known = Json::object();     // {invoice id: stamp of its number}, for the repairs
  std::optional<Stamp> latest;     // the latest incoming stamp, for the clock
};

// Takes the table by value: move it in (it is large).
MergePlan planMerge(const VaultState& state, StampTable stamps, const std::vector<FieldChange>& incoming);

// As planMerge, without copying the table: `plan.stamps` holds only the
// records the incoming changes name, as they are once the plan is applied;
// StampTable::take them into `held` when the merge is stored.
MergePlan planMergeOver(const VaultState& state, const StampTable& held, const std::vector<FieldChange>& incoming);

// The op request {op: "sync.apply", args: {changes, known}} that applies the
// plan, or null when nothing wins.
Json mergeRequest(const MergePlan& plan);

// planMerge and mergeRequest at once.
Json syncMerge(const VaultState& state, StampTable stamps, const std::vector<FieldChange>& incoming);

}  // namespace sarn::sync
