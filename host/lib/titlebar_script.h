#pragma once
#include <string>
#include <string_view>

namespace sarn::host {

// The initialization script injected into every document: the title-bar
// script, then the boot call with the product name, then the fixed tail that
// supplies `invoke`, publishes the host bridge and mounts the bar.
std::string composeTitlebarScript(std::string_view titlebarScript, std::string_view productName,
                                  std::string_view tail);

}  // namespace sarn::host
