#pragma once
// The op that brings other devices' changes in: sync.apply {changes, known}.
#include "ops/engine.h"

namespace sarn::sync {

// Registers sync.apply.
void registerSyncOps(ops::Registry& r);

}  // namespace sarn::sync
