#pragma once
// Time entries: the instant form of `start` and `end`, and the invariants
// every vault must keep over its time entries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace sarn {

class VaultState;

// The value, when it is an instant written "YYYY-MM-DDTHH:MM[:SS]" followed
// by "+HH:MM", "-HH:MM" or "Z" that names a real calendar day and clock time;
// otherwise throws OpError invalid
// "A time needs its date, clock and offset" for `field`.
std::string checkInstant(const Json& value, const std::string& field = "at");

// The vault invariants over every `timeentry` among `records`; throws
// VaultError with the first broken rule's message ("Invalid time entry",
// "Missing time project", "Billable time needs a project", "Invalid time
// range", "Invalid timed entry", "Invalid time end", "Invalid time duration",
// "Only one timer can run").
void checkTimeEntries(const std::vector<const Json*>& records);
void checkTimeEntries(const Json& records);  // a JSON list of records
void checkTimeEntries(const VaultState& state);

}  // namespace sarn
