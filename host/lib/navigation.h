#pragma once
// The `local-only` navigation filter: the window may only show the interface.
#include <string_view>

#include "origins.h"

namespace sarn::host {

struct NavigationFilter {
  // Development mode also lets the window load Vite's server.
  bool devMode = false;
  // The app origin's forms that the shell serves.
  OriginForms forms;

  // Asked before every navigation of the web view; false refuses it silently.
  bool allows(std::string_view url) const;
};

}  // namespace sarn::host
