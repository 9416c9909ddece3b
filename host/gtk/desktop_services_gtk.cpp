// The desktop services on Linux: the first idle backend that answers (GNOME's
// idle monitor, the freedesktop screen saver, Wayland's idle notification,
// X11's screen saver extension), logind for sleep and the session lock, and
// the timer's interface and well-known name on the session bus. Only the window that owns the name
// asks about away time; another window takes the name over when it closes.
#include <time.h>

#include "../lib/desktop_services.h"
#include "desktop_backends.h"

namespace sarn::host {

// Ties one window to the Linux desktop for its lifetime and supplies the timestamps used for away
// time. The constructor connects to both buses, settles on an idle backend, exports the timer and
// then requests the bus name. Later events arrive as GLib callbacks on the main loop, and owning_
// records whether this window currently holds the name. That flag and the person's setting
// together decide whether the panel indicator exists. The destructor detaches listeners and
// backends before releasing the bus connections they use.
Stamp stampNow() {
  Stamp stamp;
  stamp.utcMs = g_get_real_time() / 1000;
  GDateTime* local = g_date_time_new_now_local();
  // GLib gives the offset in microseconds: UTC+2 is 7200000000, divided by 60000000 makes 120
  // minutes.
  stamp.offsetMinutes = static_cast<int>(g_date_time_get_utc_offset(local) / G_TIME_SPAN_MINUTE);
  g_date_time_unref(local);
  timespec boot{};
  // CLOCK_BOOTTIME keeps counting through suspend and ignores changes to the wall clock, so a
  // difference of two bootMs values includes time asleep.
  clock_gettime(CLOCK_BOOTTIME, &boot);
  stamp.bootMs = std::int64_t{boot.tv_sec} * 1000 + boot.tv_nsec / 1000000;
  return stamp;
}

namespace {

// Answers null when the bus cannot be reached; otherwise the caller owns one reference, which the
// destructor gives back.
GDBusConnection* busOf(GBusType type) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(type, nullptr, &error);
  if (bus == nullptr) g_error_free(error);
  return bus;
}

class GtkDesktopServices final : public DesktopServices {
 public:
  explicit GtkDesktopServices(const DesktopHooks& hooks)
      : away_(hooks.away),
        timer_(hooks.timer),
        indicatorSetting_(hooks.indicator),
        indicatorActions_(hooks.indicatorActions),
        notifications_(hooks.notifications) {
    session_ = busOf(G_BUS_TYPE_SESSION);
    system_ = busOf(G_BUS_TYPE_SYSTEM);

    struct Probe {
      IdleDetection detection;
      std::unique_ptr<IdleBackend> (*start)(GtkDesktopServices&);
    };
    // The order is the preference. The lambdas capture nothing, so they convert to plain function
    // pointers and receive the object as an argument.
    const Probe probes[] = {
        {IdleDetection::Mutter, [](GtkDesktopServices& s) { return startMutterIdle(s.session_, s.away_); }},
        {IdleDetection::ScreenSaver, [](GtkDesktopServices& s) { return startScreenSaverIdle(s.session_, s.away_); }},
        {IdleDetection::WaylandIdleNotify, [](GtkDesktopServices& s) { return startWaylandIdle(s.away_); }},
        {IdleDetection::XScreenSaver, [](GtkDesktopServices& s) { return startXScreenSaverIdle(s.away_); }},
    };
    // Stops at the first backend that is not null, so later mechanisms are not started. If all
    // fail, idle_ stays null and each later use checks for that.
    for (const auto& probe : probes) {
      idle_ = probe.start(*this);
      if (idle_) {
        away_.setDetection(probe.detection);
        break;
      }
    }
    sessionWatch_ = startLogindWatch(system_, away_);
    away_.setSessionWatched(sessionWatch_ != nullptr);
    away_.setThresholdListener([this](std::int64_t minutes) {
      if (idle_) idle_->watch(minutes * 60 * 1000);
    });
    // Applies the threshold already in force: 5 minutes becomes 300000 ms, and 0 stays 0, which
    // tells the backend to stop watching.
    if (idle_) idle_->watch(away_.thresholdMinutes() * 60 * 1000);

    timerBus_ = startTimerBus(session_, hooks.timer, hooks.present);
    if (session_ != nullptr) {
      // Requested after startTimerBus so that the interface is there when the name is acquired.
      // Without replacement flags, a name held by another window leaves this one queued. The
      // answer comes through the main loop, so owning_ is still false while the constructor runs.
      owner_ = g_bus_own_name_on_connection(session_, kBusName, G_BUS_NAME_OWNER_FLAGS_NONE,
                                            &GtkDesktopServices::onNameAcquired, &GtkDesktopServices::onNameLost,
                                            this, nullptr);
    }

    notificationBackend_ = startFdoNotifications(session_, notifications_);
    notifications_.setBackend(notificationBackend_.get());

    indicatorSetting_.setListener([this](bool) { updateIndicator(); });
    if (session_ != nullptr) {
      trayWatch_ = g_bus_watch_name_on_connection(session_, kTrayWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                  &GtkDesktopServices::onTrayAppeared,
                                                  &GtkDesktopServices::onTrayVanished, this, nullptr);
    }
    updateIndicator();
  }

  // Order matters: the listeners capture `this` and the notification center holds a raw backend
  // pointer, so each is cleared before what it reaches is destroyed. The name is given up before
  // the timer interface goes, and the connections are released last.
  ~GtkDesktopServices() override {
    if (trayWatch_ != 0) g_bus_unwatch_name(trayWatch_);
    indicatorSetting_.setListener(nullptr);
    indicator_.reset();
    notifications_.setBackend(nullptr);
    notificationBackend_.reset();
    if (owner_ != 0) g_bus_unown_name(owner_);
    timerBus_.reset();
    away_.setThresholdListener(nullptr);
    idle_.reset();
    sessionWatch_.reset();
    if (session_ != nullptr) g_object_unref(session_);
    if (system_ != nullptr) g_object_unref(system_);
  }

  void timerChanged(const TimerStatus& status) override {
    if (timerBus_) timerBus_->changed(status);
    if (indicator_) indicator_->changed(status);
  }

  // With no indicator the notice is not kept here; updateIndicator reads it from the notification
  // center when it creates one.
  void noticeChanged(const std::string& notice) override {
    if (indicator_) indicator_->setNotice(notice);
  }

 private:
  static constexpr const char* kTrayWatcher = "org.kde.StatusNotifierWatcher";

  // One icon for all windows: the window that owns the bus name shows it.
  void updateIndicator() {
    const bool shown = owning_ && indicatorSetting_.shown();
    // An indicator that already exists is kept, so repeated calls do not recreate it.
    if (shown && !indicator_) {
      indicator_ = startIndicator(timer_, indicatorActions_);
      indicator_->setNotice(notifications_.notice());
    }
    if (!shown) indicator_.reset();
  }
  static void onTrayAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    static_cast<GtkDesktopServices*>(self)->indicatorSetting_.setTray(true);
  }
  // GLib also calls this soon after the watch starts if no tray watcher is running, so the setting
  // learns the answer either way.
  static void onTrayVanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<GtkDesktopServices*>(self)->indicatorSetting_.setTray(false);
  }

  static void onNameAcquired(GDBusConnection*, const gchar*, gpointer self) {
    auto* services = static_cast<GtkDesktopServices*>(self);
    services->away_.setAsking(true);
    services->owning_ = true;
    services->updateIndicator();
  }
  // Queued behind another window (or the bus went away): that window asks.
  static void onNameLost(GDBusConnection* bus, const gchar*, gpointer self) {
    auto* services = static_cast<GtkDesktopServices*>(self);
    // A live connection means another window holds the name, so this one stops asking; a null one
    // means the bus connection closed, and this window asks for itself. The indicator goes in both
    // cases.
    services->away_.setAsking(bus == nullptr);
    services->owning_ = false;
    services->updateIndicator();
  }

  // The references point at objects owned by run(), which therefore resets the services before
  // those objects go out of scope.
  AwayService& away_;
  TimerRelay& timer_;
  IndicatorSetting& indicatorSetting_;
  IndicatorActions indicatorActions_;
  std::unique_ptr<Indicator> indicator_;
  NotificationCenter& notifications_;
  std::unique_ptr<NotificationBackend> notificationBackend_;
  guint trayWatch_ = 0;
  bool owning_ = false;
  GDBusConnection* session_ = nullptr;
  GDBusConnection* system_ = nullptr;
  std::unique_ptr<IdleBackend> idle_;
  std::unique_ptr<SessionWatch> sessionWatch_;
  std::unique_ptr<TimerBus> timerBus_;
  guint owner_ = 0;
};

}  // namespace

std::unique_ptr<DesktopServices> startDesktopServices(const DesktopHooks& hooks) {
  return std::make_unique<GtkDesktopServices>(hooks);
}

}  // namespace sarn::host
