#pragma once

namespace sarn::host {

// Builds the host, opens the window and runs until the window is destroyed.
int run(int argc, char** argv);

}  // namespace sarn::host
