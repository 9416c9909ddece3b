#pragma once
// The panel indicator: what it shows for the timer's status (icon, title and
// menu), and whether it is shown at all. A locked vault shows only that it is
// locked. It is shown on desktops with a tray unless the person turned it off,
// and elsewhere only once they turn it on in Settings.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell.h"
#include "timer_control.h"

namespace sarn::host {

// Themed icon names (installed with the application's icons).
inline constexpr std::string_view kIndicatorIcon = "app.sarn.Time";
inline constexpr std::string_view kIndicatorRunningIcon = "app.sarn.Time-running";

struct IndicatorView {
  std::string icon;
  std::string title;       // where the panel shows titles
  std::string entryLabel;  // the first, insensitive menu line
  bool canStop = false;
  std::string startLabel;
  bool canStart = false;

  bool operator==(const IndicatorView&) const = default;
};

inline constexpr std::string_view kIndicatorStop = "Stop timer";
inline constexpr std::string_view kIndicatorShow = "Show Sarn Time";
inline constexpr std::string_view kIndicatorQuit = "Quit";

// `notice` is a notification that found no notification service: while it
// waits, the title (which panels show as the icon's tooltip) says it instead.
IndicatorView indicatorView(const TimerStatus& status, std::int64_t nowMs, std::string_view notice = {});

// The person's choice: unset (follow the desktop), on or off.
using IndicatorChoice = std::optional<bool>;
bool indicatorShown(IndicatorChoice choice, bool trayPresent);

// Reads the page command's arguments {show: true | false | null}.
std::variant<IndicatorChoice, std::string> decodeIndicatorArgs(std::string_view argsJson);

// Keeps the choice and whether the desktop has a tray; tells `apply` whenever
// the indicator should appear or go.
class IndicatorSetting {
 public:
  // Hears each change of whether the indicator is shown.
  void setListener(std::function<void(bool shown)> apply) { apply_ = std::move(apply); }

  bool shown() const { return indicatorShown(choice_, tray_); }
  void setTray(bool present);
  // Answers {"shown": bool, "tray": bool}.
  InvokeResult handle(std::string_view argsJson);

 private:
  void update(IndicatorChoice choice, bool tray);

  std::function<void(bool)> apply_;
  IndicatorChoice choice_;
  bool tray_ = false;
};

}  // namespace sarn::host
