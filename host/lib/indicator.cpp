/*
 * Builds the panel indicator's view from a timer status and keeps the setting that decides whether
 * the indicator appears. The view functions hold no state: the caller passes in the status, the
 * time and any waiting notice. The page's choice and the desktop's tray report both go through one
 * update step, which tells the listener only when the outcome flips.
 */
#include "indicator.h"

#include <nlohmann/json.hpp>

#include "config.h"

namespace sarn::host {

namespace {

IndicatorView timerIndicatorView(const TimerStatus& status, std::int64_t nowMs) {
  IndicatorView view;
  view.icon = kIndicatorIcon;
  view.startLabel = "Start timer";
  // Returning before the last entry, description or project is read keeps those texts out of a
  // locked view, and both menu flags stay false.
  if (status.state == TimerState::Locked) {
    view.title = std::string(kProductName) + " · locked";
    view.entryLabel = "Locked";
    return view;
  }
  view.canStart = status.state == TimerState::Stopped;
  if (!status.last.empty()) view.startLabel = "Start \u201c" + status.last + "\u201d";
  if (status.state == TimerState::Stopped) {
    view.title = std::string(kProductName);
    view.entryLabel = "No timer running";
    return view;
  }
  view.icon = kIndicatorRunningIcon;
  view.canStop = true;
  std::string entry = status.description.empty() ? std::string("(no description)") : status.description;
  if (!status.project.empty()) entry += " · " + status.project;
  view.entryLabel = entry;
  // A description "Report" with project "Website" gives the menu line "Report · Website"; the
  // title adds the elapsed time, so it changes with nowMs while the menu line does not.
  view.title = entry + " · " + elapsedText(elapsedSeconds(status, nowMs));
  return view;
}

}  // namespace

IndicatorView indicatorView(const TimerStatus& status, std::int64_t nowMs, std::string_view notice) {
  IndicatorView view = timerIndicatorView(status, nowMs);
  // A locked vault tells nothing, not even a reminder.
  if (!notice.empty() && status.state != TimerState::Locked) view.title = std::string(notice);
  return view;
}

bool indicatorShown(IndicatorChoice choice, bool trayPresent) { return choice.value_or(trayPresent); }

std::variant<IndicatorChoice, std::string> decodeIndicatorArgs(std::string_view argsJson) {
  const auto error = [](std::string_view detail) {
    return "invalid args for command " + std::string(kIndicatorCommand) + ": " + std::string(detail);
  };
  const auto args = nlohmann::json::parse(argsJson, nullptr, false);
  if (args.is_discarded() || !args.is_object()) return error("expected an object");
  for (const auto& [key, value] : args.items()) {
    if (key != "show") return error("unknown field \"" + key + "\"");
  }
  const auto show = args.find("show");
  if (show == args.end()) return error("\"show\" is required");
  // Null is a real choice, back to following the tray, whereas a missing "show" is an error.
  if (show->is_null()) return IndicatorChoice{};
  if (!show->is_boolean()) return error("\"show\" must be true, false or null");
  return IndicatorChoice{show->get<bool>()};
}

void IndicatorSetting::setTray(bool present) { update(choice_, present); }

InvokeResult IndicatorSetting::handle(std::string_view argsJson) {
  auto decoded = decodeIndicatorArgs(argsJson);
  if (auto* error = std::get_if<std::string>(&decoded)) return {false, *error};
  update(std::get<IndicatorChoice>(decoded), tray_);
  return {true, nlohmann::json{{"shown", shown()}, {"tray", tray_}}.dump()};
}

// With no choice made, a tray appearing turns shown() from false to true and the listener hears
// true; with the choice on, the same change is silent. Both fields are set before the call, so the
// listener can read the new state.
void IndicatorSetting::update(IndicatorChoice choice, bool tray) {
  const bool before = shown();
  choice_ = choice;
  tray_ = tray;
  if (shown() != before && apply_) apply_(shown());
}

}  // namespace sarn::host
