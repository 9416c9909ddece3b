#include "bindings/table.h"

namespace sarn::bindings {

void bindRecords(Table& t) {
  (void)t;
}

}  // namespace sarn::bindings
