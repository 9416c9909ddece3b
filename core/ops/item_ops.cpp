// Items: item.create, item.rename, item.delete, item.addFacet, item.removeFacet, link.set.
#include "ops/engine.h"

namespace sarn::ops {

void registerRecordOps(Registry& r) { (void)r; }

}  // namespace sarn::ops
