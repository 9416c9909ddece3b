#pragma once
// The invariants every vault keeps over its time entries, checked on every
// load and before every save.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn {

// The vault invariants over every `timeentry` among `records`; throws
// VaultError with the first broken rule's message ("Invalid time entry",
// "Missing time project", "Billable time needs a project", "Invalid time
// range", "Invalid timed entry", "Invalid time end", "Invalid time duration",
// "Only one timer can run").
void checkTimeEntries(const std::vector<const Json*>& records);
void checkTimeEntries(const Json& records);  // a JSON list of records
void checkTimeEntries(const VaultState& state);

// The same over the time entries already picked out of a vault, with a test
// for "a project record has this identifier".
void checkTimeEntries(const std::vector<const Json*>& entries,
                      const std::function<bool(std::string_view id)>& isProject);

}  // namespace sarn
