#pragma once
// The desktop mechanisms behind the absence monitor, one file each. An idle
// backend answers null when its mechanism does not answer on this desktop.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "../lib/absence.h"
#include "../lib/away_command.h"
#include "../lib/desktop_services.h"
#include "../lib/notifications.h"
#include "../lib/timer_control.h"

namespace sarn::host {

// Both clocks now.
Stamp stampNow();

// How long a desktop service may take to answer the first question.
inline constexpr int kProbeTimeoutMs = 1000;

class IdleBackend {
 public:
  virtual ~IdleBackend() = default;
  // Watch for this much idle time (0: stop watching).
  virtual void watch(std::int64_t thresholdMs) = 0;
};

std::unique_ptr<IdleBackend> startMutterIdle(GDBusConnection* session, AwayService& away);
std::unique_ptr<IdleBackend> startScreenSaverIdle(GDBusConnection* session, AwayService& away);
std::unique_ptr<IdleBackend> startWaylandIdle(AwayService& away);
std::unique_ptr<IdleBackend> startXScreenSaverIdle(AwayService& away);

// logind on the system bus: sleep (with a delay inhibitor) and the session's
// lock. Null when logind does not answer.
class SessionWatch {
 public:
  virtual ~SessionWatch() = default;
};
std::unique_ptr<SessionWatch> startLogindWatch(GDBusConnection* system, AwayService& away);

// The timer's interface on the session bus. A launch takes the name before its
// window opens, so callers may find the name before the interface: they ask again.
class TimerBus {
 public:
  virtual ~TimerBus() = default;
  virtual void changed(const TimerStatus& status) = 0;
};
std::unique_ptr<TimerBus> startTimerBus(GDBusConnection* session, TimerRelay& relay, PresentFn present);

// The panel indicator (gtk/indicator_gtk.cpp): exists while it is shown.
class Indicator {
 public:
  virtual ~Indicator() = default;
  virtual void changed(const TimerStatus& status) = 0;
  // A notification that found no service shows here instead ("" for none).
  virtual void setNotice(const std::string& notice) = 0;
};
std::unique_ptr<Indicator> startIndicator(TimerRelay& relay, IndicatorActions actions);

// Desktop notifications (gtk/notifications_fdo.cpp): org.freedesktop.Notifications
// on the session bus. Null without a session bus.
std::unique_ptr<NotificationBackend> startFdoNotifications(GDBusConnection* session, NotificationCenter& center);

}  // namespace sarn::host
