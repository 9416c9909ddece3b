/*
 * Checks command-line parsing, the texts made from a timer status, and the relay that carries
 * timer calls to the page. Parsing and formatting are table tests on plain functions, with the
 * current time passed in so that elapsed times are fixed. The relay is driven from both ends:
 * call() queues a command, the captured scripts show what was sent, and handle() feeds in the
 * page's JSON reports and replies. A call is sent only when a status report has shown the vault
 * unlocked and no other call is in flight.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "timer_control.h"

namespace sarn::host {
namespace {

// 2026-10-19T09:00:00+02:00
constexpr std::int64_t kStartMs = 1792393200000;

// A running status that tests copy and alter. The start is held twice: the text is echoed as it
// stands, while startMs is what elapsed time is counted from, so both must name the same instant.
// The totals are minutes: 130 prints as 2:10 and 605 as 10:05.
TimerStatus running() {
  TimerStatus status;
  status.state = TimerState::Running;
  status.description = "Write report";
  status.project = "Acme";
  status.start = "2026-10-19T09:00:00+02:00";
  status.startMs = kStartMs;
  status.todayMinutes = 130;
  status.weekMinutes = 605;
  return status;
}

TEST(ControlArgs, ParsesTheControlOptions) {
  struct Case {
    // Laid out like argv, with the program's name first, which parsing skips.
    std::vector<const char*> args;
    ControlAction action;
    const char* text;
    StatusOutput output;
    const char* format;
    const char* error;  // non-null: refused with this message
  } cases[] = {
      {{"sarn-time"}, ControlAction::None, "", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--dev"}, ControlAction::None, "", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--start", "Write report #acme"}, ControlAction::Start, "Write report #acme", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--start", "--stop"}, ControlAction::Start, "--stop", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--stop"}, ControlAction::Stop, "", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--toggle"}, ControlAction::Toggle, "", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--new-entry"}, ControlAction::NewEntry, "", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--status"}, ControlAction::Status, "", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--status", "--json"}, ControlAction::Status, "", StatusOutput::Json, "", nullptr},
      {{"sarn-time", "--format", "{elapsed}", "--status"}, ControlAction::Status, "", StatusOutput::Format, "{elapsed}", nullptr},
      {{"sarn-time", "--start"}, ControlAction::None, "", StatusOutput::Line, "",
       "--start needs the text to start, like --start \"Write report #acme\""},
      {{"sarn-time", "--stop", "--toggle"}, ControlAction::None, "", StatusOutput::Line, "",
       "Give one of --start, --stop, --toggle, --status or --new-entry"},
      {{"sarn-time", "--stop", "--json"}, ControlAction::None, "", StatusOutput::Line, "", "--json and --format go with --status"},
      {{"sarn-time", "--status", "--json", "--format", "x"}, ControlAction::None, "", StatusOutput::Line, "",
       "Give --json or --format, not both"},
      {{"sarn-time", "--status", "--format"}, ControlAction::None, "", StatusOutput::Line, "",
       "--format needs a template, like --format \"{description} {elapsed}\""},
      {{"sarn-time", "--help"}, ControlAction::Help, "", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--toggle", "-h"}, ControlAction::Help, "", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--automation", "--new-entry"}, ControlAction::NewEntry, "", StatusOutput::Line, "", nullptr},
      {{"sarn-time", "--verbose"}, ControlAction::None, "", StatusOutput::Line, "",
       "Unknown option --verbose: see sarn-time --help"},
      {{"sarn-time", "--stat"}, ControlAction::None, "", StatusOutput::Line, "",
       "Unknown option --stat: see sarn-time --help"},
      {{"sarn-time", "report.pdf"}, ControlAction::None, "", StatusOutput::Line, "",
       "Unexpected \"report.pdf\": see sarn-time --help"},
  };
  // The rows pin down some less obvious rules. "--start" takes the next argument whatever it looks
  // like, so "--start --stop" starts an entry named "--stop". "--format" may come before
  // "--status", help wins over another action, and "--dev" and "--automation" pass without being
  // an action. Options must be spelled in full: "--stat" is unknown, not short for "--status".
  for (const auto& c : cases) {
    const auto parsed = parseControlArgs(static_cast<int>(c.args.size()), c.args.data());
    const std::string name = c.args.size() > 1 ? c.args[1] : "(none)";
    // A refused row is judged by its message alone; its action, text and output columns are just
    // fillers.
    if (c.error != nullptr) {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << name;
      EXPECT_EQ(std::get<std::string>(parsed), c.error);
      continue;
    }
    // The streamed message is evaluated only when the assertion fails, so std::get<std::string>
    // doesn't throw on a good parse.
    ASSERT_TRUE(std::holds_alternative<ControlRequest>(parsed)) << name << ": " << std::get<std::string>(parsed);
    const auto& request = std::get<ControlRequest>(parsed);
    EXPECT_EQ(request.action, c.action) << name;
    EXPECT_EQ(request.text, c.text) << name;
    EXPECT_EQ(request.output, c.output) << name;
    EXPECT_EQ(request.format, c.format) << name;
  }
}

TEST(TimerStatusText, LinesJsonAndTemplates) {
  // 902 seconds after the start, which shows as 0:15:02 in text and as 902 in JSON.
  const std::int64_t now = kStartMs + (15 * 60 + 2) * 1000;
  TimerStatus stopped;
  stopped.state = TimerState::Stopped;
  stopped.todayMinutes = 130;
  // An empty description gets a placeholder, but an empty project is dropped together with its
  // separator.
  TimerStatus nameless = running();
  nameless.description.clear();
  nameless.project.clear();

  EXPECT_EQ(statusLine(running(), now), "Running · Write report · Acme · 0:15:02");
  EXPECT_EQ(statusLine(nameless, now), "Running · (no description) · 0:15:02");
  EXPECT_EQ(statusLine(stopped, now), "Stopped · today 2:10");
  // Compared as text, so the order of the keys counts too. Elapsed is in seconds while today and
  // week are in minutes. Without a running timer, start is null and elapsed is 0.
  EXPECT_EQ(statusJson(running(), now),
            R"({"state":"running","running":true,"description":"Write report","project":"Acme",)"
            R"("start":"2026-10-19T09:00:00+02:00","elapsed":902,"today":130,"week":605})");
  EXPECT_EQ(statusJson(stopped, now),
            R"({"state":"stopped","running":false,"description":"","project":"","start":null,"elapsed":0,"today":130,"week":0})");

  // Doubled braces print a single one, and a lone brace of either kind is an error. An unknown
  // field is refused with the list of valid ones instead of being left in the output.
  struct Case {
    const char* format;
    const char* out;
    bool ok;
  } cases[] = {
      {"{description} ({project}) {elapsed}", "Write report (Acme) 0:15:02", true},
      {"⏱ {state}: today {today}, week {week}", "⏱ running: today 2:10, week 10:05", true},
      {"{{literal}} {start}", "{literal} 2026-10-19T09:00:00+02:00", true},
      {"{nope}", "Unknown field {nope}: use state, description, project, start, elapsed, today or week", false},
      {"{description", "A { in the format is not closed", false},
      {"a } b", "A lone } in the format: write }} for one", false},
  };
  for (const auto& c : cases) {
    const auto out = formatStatus(c.format, running(), now);
    // Alternative 0 holds the formatted text and alternative 1 the error. On a mismatch the
    // std::get below throws, which fails the test as well.
    EXPECT_EQ(out.index() == 0, c.ok) << c.format;
    EXPECT_EQ(c.ok ? std::get<0>(out) : std::get<1>(out), c.out) << c.format;
  }
  TimerStatus lines = running();
  // A line break in a description becomes a space, so it can't split the output over two lines.
  lines.description = "two\nlines";
  EXPECT_EQ(std::get<0>(formatStatus("{description}", lines, now)), "two lines");
}

TEST(TimerStatusText, ALockedVaultRevealsNothing) {
  // Only the state changes; description, project, start and totals stay filled in, so the output
  // functions themselves have to hold them back.
  TimerStatus locked = running();
  locked.state = TimerState::Locked;
  const std::int64_t now = kStartMs + 60000;
  EXPECT_EQ(statusJson(locked, now), R"({"state":"locked"})");
  EXPECT_EQ(statusLine(locked, now), "locked");
  // Seven fields with six bars between them: all but the state come out empty, and none is an
  // error.
  EXPECT_EQ(std::get<0>(formatStatus("{state}|{description}|{project}|{start}|{elapsed}|{today}|{week}", locked, now)),
            "locked||||||");
  // The page's report of a locked vault keeps nothing else either.
  const auto read = statusFromJson(R"({"state":"locked","description":"secret","today":5})");
  ASSERT_TRUE(read);
  // Equality with a default-constructed status shows that the description and the total were
  // dropped on reading, and that a new TimerStatus starts out locked.
  EXPECT_EQ(*read, TimerStatus{});
}

TEST(ControlArgs, TheHelpNamesEveryOption) {
  for (const char* option : {"--start TEXT", "--stop", "--toggle", "--status", "--json", "--format TEMPLATE",
                             "--new-entry", "--help"})
    EXPECT_NE(usageText().find(option), std::string_view::npos) << option;
}

// The call number of a relayed call's script.
std::uint64_t callId(const std::string& script) {
  // The 5 skips the characters of "id": and stoull stops at the first character that is not a
  // digit. Without an id the result is 0, which can't be mistaken for a real call since numbering
  // starts at 1.
  const auto at = script.find("\"id\":");
  return at == std::string::npos ? 0 : std::stoull(script.substr(at + 5));
}

// The message is pasted in without escaping, so it must hold no quotes or backslashes.
std::string reply(std::uint64_t id, const char* message) {
  return R"({"action":"reply","id":)" + std::to_string(id) + R"(,"ok":true,"message":")" + message + "\"}";
}

// Besides giving a status, this report tells the relay that the vault is open, which is what lets
// calls through.
constexpr const char* kStopped = R"({"action":"status","status":{"state":"stopped","today":10}})";

TEST(TimerRelay, CallsGoToThePageAndTheirAnswersComeBack) {
  std::vector<std::string> sent;
  std::vector<TimerStatus> changes;
  // The first callback receives the scripts meant for the page, the second one hears of status
  // changes.
  TimerRelay relay([&sent](const std::string& script) { sent.push_back(script); },
                   [&changes](const TimerStatus& status) { changes.push_back(status); });
  std::vector<TimerReply> replies;
  const auto keep = [&replies](const TimerReply& reply) { replies.push_back(reply); };

  ASSERT_TRUE(relay.handle(kStopped).ok);
  ASSERT_EQ(changes.size(), 1u);
  relay.handle(kStopped);
  EXPECT_EQ(changes.size(), 1u) << "an unchanged status is no change";

  // The quotes in the text must arrive escaped, or they would end the JSON string early inside the
  // script.
  relay.call("timer-start", "Write \"report\" #acme", keep);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("command":"timer-start","id":1,"text":"Write \"report\" #acme")"), std::string::npos)
      << sent[0];
  EXPECT_TRUE(relay.handle(reply(1, "Started Write report")).ok);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(replies[0].message, "Started Write report");
  EXPECT_FALSE(relay.handle(reply(1, "again")).ok) << "answered once only";

  // The page reloading refuses what is in flight and reads as locked; so
  // are calls until it reports again.
  relay.call("timer-stop", "", keep);
  // The call in flight is answered at once, as a reply from the page that went away can no longer
  // come. This differs from a relay that has not yet had any status report, where pageGone()
  // leaves the calls waiting.
  relay.pageGone();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1].message, "Unlock Sarn Time first");
  EXPECT_TRUE(relay.locked());
  relay.call("timer-stop", "", keep);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[2].message, "Unlock Sarn Time first");
  // The two scripts are the start and the first stop; the last call was refused without reaching
  // the page.
  EXPECT_EQ(sent.size(), 2u);
}

// Two quick presses: the second reaches the page only once the first is
// answered, so it acts on what the first left (a stop, not a second start).
TEST(TimerRelay, CallsRunOneAfterAnother) {
  std::vector<std::string> sent;
  // The relay has no change listener here, so the status change on the next line must pass without
  // calling one.
  TimerRelay relay([&sent](const std::string& script) { sent.push_back(script); }, nullptr);
  ASSERT_TRUE(relay.handle(kStopped).ok);
  std::vector<std::string> answers;
  const auto keep = [&answers](const TimerReply& reply) { answers.push_back(reply.message); };
  relay.call("timer-toggle", "", keep);
  relay.call("timer-toggle", "", keep);
  relay.call("timer-stop", "", keep);
  ASSERT_EQ(sent.size(), 1u) << "one call in the page at a time";
  // A wrong id is refused and also leaves the queue alone: the call in flight can still be
  // answered and nothing further is sent until it is.
  EXPECT_FALSE(relay.handle(reply(callId(sent[0]) + 1, "too soon")).ok) << "only the call in flight is answered";
  ASSERT_TRUE(relay.handle(reply(callId(sent[0]), "Started Work")).ok);
  // Handling the reply is itself what sends the next call; no timer or extra report is needed.
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_TRUE(relay.handle(reply(callId(sent[1]), "Stopped Work")).ok);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[2].find(R"("command":"timer-stop")"), std::string::npos);
  ASSERT_TRUE(relay.handle(reply(callId(sent[2]), "No timer is running")).ok);
  EXPECT_EQ(answers, (std::vector<std::string>{"Started Work", "Stopped Work", "No timer is running"}));
}

// Calls that arrive while the window opens (the app was opened for them) wait
// for the vault; a protected vault's lock screen answers them, and they never
// run unseen after the unlock.
TEST(TimerRelay, CallsWaitForTheOpeningWindowAndNeverRunAfterItsLockScreen) {
  struct Case {
    const char* name;
    std::vector<const char*> reports;
    // The unprotected vault gets 1 script, not 2, because the first toggle is sent and never
    // answered here, so the second stays queued and there are no answers yet. On the lock screen
    // both calls are refused, and the kStopped report after it, standing for the unlock, sends
    // nothing. A locked status alone neither sends nor refuses: only the lock-screen action
    // settles the waiting calls.
    std::size_t sent;
    std::vector<std::string> answers;
  } cases[] = {
      {"an unprotected vault opens", {kStopped}, 1, {}},
      {"a protected vault shows its lock screen",
       {R"({"action":"lock-screen"})", kStopped}, 0,
       {"Unlock Sarn Time first", "Unlock Sarn Time first"}},
      {"still opening", {R"({"action":"status","status":{"state":"locked"}})"}, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> sent;
    TimerRelay relay([&sent](const std::string& script) { sent.push_back(script); }, nullptr);
    std::vector<std::string> answers;
    const auto keep = [&answers](const TimerReply& reply) { answers.push_back(reply.message); };
    // One call comes before the page starts loading and one after, to show that both are kept and
    // treated alike.
    relay.call("timer-toggle", "", keep);
    relay.pageGone();  // the first document starts loading
    relay.call("timer-toggle", "", keep);
    for (const char* report : c.reports) ASSERT_TRUE(relay.handle(report).ok) << c.name;
    EXPECT_EQ(sent.size(), c.sent) << c.name;
    EXPECT_EQ(answers, c.answers) << c.name;
  }
}

TEST(TimerRelay, ThePageCommandIsValidated) {
  // Both callbacks are null, since refused input must reach neither of them.
  TimerRelay relay(nullptr, nullptr);
  // The rows cover a value that isn't an object, a missing status, an unknown state, a negative
  // total, a description that isn't text, an id given as a string, a reply without "ok", and an
  // unknown action.
  const char* refused[] = {
      R"([])",
      R"({"action":"status"})",
      R"({"action":"status","status":{"state":"asleep"}})",
      R"({"action":"status","status":{"state":"running","today":-1}})",
      R"({"action":"status","status":{"state":"running","description":7}})",
      R"({"action":"reply","id":"1","ok":true})",
      R"({"action":"reply","id":1})",
      R"({"action":"go"})",
  };
  for (const char* args : refused) {
    const auto result = relay.handle(args);
    EXPECT_FALSE(result.ok) << args;
    // rfind with position 0 can match only at the very start, so this tests for the prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(result.text.rfind("invalid args for command sarn_timer: ", 0), 0u) << result.text;
  }
}

}  // namespace
}  // namespace sarn::host
