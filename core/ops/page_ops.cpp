#include "ops/engine.h"

namespace sarn::ops {

void registerPageOps(Registry& r) { (void)r; }

}  // namespace sarn::ops
