#pragma once
// What the reports read of each time entry, worked out once per vault state:
// the fields they group and filter by, and for entries that are not running
// their minutes and amount. A state made from another by a few changes takes
// the facts over and works out only the changed entries again.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "json/json.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::reports {

struct EntryFacts {
  std::string_view project;  // views into the record, which the state keeps alive
  std::string_view desc;
  std::string_view date;
  const Json* tags = nullptr;  // the list, or nullptr
  bool billable = false;
  bool running = false;
  bool archived = false;
  std::optional<std::int64_t> start;  // the start's moment, for timed entries
  double minutes = 0;  // entryMinutes, 0 while running
  double amount = 0;   // billableAmount in cents, 0 while running
};

using FactsMap = std::unordered_map<const Json*, EntryFacts>;

// The facts of every time entry of the state, by record.
const FactsMap& entryFacts(const VaultState& state);

// The facts of one entry: from the state's map when the entry is stored
// there, else worked out into `own`.
const EntryFacts& factsOf(const VaultState& state, const Json& entry, EntryFacts& own);

}  // namespace sarn::reports
