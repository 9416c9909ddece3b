#include "ops/engine.h"

namespace sarn::ops {

void registerFolderOps(Registry& r) { (void)r; }

}  // namespace sarn::ops
