// Wayland compositors with ext-idle-notify-v1 (wlroots-based, KDE, others):
// the compositor tells when the seat went idle for the threshold and when it
// resumed. Bound on GTK's own Wayland connection; its events arrive through
// GTK's event loop.
#include <gdk/gdkwayland.h>

#include <cstring>

#include "desktop_backends.h"
#include "ext-idle-notify-v1-client-protocol.h"

namespace sarn::host {
namespace {

class WaylandIdle final : public IdleBackend {
 public:
  // Takes over the notifier, which the destructor destroys. The seat is borrowed from GDK and is
  // not released here.
  WaylandIdle(ext_idle_notifier_v1* notifier, wl_seat* seat, AwayService& away)
      : notifier_(notifier), seat_(seat), away_(away) {}
  ~WaylandIdle() override {
    if (notification_ != nullptr) ext_idle_notification_v1_destroy(notification_);
    ext_idle_notifier_v1_destroy(notifier_);
  }

  // Replaces the earlier watch, since a notification's timeout is fixed when it is created. A
  // threshold of 0 or less leaves no notification, so nothing more is reported.
  void watch(std::int64_t thresholdMs) override {
    if (notification_ != nullptr) ext_idle_notification_v1_destroy(notification_);
    notification_ = nullptr;
    thresholdMs_ = thresholdMs;
    if (thresholdMs <= 0) return;
    notification_ =
        ext_idle_notifier_v1_get_idle_notification(notifier_, static_cast<uint32_t>(thresholdMs), seat_);
    // libwayland keeps the pointer to the listener instead of copying it, so the table has to be
    // static.
    static const ext_idle_notification_v1_listener listener = {&WaylandIdle::onIdled, &WaylandIdle::onResumed};
    ext_idle_notification_v1_add_listener(notification_, &listener, this);
  }

 private:
  static void onIdled(void* self, ext_idle_notification_v1*) {
    auto* idle = static_cast<WaylandIdle*>(self);
    // The event comes only once the whole threshold has passed, so the absence is dated back by
    // it: with 300,000 ms, an event at 12:05:00 means the person left at 12:00:00.
    idle->away_.left(AwayReason::Idle, stampBefore(stampNow(), idle->thresholdMs_));
  }
  static void onResumed(void* self, ext_idle_notification_v1*) {
    static_cast<WaylandIdle*>(self)->away_.back(AwayReason::Idle, stampNow());
  }

  ext_idle_notifier_v1* notifier_;
  wl_seat* seat_;
  AwayService& away_;
  ext_idle_notification_v1* notification_ = nullptr;
  std::int64_t thresholdMs_ = 0;
};

// Runs once for each global the compositor announces; data is the address of the notifier variable
// in startWaylandIdle, which stays null when the protocol is not offered.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    *static_cast<ext_idle_notifier_v1**>(data) =
        static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  }
}
// Nothing to do, but libwayland aborts on an event whose listener entry is null.
void onGlobalRemove(void*, wl_registry*, uint32_t) {}

}  // namespace

std::unique_ptr<IdleBackend> startWaylandIdle(AwayService& away) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
  wl_display* wl = gdk_wayland_display_get_wl_display(display);
  GdkSeat* gdkSeat = gdk_display_get_default_seat(display);
  wl_seat* seat = gdkSeat != nullptr ? gdk_wayland_seat_get_wl_seat(gdkSeat) : nullptr;
  if (wl == nullptr || seat == nullptr) return nullptr;

  // The globals are read on a queue of our own, so the round trip dispatches
  // none of GTK's events.
  wl_event_queue* queue = wl_display_create_queue(wl);
  // A proxy inherits the queue of the one it is created from. Setting the queue on a wrapper puts
  // the registry on ours from the start and leaves GTK's display proxy as it was.
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(wl));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  ext_idle_notifier_v1* notifier = nullptr;
  static const wl_registry_listener listener = {&onGlobal, &onGlobalRemove};
  wl_registry_add_listener(registry, &listener, &notifier);
  // Returns once the compositor has handled the registry request, so every global it offers has
  // been through onGlobal by then.
  wl_display_roundtrip_queue(wl, queue);
  wl_registry_destroy(registry);
  // The notifier inherited our queue from the registry. It goes back to the default queue, which
  // GTK dispatches, before ours is destroyed; the notifications created from it later follow it
  // there.
  if (notifier != nullptr) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(notifier), nullptr);
  wl_event_queue_destroy(queue);
  if (notifier == nullptr) return nullptr;
  return std::make_unique<WaylandIdle>(notifier, seat, away);
}

}  // namespace sarn::host
