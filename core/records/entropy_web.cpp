// Random source and clock of the web view (WebAssembly builds).
#include <emscripten/emscripten.h>

#include "records/entropy.h"

// clang-format off
EM_JS(int, sarn_fill_random, (uint8_t* out, int size), {
  try {
    const c = globalThis.crypto;
    if (c && c.getRandomValues) {
      c.getRandomValues(HEAPU8.subarray(out, out + size));
      return 1;
    }
    if (typeof require === "function") {
      HEAPU8.set(require("crypto").randomBytes(size), out);
      return 1;
    }
  } catch (e) {
  }
  return 0;
});

EM_JS(double, sarn_now_millis, (), {
  return Date.now();
});
// clang-format on

namespace sarn {

bool fillRandom(std::uint8_t* out, size_t size) {
  return sarn_fill_random(out, static_cast<int>(size)) != 0;
}

double nowMillis() { return sarn_now_millis(); }

}  // namespace sarn
