/*
 * Wraps everything in one function scope; the product name goes in as a JSON literal, which
 * escapes quotes, and `tail` must close `mountVeltoTitlebar({`.
 */
#include "titlebar_script.h"

#include <nlohmann/json.hpp>

namespace sarn::host {

std::string composeTitlebarScript(std::string_view titlebarScript, std::string_view productName,
                                  std::string_view tail) {
  std::string out = "(()=>{";
  out += titlebarScript;
  out += ";const boot=()=>mountVeltoTitlebar({appName:";
  out += nlohmann::json(std::string(productName)).dump();
  out += tail;
  out += "})();";
  return out;
}

}  // namespace sarn::host
