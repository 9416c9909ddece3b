#pragma once
// The undo merge: the changes that take a journaled result back (undo) or
// forward again (redo) against the current state, keeping every field that
// changed since.
#include <string>
#include <vector>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::ops {

struct UndoMerge {
  std::vector<Change> changes;
  int skipped = 0;  // fields changed since and therefore kept
};

// `journaled` is an op result; `now` and `who` stamp merged records.
UndoMerge undoMerge(const Json& journaled, const VaultState& state, const std::string& now,
                    const std::string& who, bool undo);

}  // namespace sarn::ops
