#pragma once
// What the host offers the page from the desktop besides its window: the
// absence monitor and the session-bus name. One implementation per platform
// (gtk/desktop_services_gtk.cpp here).
#include <memory>

#include "away_command.h"

namespace sarn::host {

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
};

// Starts the idle backends (the first that answers), the session's lock and
// sleep watch and the bus name, all reporting to `away`. Never fails: with no
// backend the detection is `None`.
std::unique_ptr<DesktopServices> startDesktopServices(AwayService& away);

}  // namespace sarn::host
