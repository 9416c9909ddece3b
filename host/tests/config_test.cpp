/*
 * Checks how the host sets itself up at start: the values built from a fixture file table, which
 * page may call which command, the first address to open, and the worker thread that builds the
 * configuration. Tests that need a configuration build their own from the one fixture table, so
 * changes made to it stay within a test. buildOnWorker gives either an AppConfig or a
 * StartupFailure, so its tests check which one is held before reading it.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "config.h"
#include "scripts.h"

namespace sarn::host {
// Declared outside the unnamed namespace because the table is linked in from another translation
// unit; inside, the name would stand for a different object.
extern const EmbeddedTable kFixtureFiles;
namespace {

TEST(AppConfig, HoldsTheShippedValues) {
  const AppConfig config = buildAppConfig(kFixtureFiles, text::kContentSecurityPolicy);
  EXPECT_EQ(config.productName, "Sarn Time");
  EXPECT_EQ(config.version, "0.2.0");
  EXPECT_EQ(config.identifier, "com.velto.time");
  EXPECT_EQ(config.devUrl, "http://localhost:5173/");
  EXPECT_EQ(config.frontendDist, "../dist");
  // Compares addresses: the configuration points at the table it was given and does not copy it,
  // so the table has to outlive the configuration.
  EXPECT_EQ(config.files, &kFixtureFiles);

  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& w = config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Sarn Time");
  EXPECT_EQ(w.startPage, "index.html");
  EXPECT_EQ(w.width, 1100);
  EXPECT_EQ(w.height, 760);
  EXPECT_EQ(w.minWidth, 340);
  EXPECT_EQ(w.minHeight, 520);
  EXPECT_FALSE(w.hasMaxSize);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.shadow);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.visible && w.focused);
  EXPECT_FALSE(w.centered || w.fullscreen || w.maximized);
  EXPECT_FALSE(w.transparent || w.alwaysOnTop || w.alwaysOnBottom || w.visibleOnAllWorkspaces ||
               w.contentProtected || w.skipTaskbar);
  EXPECT_TRUE(w.fileDropEnabled);
  EXPECT_FALSE(w.useHttpsScheme);
  EXPECT_FALSE(w.zoomHotkeysEnabled || w.browserExtensionsEnabled || w.incognito);

  ASSERT_EQ(config.capabilities.size(), 2u);
  const Capability& c = config.capabilities[0];
  EXPECT_EQ(c.identifier, "local-window-frame");
  EXPECT_EQ(c.description, "Only bounded Sarn frame actions from the bundled main window");
  EXPECT_EQ(c.windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(c.local);
  EXPECT_EQ(c.permissions, (std::vector<std::string>{"allow-velto-window", "allow-velto-print-pdf"}));

  ASSERT_EQ(config.permissionSets.size(), 1u);
  EXPECT_EQ(config.permissionSets[0].name, "velto-time");
  ASSERT_EQ(config.permissionSets[0].permissions.size(), 8u);
  EXPECT_EQ(config.permissionSets[0].permissions[0].identifier, "allow-velto-window");
  EXPECT_EQ(config.permissionSets[0].permissions[1].identifier, "deny-velto-window");
  EXPECT_EQ(config.permissionSets[0].permissions[2].identifier, "allow-velto-print-pdf");
  EXPECT_EQ(config.permissionSets[0].permissions[5].identifier, "allow-sarn-indicator");
  EXPECT_EQ(config.permissionSets[0].permissions[6].identifier, "allow-sarn-notify");
  EXPECT_EQ(config.permissionSets[0].permissions[7].identifier, "allow-sarn-sync");
  EXPECT_EQ(config.capabilities[1].permissions,
            (std::vector<std::string>{"allow-sarn-away", "allow-sarn-timer", "allow-sarn-indicator", "allow-sarn-notify", "allow-sarn-sync"}));
}

TEST(AppConfig, PolicyIsTheSharedFileWithoutTrailingNewline) {
  // The input has two spaces in front as well as the newline, and both ends come back trimmed.
  const AppConfig config = buildAppConfig(kFixtureFiles, "  default-src 'none'\n");
  EXPECT_EQ(config.contentSecurityPolicy, "default-src 'none'");

  const AppConfig shipped = buildAppConfig(kFixtureFiles, text::kContentSecurityPolicy);
  for (const char* directive :
       {"default-src 'none'", "script-src 'self' 'wasm-unsafe-eval'", "style-src 'self'", "img-src 'self' data:",
        "font-src 'self'", "connect-src 'self' ipc: http://ipc.localhost", "object-src 'none'", "base-uri 'none'",
        "form-action 'none'", "frame-src 'none'"}) {
    EXPECT_NE(shipped.contentSecurityPolicy.find(directive), std::string::npos) << directive;
  }
  EXPECT_EQ(shipped.contentSecurityPolicy.find('\n'), std::string::npos);
}

TEST(AppConfig, CapabilityGrantsTheFrameCommandToTheMainWindowOnTheAppOrigin) {
  AppConfig config = buildAppConfig(kFixtureFiles, "");
  struct Case {
    const char* command;
    const char* label;
    const char* url;
    bool allowed;
  } cases[] = {
      {"velto_window", "main", "sarn://localhost/index.html", true},
      {"velto_window", "main", "http://sarn.localhost/", true},
      {"velto_window", "main", "https://sarn.localhost/#/time", true},
      {"velto_window", "other", "sarn://localhost/index.html", false},
      {"velto_window", "main", "https://example.com/", false},
      {"velto_window", "main", "asset://localhost/x.png", false},
      {"velto_window", "main", "blob:sarn://localhost/1234", false},
      {"plugin:window|close", "main", "sarn://localhost/index.html", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config.allowsCommand(c.command, c.label, c.url), c.allowed) << c.command << " " << c.label << " " << c.url;
  }

  // Under a shell that serves only its custom scheme, the web forms are no caller of ours.
  config.appOriginForms = OriginForms{false};
  EXPECT_TRUE(config.allowsCommand("velto_window", "main", "sarn://localhost/index.html"));
  // The table above allowed this same address; the changed origin forms alone refuse it now.
  EXPECT_FALSE(config.allowsCommand("velto_window", "main", "http://sarn.localhost/"));
  config.appOriginForms = OriginForms{};

  // Granting the deny permission as well refuses the command.
  config.capabilities[0].permissions.push_back("deny-velto-window");
  // allow-velto-window is still in the list, so a deny outweighs an allow for the same command.
  EXPECT_FALSE(config.allowsCommand("velto_window", "main", "sarn://localhost/index.html"));
}

TEST(LaunchFlags, OpenTheStartPageOrLogTime) {
  struct Case {
    std::vector<const char*> argv;
    std::string url;
    bool automation;
  };
  const std::vector<Case> cases = {
      {{"sarn-time"}, "sarn://localhost/index.html", false},
      {{"sarn-time", "--new-entry"}, "sarn://localhost/index.html#/time?new=entry", false},
      {{"sarn-time", "--automation", "--new-entry"}, "sarn://localhost/index.html#/time?new=entry", true},
      {{"sarn-time", "--dev", "--new-entry"}, "http://localhost:5173/#/time?new=entry", false},
      // Words it does not know, or the action's name without its dashes, change nothing.
      {{"sarn-time", "new-entry", "--new-entry=1", "%u"}, "sarn://localhost/index.html", false},
  };
  for (const Case& c : cases) {
    // The vector has no closing null pointer, unlike the argv of main, so the reader has to stop
    // at argc.
    const LaunchFlags flags = readLaunchFlags(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(startUrlFor(flags), c.url) << c.argv.back();
    EXPECT_EQ(flags.automation, c.automation) << c.argv.back();
  }
}

TEST(ConfigWorker, BuildsOnAThreadWithAnEightMebibyteStack) {
  // Written on the worker and read here afterwards, which works because buildOnWorker returns its
  // result once the builder has run.
  std::size_t stack = 0;
  bool onOtherThread = false;
  const pthread_t caller = pthread_self();
  auto result = buildOnWorker([&] {
    pthread_attr_t attr;
    // A GNU extension that reads the attributes of the running thread. It fills attr itself, so no
    // init comes first, but attr must still be destroyed.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    onOtherThread = pthread_equal(caller, pthread_self()) == 0;
    return buildAppConfig(kFixtureFiles, "");
  });
  ASSERT_TRUE(std::holds_alternative<AppConfig>(result));
  EXPECT_EQ(std::get<AppConfig>(result).productName, "Sarn Time");
  EXPECT_TRUE(onOtherThread);
  EXPECT_GE(stack, kConfigThreadStack);
}

TEST(ConfigWorker, ReportsFailures) {
  // The return type is spelled out because a lambda that just throws would be deduced to return
  // void. The exception has to be caught on the worker, as one escaping a thread ends the process;
  // its what() text becomes the message.
  auto thrown = buildOnWorker([]() -> AppConfig { throw std::runtime_error("bad window table"); });
  ASSERT_TRUE(std::holds_alternative<StartupFailure>(thrown));
  EXPECT_EQ(std::get<StartupFailure>(thrown).message, "bad window table");

  // A stack no system can give: the thread is never created.
  auto noThread = buildOnWorker([] { return buildAppConfig(kFixtureFiles, ""); },
                                static_cast<std::size_t>(1) << 62);
  ASSERT_TRUE(std::holds_alternative<StartupFailure>(noThread));
  EXPECT_EQ(std::get<StartupFailure>(noThread).message, "unable to create thread with 8MiB stack");
}

}  // namespace
}  // namespace sarn::host
