#include "bindings/table.h"

namespace sarn::bindings {

void bindTime(Table& t) {
  (void)t;
}

}  // namespace sarn::bindings
