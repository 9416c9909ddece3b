#pragma once
// Folders: roles, home folders, chains of ancestors and children.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/state.h"

namespace sarn {

// The first folder (in vault order) with that `role`, or nullptr (memoised).
const Json* folderByRole(const VaultState& state, std::string_view role);

// Why a locked folder stays: its role's message, or "This folder is locked.";
// nothing when the folder is not locked.
std::optional<std::string> lockedFolderReason(const Json& folder);

// The folder whose role is the type's home role, or nullptr.
const Json* homeFolder(const VaultState& state, std::string_view type);

// The folder and its ancestors following `parent`, root first. Stops at a
// missing parent or a folder seen before, so a cycle cannot loop.
std::vector<const Json*> folderChain(const VaultState& state, std::string_view folderId);

// The chain's names: each folder's `title`, or its `dir` when untitled.
std::vector<std::string> folderPath(const VaultState& state, std::string_view folderId);

// The children of a parent (the empty parent is the root), in vault order:
// folders by `parent`, records by `folder`, items with a body by `body.folder`
// (memoised).
const std::vector<RecordPtr>& folderChildren(const VaultState& state, std::string_view parentId);

}  // namespace sarn
