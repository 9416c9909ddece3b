// Native random source and clock. The WebAssembly build uses entropy_web.cpp.
#ifndef __EMSCRIPTEN__
#include "records/entropy.h"

#include <chrono>
#include <random>

namespace sarn {

bool fillRandom(std::uint8_t* out, size_t size) {
  // Both creating the device and reading from it may throw; either becomes false, which newKey()
  // answers with time-based bytes.
  try {
    std::random_device device;
    for (size_t i = 0; i < size;) {
      auto word = device();
      // Takes each word lowest byte first and may stop inside it: ten bytes use two four-byte
      // words and half of a third.
      for (size_t b = 0; b < sizeof(word) && i < size; ++b, ++i) out[i] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return true;
  } catch (...) {
    return false;
  }
}

double nowMillis() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace sarn
#endif
