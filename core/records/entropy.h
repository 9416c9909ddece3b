#pragma once
// The platform's cryptographic random source and wall clock, as the key
// generator needs them. Natively: the operating system; in WebAssembly:
// crypto.getRandomValues and Date.now().
#include <cstddef>
#include <cstdint>

namespace sarn {

// Fills `out` with `size` random bytes. Returns false when the platform
// source is unavailable or fails.
bool fillRandom(std::uint8_t* out, size_t size);

// Milliseconds since the Unix epoch.
double nowMillis();

}  // namespace sarn
