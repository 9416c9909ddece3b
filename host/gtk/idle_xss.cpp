// X11: the MIT-SCREEN-SAVER extension tells the idle time of the display.
// Xlib's macros (None, Status …) would clash with names of ours: its
// headers come last.
#include "idle_polled.h"

#include <gdk/gdkx.h>
#include <X11/extensions/scrnsaver.h>

namespace sarn::host {

std::unique_ptr<IdleBackend> startXScreenSaverIdle(AwayService& away) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(x, &event, &error)) return nullptr;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return nullptr;
  XFree(info);
  return std::make_unique<PolledIdle>(away, [x]() -> std::optional<std::int64_t> {
    XScreenSaverInfo* reading = XScreenSaverAllocInfo();
    if (reading == nullptr) return std::nullopt;
    std::optional<std::int64_t> idle;
    if (XScreenSaverQueryInfo(x, DefaultRootWindow(x), reading)) idle = static_cast<std::int64_t>(reading->idle);
    XFree(reading);
    return idle;
  });
}

}  // namespace sarn::host
