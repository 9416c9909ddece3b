#pragma once
// A vault document passed where a function reads the vault: the state built
// from it. A document without bodies or meta is read as having none.
//
// The vault the core holds open can be passed by reference instead, as
// {"heldRev": rev}: the page hands back a document it read from the core
// that way rather than writing megabytes of JSON for the core to read again.
// The revision must be the held state's; a reference to an older one is
// refused.
#include <functional>

#include "json/json.h"
#include "vault/state.h"

namespace sarn::bindings {

StatePtr stateArg(const Json& args, size_t index);

// Where stateArg finds the held vault's state (it throws when none is open).
void setHeldState(std::function<StatePtr()> held);

}  // namespace sarn::bindings
