#pragma once
// Small record helpers the op engine and its ops share: identifiers, record
// equality, facets, type facts, folders and the alias lookup. Pure functions
// of records and states.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::ops::util {

// A JSON value standing for "undefined": patching a field with it removes the field.
inline Json undefinedValue() { return Json(Json::value_t::discarded); }
inline bool isUndefined(const Json& j) { return j.is_discarded(); }
// Neither null nor undefined.
inline bool present(const Json& j) { return !j.is_null() && !isUndefined(j); }

std::string keyOf(std::string_view id);
// The type word of an identifier; todo, event, note and item all give "item".
std::string typeOfId(std::string_view id);
bool isIdentifier(std::string_view id);

// Structural equality: objects key by key whatever their order, arrays element by element.
bool deepEqual(const Json& a, const Json& b);
// A member or null when absent.
const Json& member(const Json& object, std::string_view key);
std::string stringMember(const Json& object, std::string_view key);

// "ollen/cli", "ollen@{device}" (device missing: "mac"), or the `who` value.
std::string actorLabel(const Json& actor);

// Record type facts (the type registry, with the schema-only types).
std::string typeLabel(std::string_view type);
std::string typePlural(std::string_view type);
std::string typeTree(std::string_view type);  // page types: notes or wiki
bool isPageType(std::string_view type);
bool isWikiType(std::string_view type);  // topic, person, org, place, project

std::string recType(const Json& rec);
bool isItem(const Json& rec);
bool hasFacet(const Json& rec, std::string_view facet);
bool hasLivingFacet(const Json& rec);
bool isPage(const Json& rec);
bool isPageLike(const Json& rec);
// An item whose time comes from an outside calendar.
bool isOutsideEvent(const Json& rec);
std::string noteTitle(const Json& rec);
std::string noteSlug(const Json& rec);

// Text.
std::string collapseSpaces(std::string_view text);  // white-space runs to one space, trimmed
std::string toLowerAscii(std::string_view text);
std::size_t utf16Length(std::string_view text);
std::vector<std::uint16_t> utf16Units(std::string_view text);
std::string normalized(std::string_view text);  // normalizeText
std::string slug(std::string_view text, std::size_t max = 60);  // slugify

// State lookups.
RecordPtr recordPtr(const VaultState& state, const std::string& id);
// The record with that identifier, else the record listing it among its former identifiers
// (`ids`).
RecordPtr resolveRecord(const VaultState& state, const std::string& idOrAlias);
RecordPtr folderByRole(const VaultState& state, std::string_view role);
RecordPtr homeFolder(const VaultState& state, std::string_view type);
std::vector<RecordPtr> folderChain(const VaultState& state, const std::string& folderId);
std::vector<RecordPtr> childFolders(const VaultState& state, const std::string& parentId);
std::string uniqueSlug(const VaultState& state, std::string_view type, const std::string& wanted,
                       const std::string& ignore = "");
std::string routeOf(const VaultState& state, const Json* rec);
std::string displayTitle(const VaultState& state, const Json* rec, std::string_view today);
std::optional<std::string> deletableReason(const VaultState& state, const Json& rec);
std::optional<std::string> lockedRoleMessage(const Json& folder);

}  // namespace sarn::ops::util
