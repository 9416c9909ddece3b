#pragma once
// How records are named, routed and guarded in views. A missing record is a
// null pointer.
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "records/registry.h"
#include "vault/state.h"

namespace sarn {

// "Deleted" for a missing record; its non-empty `title`; else the type's title
// rule; else its `slug`.
std::string displayTitle(const Json* record, const VaultState& state, std::string_view today);

// Empty for none; an org's `short`, else its title; a person's first word,
// unless the title has fewer than two words, contains "&" or "family" (any
// case); anything else its title.
std::string shortName(const Json* record);

// The type's route, or "#/inbox" for a missing record or a type without one.
std::string routeOf(const Json* record, const VaultState& state);

// Why the record may not be deleted, or nothing.
Reason deletableReason(const Json* record, const VaultState& state);

// Why the field of the record may not be edited (the type's `locked` rule), or nothing.
Reason lockedReason(const Json* record, const VaultState& state, std::string_view field, std::string_view today);

// The editor field descriptor of a type's field (from the record schemas), or nothing.
std::optional<Json> fieldDef(std::string_view type, std::string_view key);

}  // namespace sarn
