#pragma once
// What the host offers from the desktop besides its window: the absence
// monitor, desktop notifications, and the timer on the session bus (`app.sarn.Time`) for the command
// line, shortcuts and status bars. One implementation per platform
// (gtk/desktop_services_gtk.cpp here).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "away_command.h"
#include "indicator.h"
#include "notifications.h"
#include "timer_control.h"

namespace sarn::host {

inline constexpr const char* kBusName = "app.sarn.Time";
inline constexpr const char* kBusPath = "/app/sarn/Time";

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // The page's timer status changed: tell the bus.
  virtual void timerChanged(const TimerStatus& status) = 0;
  // A notification found no service: the panel indicator says it instead.
  virtual void noticeChanged(const std::string& notice) = 0;
};

// What the panel indicator's menu does besides calling the timer.
struct IndicatorActions {
  std::function<void()> show;  // brings the window forward
  std::function<void()> quit;  // closes the window the way its close button does
};

// Brings the window forward; `token` is the asking launch's activation token
// (empty when it has none).
using PresentFn = std::function<void(const std::string& token)>;

struct DesktopHooks {
  AwayService& away;
  TimerRelay& timer;
  // Another launch (plain, or for a new entry) asked for this window.
  PresentFn present;
  IndicatorSetting& indicator;
  IndicatorActions indicatorActions;
  // Gets the desktop's notification backend; its notice shows on the indicator.
  NotificationCenter& notifications;
};

// Starts the idle backends (the first that answers), the session's lock and
// sleep watch, the timer's bus interface and name, and the panel indicator
// when it is to be shown (a tray is a StatusNotifierWatcher on the bus). Never fails: with no
// idle backend the detection is `None`, with no session bus there is no name.
std::unique_ptr<DesktopServices> startDesktopServices(const DesktopHooks& hooks);

// Carries out a control request in the window that owns the bus name and
// prints its one line. The exit status, or nothing when no window runs.
std::optional<int> sendToRunningWindow(const ControlRequest& request);

// A launch that would open a window (no option, or --new-entry): this process
// takes the bus name and answers nothing, and then opens the window. When
// another window holds the name, that window comes forward (and opens Log
// time for --new-entry) and the answer is this launch's exit status.
std::optional<int> claimOrHandOver(const ControlRequest& request);

// --start, --stop or --toggle with no window open: opens the app detached
// from this process (`launchArgs` for its command line), carries the command
// out there once its vault is open, and prints its one line.
int openInBackgroundAndSend(const ControlRequest& request, const std::vector<std::string>& launchArgs);

}  // namespace sarn::host
