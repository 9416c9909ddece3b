// The command palette's search in the function table:
//   paletteSearch(document, query)   projects, invoices and entries for a typed text
#include "bindings/state_arg.h"
#include "bindings/table.h"
#include "search/palette_search.h"

namespace sarn::bindings {

void bindPalette(Table& t) {
  t.add("paletteSearch", 2, 2, [](const Json& a) {
    StatePtr state = stateArg(a, 0);
    return search::paletteSearch(*state, argString(a, 1));
  });
}

}  // namespace sarn::bindings
