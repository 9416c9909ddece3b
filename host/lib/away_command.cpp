/*
 * Turns the JSON arguments of the away command into a typed request and carries it out against the
 * tracker and the inbox. An absence that ends passes from the tracker to the inbox, and a
 * notification then prompts the page to fetch it. A pending request first applies its threshold
 * and then lists the waiting intervals, so reading also changes the service's setting. An
 * acknowledge request hands its ids to the inbox, and switching to a threshold of 0 empties it.
 */
#include "away_command.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace sarn::host {
namespace {

constexpr std::int64_t kMinuteMs = 60 * 1000;
// More than a page could ever have been told about.
constexpr std::size_t kMaxAcknowledged = 1000;

std::string awayArgumentError(std::string_view detail) {
  return "invalid args for command " + std::string(kAwayCommand) + ": " + std::string(detail);
}

}  // namespace

std::string_view idleDetectionName(IdleDetection detection) {
  switch (detection) {
    case IdleDetection::None: return "none";
    case IdleDetection::Mutter: return "gnome";
    case IdleDetection::ScreenSaver: return "screensaver";
    case IdleDetection::WaylandIdleNotify: return "wayland";
    case IdleDetection::XScreenSaver: return "x11";
  }
  return "none";
}

std::variant<AwayRequest, std::string> decodeAwayArgs(std::string_view argsJson) {
  // Parsing runs with exceptions off, so malformed text comes back as a discarded value and gets
  // the same error as a non-object.
  const auto args = nlohmann::json::parse(argsJson, nullptr, false);
  if (args.is_discarded() || !args.is_object()) return awayArgumentError("expected an object with \"action\"");
  const auto action = args.find("action");
  if (action == args.end() || !action->is_string()) return awayArgumentError("\"action\" must be a text");
  const auto& name = action->get_ref<const std::string&>();
  if (name == "pending") {
    // Without "minutes" the request keeps kDefaultAwayMinutes, so handle() then sets the threshold
    // to 10 whatever it was before.
    AwayPendingRequest request;
    const auto minutes = args.find("minutes");
    if (minutes != args.end()) {
      if (!minutes->is_number_integer()) return awayArgumentError("\"minutes\" must be a whole number");
      request.minutes = minutes->get<std::int64_t>();
      if (std::find(std::begin(kAwayThresholds), std::end(kAwayThresholds), request.minutes) ==
          std::end(kAwayThresholds))
        return awayArgumentError("\"minutes\" must be 0, 5, 10, 15 or 30");
    }
    return AwayRequest{request};
  }
  if (name == "acknowledge") {
    const auto ids = args.find("ids");
    if (ids == args.end() || !ids->is_array() || ids->size() > kMaxAcknowledged)
      return awayArgumentError("\"ids\" must be a list of interval numbers");
    AwayAcknowledgeRequest request;
    for (const auto& id : *ids) {
      // The parser stores non-negative whole numbers as unsigned, so -1 and 1.5 fail here, and one
      // bad id refuses the whole list.
      if (!id.is_number_unsigned()) return awayArgumentError("\"ids\" must be a list of interval numbers");
      request.ids.push_back(id.get<std::uint64_t>());
    }
    return AwayRequest{request};
  }
  return awayArgumentError("unknown action " + nlohmann::json(name).dump());
}

void AwayService::back(AwayReason source, const Stamp& now) {
  // The tracker is told of the return before asking_ is looked at, so it hears of it even when
  // another window does the asking.
  auto interval = tracker_.back(source, now);
  if (!interval || !asking_) return;
  // Added before notify_ runs, so a page that fetches at once can find the interval.
  inbox_.add(std::move(*interval));
  if (notify_) notify_();
}

void AwayService::setThreshold(std::int64_t minutes) {
  // Each pending request lands here; stopping on an unchanged value keeps the listener from being
  // called at every fetch.
  if (minutes == thresholdMinutes_) return;
  thresholdMinutes_ = minutes;
  tracker_.setMinimumMs(minutes * kMinuteMs);
  if (minutes == 0) inbox_.clear();
  if (thresholdListener_) thresholdListener_(minutes);
}

InvokeResult AwayService::handle(std::string_view argsJson) {
  const auto decoded = decodeAwayArgs(argsJson);
  if (const auto* error = std::get_if<std::string>(&decoded)) return {false, *error};
  const auto& request = std::get<AwayRequest>(decoded);
  if (const auto* ack = std::get_if<AwayAcknowledgeRequest>(&request)) {
    inbox_.acknowledge(ack->ids);
    return {true, "{}"};
  }
  setThreshold(std::get<AwayPendingRequest>(request).minutes);
  nlohmann::json intervals = nlohmann::json::array();
  // The inbox takes milliseconds: 10 minutes gives 10 * 60,000 = 600,000.
  for (const auto& interval : inbox_.pending(thresholdMinutes_ * kMinuteMs)) {
    intervals.push_back({{"id", interval.id},
                         {"from", interval.from},
                         {"to", interval.to},
                         {"reason", awayReasonName(interval.reason)}});
  }
  nlohmann::json answer = {{"detection", idleDetectionName(detection_)},
                           {"session", sessionWatched_},
                           {"intervals", std::move(intervals)}};
  return {true, answer.dump()};
}

}  // namespace sarn::host
