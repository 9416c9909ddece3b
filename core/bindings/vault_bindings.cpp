#include "bindings/table.h"

namespace sarn::bindings {

void bindVault(Table& t) {
  (void)t;
}

}  // namespace sarn::bindings
