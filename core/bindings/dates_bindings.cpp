#include "bindings/table.h"

namespace sarn::bindings {

void bindDates(Table& t) {
  (void)t;
}

}  // namespace sarn::bindings
