#pragma once
// Vault-wide rules the generic ops share: names, handles and tags, placement
// of pages in folders, folder names and dirs, links of items, typed values.
#include <optional>
#include <string>

#include "json/json.h"
#include "ops/engine.h"
#include "vault/state.h"

namespace sarn::ops::rules {

// The title collapsed and trimmed; "Name can't be empty", "Name is too long",
// and for pages and items a title no other page or note has
// (duplicate-title "A {kind} called {title} exists" with a free hint).
std::string titleRule(const VaultState& state, const std::string& type, const std::string& title,
                      const std::string& folderId, const std::string& ignoreId);

// The wanted handle (persons, organisations) or tag (projects, places), or "x"
// when empty, made unique with "-2", "-3" … .
std::string uniqueHandleOrTag(const VaultState& state, const std::string& field,
                              const std::string& wanted, const std::string& ignoreId);

// Why a page of `type` may not live in `folderId`, or nothing.
std::optional<std::string> placementProblem(const VaultState& state, const std::string& type,
                                            const std::string& folderId);

// A folder name among the parent's children; throws with field title.
std::string folderNameRule(const VaultState& state, const std::string& parentId,
                           const std::string& name, const std::string& ignoreId);

// The slug of the title made unique among the dirs of the parent's child
// folders of that tree.
std::string uniqueDir(const VaultState& state, const std::string& parentId, const std::string& tree,
                      const std::string& title, const std::string& ignoreId);

// The normalised links facet for an item (null when empty).
Json normaliseLinks(const VaultState& state, const Json& current, const Json& requested);

// A property value parsed by the type's field descriptor; undefined clears the field.
Json parseValue(const VaultState& state, const std::string& type, const std::string& key,
                const Json& value, const std::string& today);

// The title as normalizeText would give it, fast for plain ASCII.
std::string titleKey(const std::string& title);

// The routes the delete op opens after deleting a record of this type, or nothing.
std::optional<std::string> deleteNav(const std::string& type, const Json& rec);

// FNV-1a (32 bits) over the UTF-16 code units of the text.
std::uint32_t fnv1a(const std::string& text);

// The colour a new project gets.
std::string projectColour(const VaultState& state);

}  // namespace sarn::ops::rules
