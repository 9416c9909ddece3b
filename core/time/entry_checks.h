#pragma once
// The operation-level checks of a time entry, run by every operation that
// creates or changes one. Failures are OpErrors with the user's sentence.
#include "json/json.h"
#include "vault/state.h"

namespace sarn::time {

// Checks the entry against the vault state and returns it normalised for
// storage: `type` timeentry, `slug` from the identifier, `title` null, and
// members holding "undefined" (a discarded JSON value) dropped.
Json checkTimeEntry(const VaultState& state, const Json& entry);

// Number of days from `date` to `dateTo` plus one (1 without `dateTo`).
long long entryDayCount(const Json& entry);

}  // namespace sarn::time
