// WebAssembly build: the web view's own Date knows the user's zone.
#include <emscripten/emscripten.h>

#include "vault/local_clock.h"

EM_JS(void, sarn_local_wall_clock, (double ms, int* out), {
  var d = new Date(ms);
  var fields = [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds()];
  for (var i = 0; i < 6; i++) HEAP32[(out >> 2) + i] = fields[i] | 0;
});

namespace sarn {

WallClock localWallClockOfUtc(std::int64_t ms) {
  int out[6] = {1970, 1, 1, 0, 0, 0};
  sarn_local_wall_clock(static_cast<double>(ms), out);
  return WallClock{out[0], out[1], out[2], out[3], out[4], out[5]};
}

}  // namespace sarn
