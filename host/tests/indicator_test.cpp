/*
 * Checks what the tray indicator displays and when it is shown. The view is computed from a timer
 * status and a given current time, so the expected texts are exact. The setting combines two
 * inputs, whether a tray exists and what the user chose, and tells a listener when the combined
 * result changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indicator.h"

namespace sarn::host {
namespace {

constexpr std::int64_t kRunStartMs = 1792393200000;

TEST(IndicatorView, FollowsTheTimerAndShowsNothingOfALockedVault) {
  TimerStatus running;
  running.state = TimerState::Running;
  running.description = "Write report";
  running.project = "Acme";
  running.startMs = kRunStartMs;
  // Kept apart from the current description: it feeds the start label, as the stopped case shows.
  running.last = "Write report";
  TimerStatus stopped;
  stopped.state = TimerState::Stopped;
  stopped.last = "Review";
  TimerStatus fresh;  // no entry yet
  fresh.state = TimerState::Stopped;
  TimerStatus locked = running;  // whatever the host last heard, a lock shows none of it
  locked.state = TimerState::Locked;
  // With both texts cleared, the title uses a placeholder and the project drops out along with its
  // separator. The start label still offers the last entry.
  TimerStatus untitled = running;
  untitled.description.clear();
  untitled.project.clear();

  struct Case {
    const char* name;
    TimerStatus status;
    IndicatorView view;
  };
  const std::vector<Case> cases = {
      {"running",
       running,
       {"app.sarn.Time-running", "Write report · Acme · 0:15:02", "Write report · Acme", true,
        "Start \u201cWrite report\u201d", false}},
      {"stopped", stopped, {"app.sarn.Time", "Sarn Time", "No timer running", false, "Start \u201cReview\u201d", true}},
      {"no entry yet", fresh, {"app.sarn.Time", "Sarn Time", "No timer running", false, "Start timer", true}},
      {"untitled", untitled,
       {"app.sarn.Time-running", "(no description) · 0:15:02", "(no description)", true, "Start \u201cWrite report\u201d",
        false}},
      {"locked", locked, {"app.sarn.Time", "Sarn Time · locked", "Locked", false, "Start timer", false}},
  };
  for (const auto& c : cases) {
    // 902000 ms is 902 seconds, or 15 minutes and 2 seconds, hence 0:15:02 in the titles.
    const IndicatorView view = indicatorView(c.status, kRunStartMs + 902000);
    EXPECT_EQ(view.icon, c.view.icon) << c.name;
    EXPECT_EQ(view.title, c.view.title) << c.name;
    EXPECT_EQ(view.entryLabel, c.view.entryLabel) << c.name;
    EXPECT_EQ(view.canStop, c.view.canStop) << c.name;
    EXPECT_EQ(view.startLabel, c.view.startLabel) << c.name;
    EXPECT_EQ(view.canStart, c.view.canStart) << c.name;
  }
}

TEST(IndicatorSetting, ShownWithATrayUnlessTurnedOffAndWithoutOneOnlyWhenTurnedOn) {
  std::vector<bool> applied;
  IndicatorSetting setting;
  // Registering causes no call, or the list at the end would begin with an extra false.
  setting.setListener([&applied](bool shown) { applied.push_back(shown); });
  EXPECT_FALSE(setting.shown());  // no tray, no choice yet

  // A null asks for the current state and records no choice, so the tray still decides on the next
  // line.
  EXPECT_EQ(setting.handle(R"({"show":null})").text, R"({"shown":false,"tray":false})");
  setting.setTray(true);
  EXPECT_TRUE(setting.shown());
  EXPECT_EQ(setting.handle(R"({"show":false})").text, R"({"shown":false,"tray":true})");
  // The user's false still holds, so losing the tray changes nothing and the listener hears
  // nothing.
  setting.setTray(false);
  EXPECT_EQ(setting.handle(R"({"show":true})").text, R"({"shown":true,"tray":false})");
  // Only changes are told.
  EXPECT_EQ(applied, (std::vector<bool>{true, false, true}));
}

TEST(IndicatorSetting, RefusesMalformedArguments) {
  IndicatorSetting setting;
  for (const char* args : {"", "[]", "{}", R"({"show":"yes"})", R"({"show":1})", R"({"show":true,"extra":1})"}) {
    const InvokeResult result = setting.handle(args);
    EXPECT_FALSE(result.ok) << args;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(result.text.rfind("invalid args for command sarn_indicator: ", 0), 0u) << result.text;
  }
  // One refused argument held a valid true beside an extra key; it must not have been applied in
  // part.
  EXPECT_FALSE(setting.shown());
}

}  // namespace
}  // namespace sarn::host
