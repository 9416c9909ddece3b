#include "bindings/table.h"

namespace sarn::bindings {

void bindSession(Table& t) {
  (void)t;
}

}  // namespace sarn::bindings
