#pragma once
// The stored vault document: the seed of a new vault, whole-document
// validation, the legacy version-1 layout and its migration.
//
// Version 2: {version: 2, recs, bodies: [[id, text]…], activity, meta, prefs}.
// Version 1: {version: 1, items: [{id, done, title, body, date, end, folder, updated}…]},
// written by a todo, calendar or notes product; this product's kind is "time".
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/vault_error.h"

namespace sarn {

inline constexpr int kMaxRecords = 20000;
inline constexpr int kMaxLegacyItems = 10000;
inline constexpr std::size_t kMaxBodyLength = 500000;

// A fresh document: the 14 seed folders, person:me and settings:main.
Json seedVault();

// Returns the document when it is a valid version-2 vault; otherwise throws
// VaultError with the first failure: "Invalid Orra vault", "Invalid record",
// "Invalid record: {reason}", "Invalid body", "Invalid prerequisites",
// "Task prerequisites cannot form a cycle", a planning or repeat-rule message,
// or a time-entry invariant's message.
const Json& validateVault(const Json& document);

// The same, leaving out the record checks of the records at the positions
// `alreadyValid` answers true for (records known to be unchanged since they
// passed). Everything that reads more than one record is still checked.
const Json& validateVault(const Json& document, const std::function<bool(std::size_t index)>& alreadyValid);

// The same for a document whose records are kept apart from it, in
// `records`: the document's own `recs` (an empty list) is not read.
const Json& validateVault(const Json& document, const std::vector<std::shared_ptr<const Json>>& records,
                          const std::function<bool(std::size_t index)>& alreadyValid);

// Returns a valid legacy document; otherwise throws VaultError: "Invalid
// vault", "Invalid item", "Invalid field", "Invalid day", "Invalid event time".
const Json& validateLegacyVault(const Json& document, std::string_view kind);

// A new version-2 document holding a valid legacy document's items.
Json migrateLegacyVault(const Json& legacy, std::string_view kind);

// A version-2 document validated as it is; anything else checked as a legacy
// document, migrated and the result validated.
Json openVault(const Json& document, std::string_view kind);

// The same for a document the caller gives up: a version-2 document is
// validated and answered as it is, without a copy.
Json openVault(Json&& document, std::string_view kind);

// Whether the document is an object stating version 2 (the current layout).
bool isCurrentVersion(const Json& document);

// validateVault for version 2, validateLegacyVault otherwise.
const Json& checkDocument(const Json& document, std::string_view kind);

}  // namespace sarn
