#pragma once
// Finding records by identifier, former identifier or note slug.
#include <optional>
#include <string>
#include <string_view>

#include "vault/state.h"

namespace sarn {

// The record with that identifier, else the record that lists it among its
// former `ids`; nullptr when neither exists.
const Json* resolve(const VaultState& state, std::string_view idOrAlias);

// The identifier of the record `resolve` finds, or nothing.
std::optional<std::string> resolveId(const VaultState& state, std::string_view idOrAlias);

// The item whose note slug it is (the first in vault order), or nullptr.
const Json* itemByNoteSlug(const VaultState& state, std::string_view slug);

}  // namespace sarn
