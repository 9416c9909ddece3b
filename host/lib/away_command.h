#pragma once
// The page command `sarn_away`: the page asks for the away intervals the host
// holds (with the threshold the person chose) and acknowledges those it has
// dealt with. The host keeps an interval until it is acknowledged.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "absence.h"
#include "config.h"
#include "shell.h"

namespace sarn::host {

// The page event that tells the page an absence has ended.
inline constexpr std::string_view kAwayEvent = "sarn-away";

// The thresholds the page may choose, in minutes; 0 turns asking off.
inline constexpr std::int64_t kAwayThresholds[] = {0, 5, 10, 15, 30};
inline constexpr std::int64_t kDefaultAwayMinutes = 10;

// Which mechanism tells this desktop's idle time.
enum class IdleDetection { None, Mutter, ScreenSaver, WaylandIdleNotify, XScreenSaver };
std::string_view idleDetectionName(IdleDetection detection);

struct AwayPendingRequest {
  std::int64_t minutes = kDefaultAwayMinutes;
};
struct AwayAcknowledgeRequest {
  std::vector<std::uint64_t> ids;
};
using AwayRequest = std::variant<AwayPendingRequest, AwayAcknowledgeRequest>;

// Reads {action: "pending", minutes} or {action: "acknowledge", ids}; the
// error is the bridge's argument error.
std::variant<AwayRequest, std::string> decodeAwayArgs(std::string_view argsJson);

// The host's absence service: the backends report to it, the page asks it.
class AwayService {
 public:
  // `notify` tells the page that an interval is waiting.
  explicit AwayService(std::function<void()> notify) : notify_(std::move(notify)) {}

  void setDetection(IdleDetection detection) { detection_ = detection; }
  IdleDetection detection() const { return detection_; }
  void setSessionWatched(bool watched) { sessionWatched_ = watched; }
  // Another window on this desktop asks instead of this one.
  void setAsking(bool asking) { asking_ = asking; }
  // The threshold in minutes (0: off); the idle backends watch for it.
  std::int64_t thresholdMinutes() const { return thresholdMinutes_; }
  void setThresholdListener(std::function<void(std::int64_t minutes)> listener) {
    thresholdListener_ = std::move(listener);
  }

  void left(AwayReason source, const Stamp& at) { tracker_.left(source, at); }
  void back(AwayReason source, const Stamp& now);
  bool away(AwayReason source) const { return tracker_.away(source); }
  // Any source says the person is away now.
  bool awayNow() const { return tracker_.away(); }

  // Answers a checked call of `sarn_away`.
  InvokeResult handle(std::string_view argsJson);

 private:
  void setThreshold(std::int64_t minutes);

  std::function<void()> notify_;
  std::function<void(std::int64_t)> thresholdListener_;
  AbsenceTracker tracker_;
  AwayInbox inbox_;
  IdleDetection detection_ = IdleDetection::None;
  bool sessionWatched_ = false;
  bool asking_ = true;
  std::int64_t thresholdMinutes_ = kDefaultAwayMinutes;
};

}  // namespace sarn::host
