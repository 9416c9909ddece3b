// Desktop notifications through org.freedesktop.Notifications on the session
// bus: Notify with the actions as key and label pairs (and "default" for a
// click on the notification itself), CloseNotification, and the signals
// ActionInvoked and NotificationClosed reported to the notification center.
// The service counts as there while its name has an owner or the bus can
// start it.
#include <cstring>

#include "desktop_backends.h"

namespace sarn::host {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// A call without an answer ends as an error after five seconds; for Notify that reports id 0.
constexpr int kCallTimeoutMs = 5000;

// Calls are asynchronous: show() sends Notify, and onNotified hands the id the server chose to the
// caller. Later signals carry that same id to the center. available() reads two flags which the
// callbacks set, so it never waits for the bus.
class FdoNotifications final : public NotificationBackend {
 public:
  FdoNotifications(GDBusConnection* bus, NotificationCenter& center)
      : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), center_(center), cancel_(g_cancellable_new()) {
    // Naming the sender limits this to signals from whoever owns the service name at the time.
    invokedSub_ = g_dbus_connection_signal_subscribe(bus_, kName, kInterface, "ActionInvoked", kPath, nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, &FdoNotifications::onInvoked, this,
                                                     nullptr);
    closedSub_ = g_dbus_connection_signal_subscribe(bus_, kName, kInterface, "NotificationClosed", kPath, nullptr,
                                                    G_DBUS_SIGNAL_FLAGS_NONE, &FdoNotifications::onClosed, this,
                                                    nullptr);
    // The watch first reports whether the name has an owner now, then each change, so owned_ needs
    // no query of its own.
    watch_ = g_bus_watch_name_on_connection(bus_, kName, G_BUS_NAME_WATCHER_FLAGS_NONE, &FdoNotifications::onAppeared,
                                            &FdoNotifications::onVanished, this, nullptr);
    // A service the bus starts on the first call has no owner until then.
    g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                           kCallTimeoutMs, cancel_, &FdoNotifications::onActivatable, this);
  }

  ~FdoNotifications() override {
    // Cancelling makes a pending ListActivatableNames finish with an error, and onActivatable then
    // returns without touching the destroyed object. A pending Notify ends the same way, without
    // calling its callback.
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
    g_bus_unwatch_name(watch_);
    g_dbus_connection_signal_unsubscribe(bus_, invokedSub_);
    g_dbus_connection_signal_unsubscribe(bus_, closedSub_);
    g_object_unref(bus_);
  }

  // Both flags start false, so this answers false until the first callback from the bus has run.
  bool available() const override { return owned_ || activatable_; }

  void show(const NotificationRequest& request, std::function<void(std::uint32_t)> shown) override {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The array is flat, key then label. One action with id "stop" and label "Stop" gives four
    // strings: the default key, "", "stop", "Stop".
    g_variant_builder_add(&actions, "s", std::string(kDefaultActionKey).c_str());
    g_variant_builder_add(&actions, "s", "");
    for (const auto& action : request.actions) {
      g_variant_builder_add(&actions, "s", action.id.c_str());
      g_variant_builder_add(&actions, "s", action.label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("app.sarn.Time"));
    // Urgency 1 is normal in the notification specification, and the hint must be a byte.
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
    // The body is plain text: a server with markup would read "<" and "&" as tags.
    gchar* body = g_markup_escape_text(request.body.c_str(), -1);
    // The 0 is the id to replace, meaning a new notification; the -1 leaves the display time to
    // the server. Building the tuple uses up both builders and copies the strings, so the body can
    // be freed right after.
    GVariant* args = g_variant_new("(susssasa{sv}i)", "Sarn Time", 0u, "app.sarn.Time", request.title.c_str(), body,
                                   &actions, &hints, -1);
    g_free(body);
    // The callback has to outlive this method, so it moves to the heap. onNotified takes
    // ownership, and it runs once whether the call succeeds, fails or is cancelled.
    auto* pending = new std::function<void(std::uint32_t)>(std::move(shown));
    g_dbus_connection_call(bus_, kName, kPath, kInterface, "Notify", args, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancel_, &FdoNotifications::onNotified, pending);
  }

  void close(std::uint32_t serverId) override {
    // Nobody waits for the outcome: with no callback a failure goes unreported, and nothing refers
    // back to this object.
    g_dbus_connection_call(bus_, kName, kPath, kInterface, "CloseNotification", g_variant_new("(u)", serverId),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
  }

 private:
  static void onNotified(GObject* source, GAsyncResult* result, gpointer data) {
    // Owning the callback from the first line frees it on each return path.
    std::unique_ptr<std::function<void(std::uint32_t)>> shown(static_cast<std::function<void(std::uint32_t)>*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      // Cancelled: the backend is gone and nobody waits.
      const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      g_error_free(error);
      // 0 stands for failure, since the specification has servers never give out 0 as an id.
      if (!cancelled) (*shown)(0);
      return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    (*shown)(id);
  }

  static void onActivatable(GObject* source, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      // activatable_ stays false, and available() then rests on the owner alone.
      g_error_free(error);
      return;
    }
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    // "&s" borrows each string from the reply, so the iterator and the reply are released only
    // after the loop.
    const gchar* name = nullptr;
    bool found = false;
    while (g_variant_iter_next(names, "&s", &name)) found = found || std::strcmp(name, kName) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    static_cast<FdoNotifications*>(self)->activatable_ = found;
  }

  static void onAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    static_cast<FdoNotifications*>(self)->owned_ = true;
  }
  static void onVanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<FdoNotifications*>(self)->owned_ = false;
  }

  static void onInvoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer self) {
    // Another signature is dropped here, because g_variant_get needs a value that matches its
    // format string.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* key = "";
    // The key is borrowed from `parameters` and not freed here. The id is passed on unfiltered, so
    // matching it to a notification is left to the center.
    g_variant_get(parameters, "(u&s)", &id, &key);
    static_cast<FdoNotifications*>(self)->center_.invoked(id, key);
  }
  static void onClosed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    guint32 id = 0;
    // Read because the format has to cover the whole tuple; the center is told only the id.
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    static_cast<FdoNotifications*>(self)->center_.closed(id);
  }

  GDBusConnection* bus_;
  // Held by reference, so the center must outlive the backend.
  NotificationCenter& center_;
  GCancellable* cancel_;
  guint invokedSub_ = 0;
  guint closedSub_ = 0;
  guint watch_ = 0;
  bool owned_ = false;
  bool activatable_ = false;
};

}  // namespace

std::unique_ptr<NotificationBackend> startFdoNotifications(GDBusConnection* session, NotificationCenter& center) {
  // Without a session bus there is no backend, and the caller gets null.
  if (session == nullptr) return nullptr;
  return std::make_unique<FdoNotifications>(session, center);
}

}  // namespace sarn::host
