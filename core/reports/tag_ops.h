#pragma once
// Tag upkeep over the time entries: time.tag.rename {from, to} renames a tag
// on every entry that holds it, or merges it into `to` when entries already
// hold that tag (no entry ends up holding one tag twice). Entries locked by
// an invoice are left as they are; the toast says how many.
#include <string>

#include "json/json.h"
#include "ops/engine.h"

namespace sarn::reports {

// The tag text as entries may hold it: trimmed, not empty, at most 80
// characters, one line and no comma (the tag fields split at commas).
// Fails with `invalid` naming `field`.
std::string checkTag(const Json& value, const std::string& field);

// Registers time.tag.rename.
void registerTagOps(ops::Registry& r);

}  // namespace sarn::reports
