// logind, on every desktop: the computer going to sleep and waking
// (PrepareForSleep, with a delay inhibitor held so the moment of sleep is
// recorded before the system sleeps) and the session's lock (Lock, Unlock and
// the LockedHint property).
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <string>

#include "desktop_backends.h"

namespace sarn::host {
namespace {

constexpr const char* kName = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";

// Reports sleep and lock to the AwayService. While awake it aims to hold one inhibitor descriptor;
// closing it is what lets a pending sleep go ahead.
class LogindWatch final : public SessionWatch {
 public:
  LogindWatch(GDBusConnection* bus, std::string sessionPath, AwayService& away)
      : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), sessionPath_(std::move(sessionPath)), away_(away) {
    cancel_ = g_cancellable_new();
    sleep_ = g_dbus_connection_signal_subscribe(bus_, kName, kManager, "PrepareForSleep", kManagerPath, nullptr,
                                                G_DBUS_SIGNAL_FLAGS_NONE, &LogindWatch::onPrepareForSleep, this,
                                                nullptr);
    // No member is named, so every signal of this session's interface arrives and onSessionSignal
    // picks out Lock and Unlock.
    lock_ = g_dbus_connection_signal_subscribe(bus_, kName, kSession, nullptr, sessionPath_.c_str(), nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, &LogindWatch::onSessionSignal, this,
                                               nullptr);
    // PropertiesChanged carries the interface name as its first argument; matching it against
    // kSession leaves out changes to the object's other interfaces.
    hint_ = g_dbus_connection_signal_subscribe(bus_, kName, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                               sessionPath_.c_str(), kSession, G_DBUS_SIGNAL_FLAGS_NONE,
                                               &LogindWatch::onPropertiesChanged, this, nullptr);
    inhibit();
  }

  // An Inhibit call may still be under way. Cancelling it makes its callback, which runs after
  // this object is gone, end with an error before it touches self.
  ~LogindWatch() override {
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
    g_dbus_connection_signal_unsubscribe(bus_, sleep_);
    g_dbus_connection_signal_unsubscribe(bus_, lock_);
    g_dbus_connection_signal_unsubscribe(bus_, hint_);
    release();
    g_object_unref(bus_);
  }

 private:
  // Sleep waits (up to logind's InhibitDelayMaxSec) until this is closed.
  void inhibit() {
    if (inhibitor_ >= 0) return;
    // Asynchronous, so neither startup nor waking waits for logind. The descriptor arrives later
    // in onInhibited.
    g_dbus_connection_call_with_unix_fd_list(
        bus_, kName, kManagerPath, kManager, "Inhibit",
        g_variant_new("(ssss)", "sleep", "Sarn Time", "Recording when the computer goes to sleep", "delay"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, cancel_, &LogindWatch::onInhibited, this);
  }

  void release() {
    if (inhibitor_ >= 0) close(inhibitor_);
    inhibitor_ = -1;
  }

  static void onInhibited(GObject* source, GAsyncResult* result, gpointer self) {
    GUnixFDList* fds = nullptr;
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error);
    // Also the way out after the destructor has cancelled the call: self may be gone by now and
    // must not be used before this check.
    if (reply == nullptr) {
      g_error_free(error);
      return;
    }
    // An "h" value is an index into the descriptor list sent along with the message, not a
    // descriptor itself.
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    // g_unix_fd_list_get returns a duplicate that is ours to close, so it stays valid after the
    // list and its own copy are released.
    const int fd = fds != nullptr ? g_unix_fd_list_get(fds, index, nullptr) : -1;
    if (fds != nullptr) g_object_unref(fds);
    auto* watch = static_cast<LogindWatch*>(self);
    // inhibit() only checks for a descriptor already held, so two requests can overlap, for
    // instance when the computer sleeps and wakes before the first answer. The second descriptor
    // is closed, as one that nobody tracks would delay every sleep.
    if (watch->inhibitor_ >= 0 && fd >= 0) close(fd);
    else watch->inhibitor_ = fd;
  }

  static void onPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    auto* watch = static_cast<LogindWatch*>(self);
    if (sleeping) {
      // Recorded before release(), because the system may be suspended as soon as the inhibitor is
      // closed.
      watch->away_.left(AwayReason::Asleep, stampNow());
      watch->release();
    } else {
      watch->away_.back(AwayReason::Asleep, stampNow());
      // The inhibitor was given up for this sleep, so a new one is needed to delay the next.
      watch->inhibit();
    }
  }

  // Reached from both the Lock and Unlock signals and the LockedHint property, so one locking of
  // the screen can be reported twice in a row.
  void locked(bool isLocked) {
    if (isLocked) {
      away_.left(AwayReason::Locked, stampNow());
    } else {
      away_.back(AwayReason::Locked, stampNow());
    }
  }

  static void onSessionSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                              GVariant*, gpointer self) {
    const std::string_view name = signal != nullptr ? signal : "";
    if (name == "Lock") static_cast<LogindWatch*>(self)->locked(true);
    if (name == "Unlock") static_cast<LogindWatch*>(self)->locked(false);
  }

  static void onPropertiesChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    // Child 1 is the dictionary of changed properties; child 0 is the interface name and child 2
    // the names of properties sent without a value.
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    gboolean hint = FALSE;
    // The lookup fails when LockedHint is not among the changes or is not a boolean, and then
    // nothing is reported.
    if (g_variant_lookup(changed, "LockedHint", "b", &hint)) static_cast<LogindWatch*>(self)->locked(hint != FALSE);
    g_variant_unref(changed);
  }

  GDBusConnection* bus_;
  std::string sessionPath_;
  AwayService& away_;
  GCancellable* cancel_ = nullptr;
  guint sleep_ = 0;
  guint lock_ = 0;
  guint hint_ = 0;
  // -1 means none is held; 0 would be a valid descriptor.
  int inhibitor_ = -1;
};

// The session this process runs in: the one XDG_SESSION_ID names, else
// logind's alias for the caller's own session.
std::string sessionPath(GDBusConnection* bus) {
  const char* id = g_getenv("XDG_SESSION_ID");
  if (id == nullptr || *id == '\0') return "/org/freedesktop/login1/session/auto";
  GVariant* reply = g_dbus_connection_call_sync(bus, kName, kManagerPath, kManager, "GetSession",
                                                g_variant_new("(s)", id), G_VARIANT_TYPE("(o)"),
                                                G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, nullptr);
  // logind does not know the session or did not answer in time. The empty path makes
  // startLogindWatch give up.
  if (reply == nullptr) return {};
  const gchar* path = nullptr;
  // "&o" lends a pointer into the reply, so the path is copied before the reply is released.
  g_variant_get(reply, "(&o)", &path);
  std::string out = path;
  g_variant_unref(reply);
  return out;
}

}  // namespace

std::unique_ptr<SessionWatch> startLogindWatch(GDBusConnection* system, AwayService& away) {
  if (system == nullptr) return nullptr;
  // Whether logind answers at all.
  GVariant* owner = g_dbus_connection_call_sync(system, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kName),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs,
                                                nullptr, nullptr);
  if (owner == nullptr) return nullptr;
  gboolean has = FALSE;
  g_variant_get(owner, "(b)", &has);
  g_variant_unref(owner);
  if (!has) return nullptr;
  const std::string path = sessionPath(system);
  if (path.empty()) return nullptr;
  return std::make_unique<LogindWatch>(system, path, away);
}

}  // namespace sarn::host
