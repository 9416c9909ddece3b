#pragma once
// What the command palette finds for a typed text: projects by their title,
// invoices by their name ("1/2027", "Invoice 1/2027", "Draft invoice") and
// time entries by their description or a tag. A pure function of the vault
// state.
#include <cstddef>
#include <string>
#include <string_view>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::search {

// The most entries one search lists, and the most projects and invoices.
inline constexpr std::size_t kPaletteEntries = 30;
inline constexpr std::size_t kPaletteOthers = 10;

// The palette's results for `query` (compared lower-cased, as typed):
// [{kind "project" | "invoice" | "entry", id, label, detail, route?}].
// Projects that are not archived, in vault order, then invoices, newest
// first (each with its `route`), then the last kPaletteEntries matching
// entries in vault order, newest first. The empty text lists the entries
// alone. An entry without a description is labelled by its project and
// tags, or "Untitled entry" when it has neither.
Json paletteSearch(const VaultState& state, std::string_view query);

// The label an entry has in the palette.
std::string paletteEntryLabel(const Json& entry, const VaultState& state);

}  // namespace sarn::search
