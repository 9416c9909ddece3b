/*
 * Drives the window commands through Host against a fake window, and checks the text of the title
 * bar script. A request passes through a fixed path: the command name, the decoding of its JSON
 * arguments, the check of the calling window and address, the shell operation, and then a reply
 * with the maximized state or an error text. The fake logs each operation and can fail it or hold
 * it back, so tests can tell a refusal that never reached the window from an operation that failed
 * there. A close request from the system goes another way, as a script run in the page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_command.h"
#include "titlebar_script.h"

namespace sarn::host {
extern const EmbeddedTable kFixtureFiles;
namespace {

// A window that records what was asked of it. Maximize completes when the
// test says so, as a window manager would.
class FakeShell final : public Shell {
 public:
  // Operations in the order asked for, logged before their outcome is known, so failed ones appear
  // too. Reading the maximized state leaves no entry.
  std::vector<std::string> calls;
  bool isMaximized = false;
  // Stays in force until the test resets it, so one setting can cover several operations.
  std::optional<std::string> failWith;       // error of the next window operation
  std::optional<std::string> stateError;     // error when reading the state
  bool holdMaximize = false;                 // keep setMaximized pending
  // The held completion. Calling it changes the state and then answers; it refers to this shell,
  // which must still exist at that time.
  WindowDone pendingMaximize;
  bool destroyed = false;

 protected:
  int run_impl() override { return 0; }
  void evaluate_impl(std::string_view script) override { calls.push_back("eval " + std::string(script)); }
  MaximizedState maximized_impl() override { return {isMaximized, stateError}; }
  void minimize_impl(WindowDone done) override { operation("minimize", std::move(done)); }
  void setMaximized_impl(bool value, WindowDone done) override {
    calls.push_back(value ? "maximize" : "unmaximize");
    // Leaves before the state is touched, so a failed maximize keeps the old value.
    if (failWith) return done(failWith);
    auto apply = [this, value, done = std::move(done)](std::optional<std::string> error) {
      // Set before done runs, so that a state read from inside the callback already sees the new
      // value.
      isMaximized = value;
      done(error);
    };
    if (holdMaximize) {
      pendingMaximize = apply;
    } else {
      apply(std::nullopt);
    }
  }
  void beginMove_impl(WindowDone done) override { operation("move", std::move(done)); }
  void beginResize_impl(ResizeEdge edge, WindowDone done) override {
    // The edge is logged as its numeric value, and the tests build their expected text with the
    // same cast.
    operation("resize " + std::to_string(static_cast<int>(edge)), std::move(done));
  }
  void destroyWindow_impl() override {
    calls.push_back("destroy");
    destroyed = true;
  }

 private:
  // Shared by the operations that change no state here. It answers before returning, with an empty
  // optional for success.
  void operation(std::string name, WindowDone done) {
    calls.push_back(std::move(name));
    done(failWith);
  }
};

// Collects the answers to a request, so a test can see a missing or doubled one. The callback
// keeps a pointer to this object, which must outlive every use of it.
struct Replies {
  std::vector<InvokeResult> results;
  InvokeReply reply() {
    return [this](InvokeResult r) { results.push_back(std::move(r)); };
  }
};

class FrameCommandTest : public ::testing::Test {
 protected:
  FrameCommandTest() : config(buildAppConfig(kFixtureFiles, "")), host(config, "CLOSE();") {}

  // Sends one request and returns its answer; the defaults describe an accepted caller, so a test
  // names only what it changes. It suits operations that finish at once, because the collector is
  // gone when it returns. A held maximize must therefore call invoke itself.
  InvokeResult call(std::string argsJson, std::string label = "main",
                    std::optional<std::string> url = "sarn://localhost/index.html",
                    std::string command = "velto_window") {
    Replies replies;
    host.invoke(shell, InvokeRequest{command, argsJson, label, url}, replies.reply());
    EXPECT_EQ(replies.results.size(), 1u) << argsJson;
    // EXPECT does not stop the function, so an empty list has to be handled here before front() is
    // used.
    return replies.results.empty() ? InvokeResult{} : replies.results.front();
  }

  // Must stay declared before host: members are built in declaration order, and host is
  // constructed from this one.
  AppConfig config;
  Host host;
  FakeShell shell;
};

TEST(WindowActions, NamesRoundTripAndResizeEdgesMap) {
  const char* names[] = {"state",         "minimize",          "toggle-maximize",   "close",
                         "drag",          "resize-north",      "resize-south",      "resize-east",
                         "resize-west",   "resize-north-east", "resize-north-west", "resize-south-east",
                         "resize-south-west"};
  for (const char* name : names) {
    const auto action = windowActionFromName(name);
    ASSERT_TRUE(action) << name;
    EXPECT_EQ(windowActionName(*action), name);
  }
  // Names match whole and with their case: "maximize" is no action, only "toggle-maximize" is, and
  // "Close" differs from "close".
  EXPECT_FALSE(windowActionFromName("maximize"));
  EXPECT_FALSE(windowActionFromName("Close"));
  EXPECT_EQ(resizeEdgeOf(WindowAction::ResizeNorthWest), ResizeEdge::NorthWest);
  EXPECT_EQ(resizeEdgeOf(WindowAction::ResizeSouthEast), ResizeEdge::SouthEast);
  // An action that is not a resize has no edge, so the result is empty.
  EXPECT_FALSE(resizeEdgeOf(WindowAction::Drag));
}

TEST(WindowActions, DecodingRefusesMissingOrUnknownNames) {
  struct Case {
    // A null action counts as missing, while a number gets its own message. Unknown extra keys are
    // ignored, and an array and broken JSON share one error.
    const char* args;
    const char* error;  // null: decodes
  } cases[] = {
      {R"({"action":"state"})", nullptr},
      {R"({"action":"resize-south-west","extra":1})", nullptr},
      {R"({})", "invalid args for command velto_window: missing \"action\""},
      {R"({"action":null})", "invalid args for command velto_window: missing \"action\""},
      {R"({"action":"fly"})", "invalid args for command velto_window: unknown action \"fly\""},
      {R"({"action":7})", "invalid args for command velto_window: \"action\" must be a text"},
      {R"(["state"])", "invalid args for command velto_window: expected an object with \"action\""},
      {R"(not json)", "invalid args for command velto_window: expected an object with \"action\""},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeFrameArgs(c.args);
    if (c.error == nullptr) {
      EXPECT_TRUE(std::holds_alternative<WindowAction>(decoded)) << c.args;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << c.args;
      EXPECT_EQ(std::get<std::string>(decoded), c.error);
    }
  }
}

TEST_F(FrameCommandTest, OtherCommandsAreNotHandled) {
  // The caller is an accepted one, so the refusal rests on the command name alone.
  const auto result = call(R"({"action":"close"})", "main", "sarn://localhost/index.html", "plugin:window|close");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "command plugin:window|close not found");
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(FrameCommandTest, ArgumentsAreDecodedBeforeTheCallerIsChecked) {
  // Label and address are wrong as well, yet the error speaks of the action, which shows that
  // decoding comes first.
  const auto result = call(R"({"action":"fly"})", "other", "https://example.com/");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "invalid args for command velto_window: unknown action \"fly\"");
}

TEST_F(FrameCommandTest, RefusesCallersOutsideTheMainWindowOnTheAppOrigin) {
  struct Case {
    const char* label;
    std::optional<std::string> url;
  } cases[] = {
      {"settings", std::string("sarn://localhost/index.html")},
      {"main", std::string("https://example.com/")},  // the window navigated elsewhere
      {"main", std::string("asset://localhost/index.html")},
      {"main", std::string("blob:sarn://localhost/1234")},
      {"main", std::string("http://localhost:5173/")},
      {"main", std::nullopt},  // address unreadable
  };
  for (const auto& c : cases) {
    // Even "state", which changes nothing, is refused to an outside caller.
    for (const char* action : {"close", "toggle-maximize", "state"}) {
      const auto result = call(std::string(R"({"action":")") + action + "\"}", c.label, c.url);
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.text, "Only the local main window can control its frame");
    }
  }
  // Six callers with three actions make 18 requests, and none may have reached the window.
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(FrameCommandTest, AnswersTheMaximizedStateAfterEachAction) {
  EXPECT_EQ(call(R"({"action":"state"})").text, R"({"maximized":false})");
  EXPECT_EQ(call(R"({"action":"toggle-maximize"})", "main", "http://sarn.localhost/").text, R"({"maximized":true})");
  EXPECT_EQ(call(R"({"action":"toggle-maximize"})", "main", "https://sarn.localhost/").text,
            R"({"maximized":false})");
  EXPECT_EQ(call(R"({"action":"minimize"})").text, R"({"maximized":false})");
  EXPECT_EQ(call(R"({"action":"drag"})").text, R"({"maximized":false})");
  EXPECT_EQ(call(R"({"action":"resize-north"})").text, R"({"maximized":false})");
  EXPECT_EQ(call(R"({"action":"resize-south-west"})").text, R"({"maximized":false})");
  // Seven requests were sent but six entries are expected, since "state" performs no operation.
  const std::vector<std::string> expected = {"maximize", "unmaximize", "minimize", "move",
                                             "resize " + std::to_string(static_cast<int>(ResizeEdge::North)),
                                             "resize " + std::to_string(static_cast<int>(ResizeEdge::SouthWest))};
  EXPECT_EQ(shell.calls, expected);
}

TEST_F(FrameCommandTest, ToggleMaximizeAnswersOnceTheWindowHasChanged) {
  // With completion held back, invoke returns before the window has changed, so an early reply
  // would carry the old state.
  shell.holdMaximize = true;
  Replies replies;
  host.invoke(shell, InvokeRequest{"velto_window", R"({"action":"toggle-maximize"})", "main",
                                   "sarn://localhost/index.html"},
              replies.reply());
  EXPECT_TRUE(replies.results.empty());
  // Completes without an error, as when the window has finished maximizing; only this may release
  // the reply.
  shell.pendingMaximize(std::nullopt);
  ASSERT_EQ(replies.results.size(), 1u);
  EXPECT_EQ(replies.results[0].text, R"({"maximized":true})");
}

TEST_F(FrameCommandTest, WindowFailuresRejectWithTheirText) {
  shell.failWith = "no window manager";
  for (const char* action : {"minimize", "toggle-maximize", "drag", "resize-east"}) {
    const auto result = call(std::string(R"({"action":")") + action + "\"}");
    EXPECT_FALSE(result.ok) << action;
    EXPECT_EQ(result.text, "no window manager");
  }
  // Clearing the operation error leaves the state read as the only thing that can fail next.
  shell.failWith.reset();
  shell.stateError = "The window is closed";
  const auto state = call(R"({"action":"state"})");
  EXPECT_FALSE(state.ok);
  EXPECT_EQ(state.text, "The window is closed");
}

TEST_F(FrameCommandTest, CloseDestroysTheWindowWithoutAnotherCloseRequest) {
  const auto result = call(R"({"action":"close"})");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.text, R"({"maximized":false})");
  // No script ran: a close command destroys the window directly. Sending it through the close
  // request would put the question to the page again.
  EXPECT_EQ(shell.calls, std::vector<std::string>{"destroy"});
}

TEST_F(FrameCommandTest, SystemCloseRequestIsPreventedAndSentToThePage) {
  // Prevent keeps the window open while the page runs the script that Host was constructed with.
  // The page can then finish with the "close" command.
  EXPECT_EQ(host.closeRequested(shell), CloseDecision::Prevent);
  EXPECT_EQ(shell.calls, std::vector<std::string>{"eval CLOSE();"});
  EXPECT_FALSE(shell.destroyed);
}

TEST(TitlebarScript, WrapsTheScriptWithTheBootCallAndTail) {
  // The tail has to close the options object and the mount call itself, here with "})". The
  // composer adds only the end of the outer function and its call, which is why an empty tail
  // below leaves these open.
  EXPECT_EQ(composeTitlebarScript("function mountVeltoTitlebar(o){}", "Sarn Time", ",invoke:f})"),
            "(()=>{function mountVeltoTitlebar(o){};const boot=()=>mountVeltoTitlebar({appName:\"Sarn Time\""
            ",invoke:f})})();");
  // The name is a JSON string, so quotes and backslashes cannot end it early.
  EXPECT_EQ(composeTitlebarScript("", "a\"b\\c</script>", ""),
            "(()=>{;const boot=()=>mountVeltoTitlebar({appName:\"a\\\"b\\\\c</script>\"})();");
}

}  // namespace
}  // namespace sarn::host
