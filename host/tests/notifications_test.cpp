/*
 * Drives the notification center with the page's JSON calls against a fake desktop service and
 * records what comes out: page events, commands to run, window raises and the notice for the
 * panel. A show request reaches the fake, which holds the callback until the test answers with a
 * server id; presses and closings then arrive under that id. Two numberings are in play: the
 * center counts its own ids from 1 for the page, while server ids such as 41 are picked by the
 * test. The last test checks how a notice and the timer state share the indicator's title.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "indicator.h"
#include "notifications.h"

namespace sarn::host {
namespace {

// Stands in for the desktop's notification service: keeps what was shown and
// answers each show when the test says so.
class HeldBackend final : public NotificationBackend {
 public:
  bool available() const override { return up; }
  void show(const NotificationRequest& request, std::function<void(std::uint32_t)> shown) override {
    requests.push_back(request);
    // Held instead of called, so a test decides when and in which order the service answers.
    // Requests and answers grow together: the same index in both belongs to one show.
    answers.push_back(std::move(shown));
  }
  void close(std::uint32_t serverId) override { closed.push_back(serverId); }

  // The callback stays in the list, so later indexes do not shift. A serverId of 0 means the
  // service did not show the notification.
  void answer(std::size_t index, std::uint32_t serverId) { answers.at(index)(serverId); }

  bool up = true;
  std::vector<NotificationRequest> requests;
  std::vector<std::function<void(std::uint32_t)>> answers;
  std::vector<std::uint32_t> closed;
};

struct Harness {
  Harness() {
    center.setBackend(&backend);
  }
  // The page events' details, as JSON.
  std::vector<nlohmann::json> events;
  std::vector<std::string> commands;
  int presented = 0;
  bool away = false;
  std::vector<std::string> notices;
  HeldBackend backend;
  // Declared last, so the recorders and the backend exist before the center and outlive it. The
  // hooks capture this, so a Harness must stay where it was built.
  NotificationCenter center{NotificationHooks{
      [this](const std::string& script) {
        // Cuts the JSON out of the script by its wrapper; 9 is the length of "{detail: ". With
        // that mark at 20 and the closing one at 37, the JSON starts at 29 and is 37 - 20 - 9 = 8
        // characters long, as in {"id":1}. Searching for the end from the back keeps a look-alike
        // inside the JSON from cutting it short.
        const auto open = script.find("{detail: ");
        const auto close = script.rfind("}));");
        events.push_back(nlohmann::json::parse(script.substr(open + 9, close - open - 9)));
      },
      [this](const std::string& command) { commands.push_back(command); },
      [this] { ++presented; },
      [this] { return away; },
      [this](const std::string& notice) { notices.push_back(notice); },
  }};

  // Calls the page command; the answer, once there is one.
  std::optional<InvokeResult> call(const nlohmann::json& args) {
    std::optional<InvokeResult> result;
    center.handle(args.dump(), [&result](InvokeResult r) { result = std::move(r); });
    return result;
  }
};

const nlohmann::json kReminder = {
    {"action", "show"},
    {"title", "You're not tracking time"},
    {"body", "Nothing has run since 9:10."},
    {"unlessAway", true},
    {"actions", {{{"id", "start"}, {"label", "Start timer"}, {"command", "timer-start"}},
                 {{"id", "later"}, {"label", "Not now"}}}},
};

TEST(NotifyArgs, RefusesWhatTheServiceCouldNotShowOrTheHostCouldNotRun) {
  struct Case {
    const char* name;
    nlohmann::json args;
    const char* error;  // part of the message
  };
  // Replaces or adds one key on a copy of the valid reminder, so a refusal can be traced to that
  // key.
  auto with = [](const char* key, nlohmann::json value) {
    nlohmann::json args = kReminder;
    args[key] = std::move(value);
    return args;
  };
  auto action = [](nlohmann::json one) {
    nlohmann::json args = kReminder;
    // An explicit array, because plain braces around a single value may be read as the value
    // itself and not as a list.
    args["actions"] = nlohmann::json::array({std::move(one)});
    return args;
  };
  const std::vector<Case> cases = {
      {"not an object", nlohmann::json::array(), "expected an object"},
      {"unknown action", {{"action", "flash"}}, "unknown action \"flash\""},
      {"no title", with("title", ""), "\"title\""},
      {"title too long", with("title", std::string(201, 'x')), "\"title\""},
      {"body not text", with("body", 3), "\"body\""},
      {"stray field", with("urgent", true), "unknown field \"urgent\""},
      {"four actions", with("actions", nlohmann::json::array({kReminder["actions"][0], {{"id", "b"}, {"label", "B"}},
                                                               {{"id", "c"}, {"label", "C"}}, {{"id", "d"}, {"label", "D"}}})),
       "at most 3"},
      {"the click's own key", action({{"id", "default"}, {"label", "Open"}}), "other than \"default\""},
      {"no label", action({{"id", "go"}}), "\"label\""},
      {"a script as the command", action({{"id", "go"}, {"label", "Go"}, {"command", "alert(1)"}}), "command id"},
      {"two of one id", with("actions", {{{"id", "a"}, {"label", "A"}}, {{"id", "a"}, {"label", "B"}}}),
       "two actions have the id \"a\""},
      {"close without a number", {{"action", "close"}, {"id", "1"}}, "notification number"},
  };
  // A new harness for each row, so the check for no requests sees this row's call alone.
  for (const auto& c : cases) {
    Harness h;
    const auto result = h.call(c.args);
    ASSERT_TRUE(result) << c.name;
    EXPECT_FALSE(result->ok) << c.name;
    EXPECT_NE(result->text.find(c.error), std::string::npos) << c.name << ": " << result->text;
    EXPECT_TRUE(h.backend.requests.empty()) << c.name;
  }
}

TEST(NotificationCenter, AnActionRunsItsCommandOnceAndThePageHearsWhichWasChosen) {
  Harness h;
  EXPECT_FALSE(h.call(kReminder)) << "answers once the service has taken it";
  ASSERT_EQ(h.backend.requests.size(), 1u);
  EXPECT_EQ(h.backend.requests[0].actions[0], (NotificationAction{"start", "Start timer", "timer-start"}));
  std::optional<InvokeResult> answer;
  h.center.handle(kReminder.dump(), [&answer](InvokeResult r) { answer = r; });
  h.backend.answer(0, 41);
  h.backend.answer(1, 42);
  ASSERT_TRUE(answer);
  // The id is the center's own count, 2 for the second show, and not the 42 the service gave.
  EXPECT_EQ(nlohmann::json::parse(answer->text), (nlohmann::json{{"id", 2}, {"shown", "desktop"}}));

  // A click on the notification itself only brings the window forward.
  h.center.invoked(41, "default");
  EXPECT_EQ(h.presented, 1);
  EXPECT_TRUE(h.events.empty());

  h.center.invoked(41, "start");
  EXPECT_EQ(h.commands, std::vector<std::string>{"timer-start"});
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0], (nlohmann::json{{"id", 1}, {"action", "start"}}));
  // The service closes it after the action, and a second press is another's business.
  h.center.closed(41);
  // The action has already ended this notification, so neither the closing nor the second press
  // adds a command or an event.
  h.center.invoked(41, "start");
  EXPECT_EQ(h.commands.size(), 1u);
  EXPECT_EQ(h.events.size(), 1u);

  // An action without a command is only reported; dismissing reports null.
  h.center.invoked(42, "unknown-key");
  // The key matches no action of the request, so nothing is reported and the notification stays
  // live; that is why the closing below still reports null.
  EXPECT_TRUE(h.events.size() == 1u);
  h.center.closed(42);
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_EQ(h.events[1], (nlohmann::json{{"id", 2}, {"action", nullptr}}));
  EXPECT_EQ(h.commands.size(), 1u);
}

TEST(NotificationCenter, WithoutAServiceThePanelSaysItUntilThePageClosesIt) {
  for (const bool serviceRefuses : {false, true}) {
    Harness h;
    // The service has to be up to be able to refuse. When it is down, the notice must appear
    // without any answer from the backend.
    h.backend.up = serviceRefuses;
    auto answer = h.call(kReminder);
    if (serviceRefuses) {
      EXPECT_FALSE(answer);
      h.backend.answer(0, 0);  // the service went away meanwhile
    }
    EXPECT_EQ(h.center.notice(), "You're not tracking time") << serviceRefuses;
    h.call({{"action", "show"}, {"title", "Still working on Report?"}});
    if (serviceRefuses) h.backend.answer(1, 0);
    EXPECT_EQ(h.center.notice(), "Still working on Report?");
    // Closing the latest shows the one still waiting; closing that clears it.
    h.call({{"action", "close"}, {"id", 2}});
    EXPECT_EQ(h.center.notice(), "You're not tracking time");
    h.call({{"action", "close"}, {"id", 1}});
    EXPECT_EQ(h.center.notice(), "");
    // Neither notification got a server id, so there is nothing to close at the service, and the
    // page's own closing is not reported back to it.
    EXPECT_TRUE(h.backend.closed.empty());
    EXPECT_TRUE(h.events.empty());
  }
}

TEST(NotificationCenter, NothingShowsWhileAwayAndALeavingPageTakesItsNotificationsAlong) {
  Harness h;
  h.away = true;
  // Answered at once, with id 0 because no notification was made.
  const auto held = h.call(kReminder);
  ASSERT_TRUE(held);
  EXPECT_EQ(nlohmann::json::parse(held->text), (nlohmann::json{{"id", 0}, {"shown", "away"}}));
  EXPECT_TRUE(h.backend.requests.empty());
  EXPECT_EQ(nlohmann::json::parse(h.call({{"action", "status"}})->text),
            (nlohmann::json{{"available", true}, {"away", true}}));
  // A notice that does not ask is shown anyway.
  nlohmann::json notice = kReminder;
  notice.erase("unlessAway");
  h.call(notice);
  ASSERT_EQ(h.backend.requests.size(), 1u);

  h.away = false;
  h.call(kReminder);
  h.backend.answer(0, 7);
  // Server id 7 is known and can be closed now; the second request has no id yet, so its closing
  // must wait for the answer.
  h.center.pageGone();
  // The one the service had not yet answered is closed as soon as it does.
  h.backend.answer(1, 8);
  EXPECT_EQ(h.backend.closed, (std::vector<std::uint32_t>{7, 8}));
  h.center.invoked(7, "start");
  EXPECT_TRUE(h.commands.empty()) << "an action of the page before runs nothing";
}

TEST(IndicatorView, ANoticeTakesTheTitleExceptOfALockedVault) {
  TimerStatus stopped;
  stopped.state = TimerState::Stopped;
  EXPECT_EQ(indicatorView(stopped, 0, "You're not tracking time").title, "You're not tracking time");
  EXPECT_EQ(indicatorView(stopped, 0, "").title, "Sarn Time");
  // Needs no state set: a TimerStatus starts out Locked, and then the title gives away no notice.
  TimerStatus locked;
  EXPECT_EQ(indicatorView(locked, 0, "You're not tracking time").title, "Sarn Time · locked");
}

}  // namespace
}  // namespace sarn::host
