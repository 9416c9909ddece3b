#pragma once
// What deleting a folder does: where its pages and child folders go, and the
// confirmation text shown before it is deleted.
#include <string>
#include <vector>

#include "vault/state.h"

namespace sarn::ops {

struct FolderDeletePlan {
  std::vector<std::string> pages;    // pages and notes filed directly in the folder
  std::vector<std::string> folders;  // its child folders (they move to its parent)
  std::string destination;           // where the pages go; empty when nowhere
  std::string confirmation;          // "Delete {title}? …"
};

FolderDeletePlan planFolderDelete(const VaultState& state, const std::string& folderId);

}  // namespace sarn::ops
