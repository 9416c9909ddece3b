#pragma once
#include <functional>
#include <string>

#include "bindings/table.h"
#include "vault/state.h"

namespace sarn::bindings {

// {prefix}ImportPreview(format, text, options?) over the state `stateOf` gives.
void bindImportOn(Table& t, const std::string& prefix, std::function<StatePtr()> stateOf);

}  // namespace sarn::bindings
