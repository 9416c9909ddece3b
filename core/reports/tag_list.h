#pragma once
// Every tag the time entries hold, with how many entries hold it and their
// minutes (running entries count to `now`, or 0 without one). Archived
// entries count too: renaming a tag reaches them. Sorted by name without
// regard to case, then as stored.
#include <cstddef>
#include <string>
#include <vector>

#include "json/json.h"
#include "time/entry_rules.h"
#include "vault/state.h"

namespace sarn::reports {

struct TagUse {
  std::string tag;
  std::size_t count = 0;
  double minutes = 0;
};

std::vector<TagUse> tagList(const VaultState& state, time::Now now = std::nullopt);
Json tagListJson(const std::vector<TagUse>& list);

}  // namespace sarn::reports
