// KDE and others: org.freedesktop.ScreenSaver. It tells the session's idle
// time in seconds when asked, and announces the screen saver (which locks the
// screen on these desktops) with ActiveChanged.
#include "idle_polled.h"

namespace sarn::host {
namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
// startScreenSaverIdle tries these in order, and the first path that answers is the one polled
// from then on.
constexpr const char* kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

// Blocks the caller for up to timeoutMs. No error is asked for, so a missing service, a timeout
// and a reply of another type than "(u)" all come back as nullopt. NO_AUTO_START keeps the
// question from launching the service.
std::optional<std::int64_t> idleSeconds(GDBusConnection* bus, const char* path, int timeoutMs) {
  GVariant* reply = g_dbus_connection_call_sync(bus, kName, path, kInterface, "GetSessionIdleTime", nullptr,
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs,
                                                nullptr, nullptr);
  if (reply == nullptr) return std::nullopt;
  guint32 seconds = 0;
  g_variant_get(reply, "(u)", &seconds);
  g_variant_unref(reply);
  // Widened before multiplying: 4,294,968 seconds make 4,294,968,000, which no longer fits in 32
  // bits.
  return std::int64_t{seconds} * 1000;
}

class ScreenSaverIdle final : public PolledIdle {
 public:
  ScreenSaverIdle(GDBusConnection* bus, const char* path, AwayService& away)
      : PolledIdle(away, [bus, path] { return idleSeconds(bus, path, kProbeTimeoutMs); }),
        bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
        away_(away) {
    // With no object path given, the signal is taken from whichever path the service emits it on,
    // not only from the one that answered the probe.
    subscription_ = g_dbus_connection_signal_subscribe(bus_, kName, kInterface, "ActiveChanged", nullptr, nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, &ScreenSaverIdle::onActiveChanged,
                                                       this, nullptr);
  }
  ~ScreenSaverIdle() override {
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }

 private:
  static void onActiveChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer self) {
    // GDBus passes on a signal with whatever arguments the sender gave it, so the type is checked
    // before g_variant_get relies on it.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    auto* saver = static_cast<ScreenSaverIdle*>(self);
    if (active) {
      saver->away_.left(AwayReason::Locked, stampNow());
    } else {
      saver->away_.back(AwayReason::Locked, stampNow());
    }
  }

  GDBusConnection* bus_;
  AwayService& away_;
  guint subscription_ = 0;
};

}  // namespace

std::unique_ptr<IdleBackend> startScreenSaverIdle(GDBusConnection* session, AwayService& away) {
  if (session == nullptr) return nullptr;
  for (const char* path : kPaths) {
    // This tests whether there was an answer, not its value: an idle time of 0 still counts as
    // found.
    if (idleSeconds(session, path, kProbeTimeoutMs)) return std::make_unique<ScreenSaverIdle>(session, path, away);
  }
  return nullptr;
}

}  // namespace sarn::host
