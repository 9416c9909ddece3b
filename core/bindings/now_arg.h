#pragma once
// The "now" argument of a time function: epoch milliseconds, an instant with
// its offset, or null (or absent) for the app clock's own now.
#include <cstddef>

#include "json/json.h"
#include "time/entry_rules.h"

namespace sarn::bindings {

time::Now nowArg(const Json& args, std::size_t index);

}  // namespace sarn::bindings
