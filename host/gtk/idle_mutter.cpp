// GNOME: the compositor's idle monitor. An idle watch fires once the person
// has been idle for the threshold; a user-active watch (one-shot) fires on
// the next input.
#include "desktop_backends.h"

namespace sarn::host {
namespace {

constexpr const char* kName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";

// A cycle runs through asynchronous calls: watch() adds the idle watch, its signal asks for the
// idle time and adds a user-active watch, and that second signal reports the return. The idle
// watch stays in place for the next absence, while the user-active watch is added anew each time.
class MutterIdle final : public IdleBackend {
 public:
  MutterIdle(GDBusConnection* bus, AwayService& away) : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), away_(away) {
    cancel_ = g_cancellable_new();
    // No filter on the argument, so signals for watches this object did not add may arrive too;
    // onWatchFired sorts them out by id.
    subscription_ = g_dbus_connection_signal_subscribe(bus_, kName, kInterface, "WatchFired", kPath, nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, &MutterIdle::onWatchFired, this,
                                                       nullptr);
  }

  ~MutterIdle() override {
    // Cancelling makes calls still in flight finish with a cancelled error. Their callbacks may
    // run after this object is gone, and that error is how they know not to touch it.
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }

  void watch(std::int64_t thresholdMs) override {
    // The old watch is removed and its id cleared first, so a signal from it that is still on its
    // way matches nothing. A threshold of 0 or less ends here, with no watch set.
    removeWatch(idleWatch_);
    idleWatch_ = 0;
    thresholdMs_ = thresholdMs;
    if (thresholdMs <= 0) return;
    g_dbus_connection_call(bus_, kName, kPath, kInterface, "AddIdleWatch",
                           g_variant_new("(t)", static_cast<guint64>(thresholdMs)), G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancel_, &MutterIdle::onIdleWatchAdded, this);
  }

 private:
  void removeWatch(guint id) {
    if (id == 0) return;
    // Sent without callback or cancellable: nothing here waits for the answer.
    g_dbus_connection_call(bus_, kName, kPath, kInterface, "RemoveWatch", g_variant_new("(u)", id), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  // Finishes an add call for both callbacks. After a cancel `*out` is null and the object must not
  // be used. Any other failure gives the object with id 0, which is stored as "no watch".
  static guint watchId(GObject* source, GAsyncResult* result, gpointer self, MutterIdle** out) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      g_error_free(error);
      *out = cancelled ? nullptr : static_cast<MutterIdle*>(self);
      return 0;
    }
    *out = static_cast<MutterIdle*>(self);
    guint id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
  }

  static void onIdleWatchAdded(GObject* source, GAsyncResult* result, gpointer self) {
    MutterIdle* idle = nullptr;
    const guint id = watchId(source, result, self, &idle);
    if (idle != nullptr) idle->idleWatch_ = id;
  }

  static void onActiveWatchAdded(GObject* source, GAsyncResult* result, gpointer self) {
    MutterIdle* idle = nullptr;
    const guint id = watchId(source, result, self, &idle);
    if (idle != nullptr) idle->activeWatch_ = id;
  }

  // The idle time when the watch fired: the person left that long ago.
  static void onIdletime(GObject* source, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Has to come before `self` is used, since a cancelled call may outlive the object.
    if (reply == nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;
    }
    auto* idle = static_cast<MutterIdle*>(self);
    // If the query fails, the threshold stands in for the idle time, because the watch fires once
    // that much has passed. With 300,000 ms, a signal at 12:05 puts the departure at 12:00.
    std::int64_t idleMs = idle->thresholdMs_;
    if (reply != nullptr) {
      guint64 ms = 0;
      g_variant_get(reply, "(t)", &ms);
      g_variant_unref(reply);
      idleMs = static_cast<std::int64_t>(ms);
    } else {
      g_error_free(error);
    }
    idle->away_.left(AwayReason::Idle, stampBefore(stampNow(), idleMs));
  }

  static void onWatchFired(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer self) {
    auto* idle = static_cast<MutterIdle*>(self);
    // g_variant_get needs a matching type, so a signal of another shape is dropped before it is
    // unpacked.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
    guint id = 0;
    g_variant_get(parameters, "(u)", &id);
    // Zero marks an unset id in both fields, so a signal carrying 0 would otherwise match a watch
    // that does not exist.
    if (id == 0) return;
    if (id == idle->idleWatch_) {
      // The idle time is asked for before the user-active watch is added, so the departure is
      // normally reported ahead of the return.
      g_dbus_connection_call(idle->bus_, kName, kPath, kInterface, "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
                             G_DBUS_CALL_FLAGS_NONE, -1, idle->cancel_, &MutterIdle::onIdletime, idle);
      g_dbus_connection_call(idle->bus_, kName, kPath, kInterface, "AddUserActiveWatch", nullptr,
                             G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, idle->cancel_,
                             &MutterIdle::onActiveWatchAdded, idle);
    } else if (id == idle->activeWatch_) {
      // The compositor drops this watch once it has fired, so the id is only forgotten and no
      // RemoveWatch is sent.
      idle->activeWatch_ = 0;
      idle->away_.back(AwayReason::Idle, stampNow());
    }
  }

  GDBusConnection* bus_;
  AwayService& away_;
  GCancellable* cancel_ = nullptr;
  guint subscription_ = 0;
  guint idleWatch_ = 0;
  guint activeWatch_ = 0;
  // Kept after the watch is added because onIdletime falls back on it.
  std::int64_t thresholdMs_ = 0;
};

}  // namespace

// Asks one real question to see whether the monitor answers. The call blocks for at most
// kProbeTimeoutMs and does not start the service; any failure returns null, and the next backend
// gets its turn.
std::unique_ptr<IdleBackend> startMutterIdle(GDBusConnection* session, AwayService& away) {
  if (session == nullptr) return nullptr;
  GVariant* reply = g_dbus_connection_call_sync(session, kName, kPath, kInterface, "GetIdletime", nullptr,
                                                G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                kProbeTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return nullptr;
  g_variant_unref(reply);
  return std::make_unique<MutterIdle>(session, away);
}

}  // namespace sarn::host
