/*
 * Works out the fields, minutes and amount that reports read of a time entry, and keeps them in
 * one map per vault state, keyed by the record's address. The map is built on first request; after
 * a small change, `carry` copies the old map and recomputes just the changed entries. Lookups go
 * through `factsOf`, which falls back to computing an entry the map does not hold.
 */
#include "reports/entry_facts.h"

#include "time/instant.h"

namespace sarn::reports {
namespace {

constexpr const char* kKey = "reports.entryFacts";

EntryFacts compute(const VaultState& state, const Json& entry) {
  EntryFacts f;
  f.project = time::viewOf(entry, "project");
  f.desc = time::viewOf(entry, "desc");
  f.date = time::viewOf(entry, "date");
  const Json* tags = time::fieldOf(entry, "tags");
  f.tags = tags && tags->is_array() ? tags : nullptr;
  f.billable = time::isBillable(entry);
  f.running = time::isRunning(entry);
  f.archived = time::isArchived(entry);
  if (const std::string_view start = time::viewOf(entry, "start"); !start.empty()) f.start = time::momentOf(start);
  // Time spent on a running entry depends on the clock, so it must not be memoised; both figures
  // stay 0 and the caller works them out.
  if (!f.running) {
    f.minutes = time::entryMinutes(entry);
    f.amount = time::billableAmount(entry, state);
  }
  return f;
}

// A few changed records: the old map without them, with their new values.
// A changed project rate or invoice changes other entries' amounts, so any
// change of a record that is not a time entry starts afresh.
std::shared_ptr<std::any> carry(const VaultState& before, const std::any& memo, const VaultState& after,
                                const std::vector<Change>& changes) {
  if (changes.size() > 200) return nullptr;
  for (const auto& c : changes) {
    if (c.kind != Change::Kind::Rec) continue;
    const Json* old = before.record(c.id);
    const Json* now = after.record(c.id);
    // Both sides are checked because a created record has no old value and a deleted one has no
    // new value.
    if ((old && !time::isTimeEntry(*old)) || (now && !time::isTimeEntry(*now))) return nullptr;
  }
  FactsMap out = std::any_cast<const FactsMap&>(memo);
  for (const auto& c : changes) {
    if (c.kind != Change::Kind::Rec) continue;
    // Erasing comes first: if both states share the record's address, the reverse order would drop
    // the fresh facts.
    if (const Json* old = before.record(c.id)) out.erase(old);
    if (const Json* now = after.record(c.id)) out[now] = compute(after, *now);
  }
  return std::make_shared<std::any>(std::move(out));
}

const bool carried = (VaultState::carryMemo(kKey, carry), true);

}  // namespace

const FactsMap& entryFacts(const VaultState& state) {
  (void)carried;
  return state.memo<FactsMap>(kKey, [&state]() {
    FactsMap out;
    const auto& all = recordsOfType(state, std::string(time::kEntryType));
    out.reserve(all.size());
    for (const auto& e : all) out.emplace(e.get(), compute(state, *e));
    return out;
  });
}

// The result may refer to `own`, so `own` must outlive it. Lookup is by address: a copy of a
// stored entry is computed anew.
const EntryFacts& factsOf(const VaultState& state, const Json& entry, EntryFacts& own) {
  const FactsMap& all = entryFacts(state);
  auto it = all.find(&entry);
  if (it != all.end()) return it->second;
  own = compute(state, entry);
  return own;
}

}  // namespace sarn::reports
