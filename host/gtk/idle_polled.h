#pragma once
// An idle backend that reads "how long idle now" from a mechanism that has no
// watches of its own, at the moments IdlePoll asks for.
#include <glib.h>

#include <functional>
#include <optional>

#include "desktop_backends.h"

namespace sarn::host {

class PolledIdle : public IdleBackend {
 public:
  // `read` answers the idle time in milliseconds, or nothing when the
  // mechanism failed this time.
  PolledIdle(AwayService& away, std::function<std::optional<std::int64_t>()> read)
      : away_(away), read_(std::move(read)) {}
  ~PolledIdle() override {
    if (timer_ != 0) g_source_remove(timer_);
  }

  void watch(std::int64_t thresholdMs) override {
    thresholdMs_ = thresholdMs;
    readNow();
  }

 private:
  static gboolean onTimer(gpointer self) {
    auto* idle = static_cast<PolledIdle*>(self);
    idle->timer_ = 0;
    idle->readNow();
    return G_SOURCE_REMOVE;
  }

  void readNow() {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
    const auto idleMs = read_();
    std::int64_t next = 30 * 1000;
    if (idleMs) {
      const Stamp now = stampNow();
      const auto step = poll_.observe(*idleMs, now, thresholdMs_);
      if (step.left) away_.left(AwayReason::Idle, *step.left);
      if (step.back) away_.back(AwayReason::Idle, now);
      next = step.nextMs;
    }
    timer_ = g_timeout_add(static_cast<guint>(next), &PolledIdle::onTimer, this);
  }

  AwayService& away_;
  std::function<std::optional<std::int64_t>()> read_;
  IdlePoll poll_;
  std::int64_t thresholdMs_ = 0;
  guint timer_ = 0;
};

}  // namespace sarn::host
