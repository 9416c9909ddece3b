// WebAssembly backend of the local-time rules: the web view's own Date, the
// same zone rules the rest of the page sees.
#include <emscripten.h>

#include "text/local_time.h"

// getTimezoneOffset is minutes west of UTC; the caller wants minutes east.
EM_JS(int, sarn_local_offset_minutes, (int y, int mo, int d, int h, int mi), {
  const date = new Date(2000, 0, 1, 0, 0, 0, 0);
  date.setFullYear(y, mo - 1, d);
  date.setHours(h, mi, 0, 0);
  const offset = date.getTimezoneOffset();
  return Number.isFinite(offset) ? -offset : 0;
});

namespace sarn::localtime {

int utcOffsetMinutes(int year, int month, int day, int hour, int minute) {
  return sarn_local_offset_minutes(year, month, day, hour, minute);
}

}  // namespace sarn::localtime
