/*
 * Registers two functions without arguments: the core's version, and the table's names, read
 * afresh at each call.
 */
#include "bindings/table.h"
#include "version.h"

namespace sarn::bindings {

void bindCore(Table& t) {
  t.add("version", 0, 0, [](const Json&) { return Json(std::string(coreVersion())); });
  t.add("functions", 0, 0, [](const Json&) {
    Json names = Json::array();
    for (const auto& n : table().names()) names.push_back(n);
    return names;
  });
}

}  // namespace sarn::bindings
