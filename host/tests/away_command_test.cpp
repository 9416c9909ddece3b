/*
 * Checks the away command from its JSON arguments up to the host that dispatches it. The decoder
 * is tested alone first, then the service with signals fed in by hand, and last the service
 * registered as a host command, where the calling window and its address are checked as well. In
 * the service tests an absence is a left call followed by a back call for the same reason, and the
 * page's side is played by pending and acknowledge requests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "away_command.h"
#include "frame_command.h"

namespace sarn::host {
// Only declared here; the definition must be linked in from another source. It stands outside the
// unnamed namespace because a name declared inside would be local to this one.
extern const EmbeddedTable kFixtureFiles;
namespace {

constexpr std::int64_t kAwayMinute = 60 * 1000;

// Errors are compared in full, prefix included, so a change of wording fails here. "minutes" may
// be left out and an empty "ids" list is accepted, but "ids" itself is required for acknowledge. A
// number in quotes is not converted.
TEST(AwayCommand, DecodingChecksEveryArgument) {
  struct Case {
    const char* args;
    const char* error;  // null: decodes
  } cases[] = {
      {R"({"action":"pending"})", nullptr},
      {R"({"action":"pending","minutes":0})", nullptr},
      {R"({"action":"pending","minutes":30})", nullptr},
      {R"({"action":"acknowledge","ids":[]})", nullptr},
      {R"({"action":"acknowledge","ids":[1,2]})", nullptr},
      {R"({"action":"pending","minutes":7})", "invalid args for command sarn_away: \"minutes\" must be 0, 5, 10, 15 or 30"},
      {R"({"action":"pending","minutes":"10"})", "invalid args for command sarn_away: \"minutes\" must be a whole number"},
      {R"({"action":"pending","minutes":10.5})", "invalid args for command sarn_away: \"minutes\" must be a whole number"},
      {R"({"action":"acknowledge"})", "invalid args for command sarn_away: \"ids\" must be a list of interval numbers"},
      {R"({"action":"acknowledge","ids":[-1]})", "invalid args for command sarn_away: \"ids\" must be a list of interval numbers"},
      {R"({"action":"acknowledge","ids":["1"]})", "invalid args for command sarn_away: \"ids\" must be a list of interval numbers"},
      {R"({"action":"forget"})", "invalid args for command sarn_away: unknown action \"forget\""},
      {R"({})", "invalid args for command sarn_away: \"action\" must be a text"},
      {R"([1])", "invalid args for command sarn_away: expected an object with \"action\""},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeAwayArgs(c.args);
    if (c.error == nullptr) {
      EXPECT_TRUE(std::holds_alternative<AwayRequest>(decoded)) << c.args;
    } else {
      // Must stop on failure, because std::get below throws when the decoder returned a request.
      ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << c.args;
      EXPECT_EQ(std::get<std::string>(decoded), c.error);
    }
  }
}

// For requests expected to succeed. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value; after a failure the parse may still throw if the text is not JSON.
nlohmann::json answerOf(AwayService& service, const std::string& args) {
  const auto result = service.handle(args);
  EXPECT_TRUE(result.ok) << result.text;
  return nlohmann::json::parse(result.text);
}

// The page is told once, when the absence ends, not when it begins. No request has set a threshold
// by then, so the service's starting one must let 15 minutes through.
TEST(AwayService, HoldsAnIntervalUntilThePageAcknowledgesIt) {
  int told = 0;
  AwayService service([&told] { ++told; });
  service.setDetection(IdleDetection::Mutter);
  service.setSessionWatched(true);
  service.left(AwayReason::Idle, Stamp{1792400400000, 60, 0});
  service.back(AwayReason::Idle, Stamp{1792400400000 + 15 * kAwayMinute, 60, 15 * kAwayMinute});
  EXPECT_EQ(told, 1);

  const auto first = answerOf(service, R"({"action":"pending","minutes":10})");
  EXPECT_EQ(first["detection"], "gnome");
  EXPECT_EQ(first["session"], true);
  ASSERT_EQ(first["intervals"].size(), 1u);
  EXPECT_EQ(first["intervals"][0]["from"], "2026-10-19T10:00:00+01:00");
  EXPECT_EQ(first["intervals"][0]["to"], "2026-10-19T10:15:00+01:00");
  EXPECT_EQ(first["intervals"][0]["reason"], "idle");

  // A reload asks again and finds it still there; a higher threshold hides it.
  EXPECT_EQ(answerOf(service, R"({"action":"pending","minutes":10})")["intervals"].size(), 1u);
  EXPECT_EQ(answerOf(service, R"({"action":"pending","minutes":30})")["intervals"].size(), 0u);
  EXPECT_EQ(answerOf(service, R"({"action":"pending","minutes":10})")["intervals"].size(), 1u);

  // The id comes from the reply, as the page would get it, so the test does not depend on where
  // numbering starts.
  const auto id = first["intervals"][0]["id"].get<std::uint64_t>();
  // The inner braces make a one-element array, so "ids" is sent as a list.
  answerOf(service, nlohmann::json{{"action", "acknowledge"}, {"ids", {id}}}.dump());
  EXPECT_EQ(answerOf(service, R"({"action":"pending"})")["intervals"].size(), 0u);
}

// An hour away would pass either threshold, so only being switched off can explain the silence.
// The two ways are tried in turn: a threshold of 0, then setAsking(false) with the threshold at 5.
// The last request shows that the absence was not stored for later either.
TEST(AwayService, OffOrAnotherWindowAskingKeepsNothing) {
  int told = 0;
  // Starts at -1, so that a listener called with 0 differs from one never called.
  std::int64_t watched = -1;
  AwayService service([&told] { ++told; });
  service.setThresholdListener([&watched](std::int64_t minutes) { watched = minutes; });
  EXPECT_EQ(answerOf(service, R"({"action":"pending","minutes":0})")["detection"], "none");
  EXPECT_EQ(watched, 0);
  service.left(AwayReason::Asleep, Stamp{0, 0, 0});
  service.back(AwayReason::Asleep, Stamp{60 * kAwayMinute, 0, 60 * kAwayMinute});

  answerOf(service, R"({"action":"pending","minutes":5})");
  EXPECT_EQ(watched, 5);
  service.setAsking(false);
  service.left(AwayReason::Locked, Stamp{0, 0, 0});
  service.back(AwayReason::Locked, Stamp{60 * kAwayMinute, 0, 60 * kAwayMinute});
  EXPECT_EQ(told, 0);
  EXPECT_EQ(answerOf(service, R"({"action":"pending","minutes":5})")["intervals"].size(), 0u);
}

// The window label and the address must both match, and a missing address is refused like a
// foreign one. The "nap" case passes that check and fails in the decoder, which shows that the
// handler is reached only from the main window on the local address.
TEST(AwayService, TheCommandIsCheckedLikeTheFrameCommand) {
  const AppConfig config = buildAppConfig(kFixtureFiles, "");
  Host host(config, "");
  // No callback is needed, as no absence is fed in here.
  AwayService service(nullptr);
  host.addCommand(std::string(kAwayCommand), [&service](Shell&, const InvokeRequest& request,
                                                         const InvokeReply& reply) {
    reply(service.handle(request.argsJson));
  });
  struct Case {
    const char* label;
    std::optional<std::string> url;
    const char* args;
    bool ok;
    const char* text;  // expected text of a failure
  } cases[] = {
      {"main", "sarn://localhost/index.html#/time", R"({"action":"pending"})", true, nullptr},
      {"main", "sarn://localhost/index.html", R"({"action":"nap"})", false,
       "invalid args for command sarn_away: unknown action \"nap\""},
      {"other", "sarn://localhost/index.html", R"({"action":"pending"})", false,
       "Only the local main window can use this command"},
      {"main", "https://example.com/", R"({"action":"pending"})", false,
       "Only the local main window can use this command"},
      {"main", std::nullopt, R"({"action":"pending"})", false, "Only the local main window can use this command"},
  };
  for (const auto& c : cases) {
    std::vector<InvokeResult> results;
    // The frame command's fake window is not needed: no window operation runs.
    struct NoWindow final : Shell {
      // These stubs never call their WindowDone, so a command that waited for a window operation
      // would give no reply and fail the count below.
      int run_impl() override { return 0; }
      void evaluate_impl(std::string_view) override {}
      MaximizedState maximized_impl() override { return {}; }
      void minimize_impl(WindowDone) override {}
      void setMaximized_impl(bool, WindowDone) override {}
      void beginMove_impl(WindowDone) override {}
      void beginResize_impl(ResizeEdge, WindowDone) override {}
      void destroyWindow_impl() override {}
    } shell;
    host.invoke(shell, InvokeRequest{"sarn_away", c.args, c.label, c.url},
                [&results](InvokeResult r) { results.push_back(std::move(r)); });
    // Exactly one reply must have arrived by the time invoke returns; the check also guards the
    // indexing below.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ok, c.ok) << c.label << " " << c.url.value_or("(none)");
    if (c.text != nullptr) EXPECT_EQ(results[0].text, c.text);
  }
}

}  // namespace
}  // namespace sarn::host
