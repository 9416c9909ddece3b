#pragma once

namespace sarn {
// The core's version, the product's version.
constexpr const char* coreVersion() { return SARN_VERSION; }
}  // namespace sarn
