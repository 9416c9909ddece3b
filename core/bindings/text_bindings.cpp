#include "bindings/table.h"

namespace sarn::bindings {

void bindText(Table& t) {
  (void)t;
}

}  // namespace sarn::bindings
