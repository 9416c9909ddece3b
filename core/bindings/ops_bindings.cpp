#include "bindings/table.h"

namespace sarn::bindings {

void bindOps(Table& t) {
  (void)t;
}

}  // namespace sarn::bindings
