#include "bindings/table.h"

namespace sarn::bindings {

void bindMoney(Table& t) {
  (void)t;
}

}  // namespace sarn::bindings
