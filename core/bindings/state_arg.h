#pragma once
// A vault document passed where a function reads the vault: the state built
// from it. A document without bodies or meta is read as having none.
#include "json/json.h"
#include "vault/state.h"

namespace sarn::bindings {

StatePtr stateArg(const Json& args, size_t index);

}  // namespace sarn::bindings
