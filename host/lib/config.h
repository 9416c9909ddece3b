#pragma once
// The application configuration: fixed at build time, assembled at startup on
// a worker thread with a large stack, then handed to the shell.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "embedded.h"
#include "origins.h"

namespace sarn::host {

inline constexpr std::string_view kProductName = "Sarn Time";
inline constexpr std::string_view kVersion = "0.2.0";
inline constexpr std::string_view kIdentifier = "com.velto.time";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kFrameCommand = "velto_window";
inline constexpr std::string_view kPrintPdfCommand = "velto_print_pdf";
// The page takes the away intervals the host noticed through this command.
inline constexpr std::string_view kAwayCommand = "sarn_away";
// The page reports the timer's status and answers calls from outside the
// window (the session bus, the command line) through this command.
inline constexpr std::string_view kTimerCommand = "sarn_timer";
// The page says whether the person wants the panel indicator.
inline constexpr std::string_view kIndicatorCommand = "sarn_indicator";
// The page shows desktop notifications and hears their actions through this command.
inline constexpr std::string_view kNotifyCommand = "sarn_notify";
// The page reads and writes the sync folder through this command.
inline constexpr std::string_view kSyncCommand = "sarn_sync";

struct WindowConfig {
  std::string label;
  std::string startPage;  // path within the embedded files
  std::string title;
  int width = 0;  // initial inner size, logical pixels
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool hasMaxSize = false;
  bool centered = false;
  bool decorations = true;
  bool shadow = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focused = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  bool fileDropEnabled = true;
  bool useHttpsScheme = false;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool incognito = false;
};

// A named permission allowing or denying commands.
struct Permission {
  std::string identifier;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct PermissionSet {
  std::string name;
  std::vector<Permission> permissions;
};

// Grants permissions to pages of the listed windows (`local`: app origin only).
struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;
  bool local = true;
  std::vector<std::string> permissions;
};

struct AppConfig {
  std::string productName;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string contentSecurityPolicy;
  std::vector<Capability> capabilities;
  std::vector<PermissionSet> permissionSets;
  std::string devUrl;
  std::string frontendDist;
  const EmbeddedTable* files = nullptr;
  // The app origin's forms the shell serves (set from the shell backend).
  OriginForms appOriginForms;

  const WindowConfig* window(std::string_view label) const;
  // True when a capability grants `command` to a page in window `label` whose
  // address is `url`, and no granted permission denies it.
  bool allowsCommand(std::string_view command, std::string_view label, std::string_view url) const;
};

// The configuration as shipped. `contentSecurityPolicy` is the policy text
// (surrounding whitespace is dropped).
AppConfig buildAppConfig(const EmbeddedTable& files, std::string_view contentSecurityPolicy);

// What a launch asks for on its command line: `--dev` (the interface from the
// development server), `--automation` (a WebDriver session) and `--new-entry`
// (the desktop entry's "New entry" action: the window opens at Log time).
// Other words are left alone.
struct LaunchFlags {
  bool dev = false;
  bool automation = false;
  bool newEntry = false;
};

LaunchFlags readLaunchFlags(int argc, const char* const* argv);

// The place a launch opens: the start page, at Log time for `newEntry`.
std::string startUrlFor(const LaunchFlags& flags);

inline constexpr std::size_t kConfigThreadStack = 8u * 1024u * 1024u;
inline constexpr std::string_view kThreadFailure = "unable to create thread with 8MiB stack";

struct StartupFailure {
  std::string message;
};

// Runs `build` on a new thread with a `stackSize` stack and waits for it.
// A thread that cannot be created gives kThreadFailure; a build that throws
// gives its message.
std::variant<AppConfig, StartupFailure> buildOnWorker(const std::function<AppConfig()>& build,
                                                      std::size_t stackSize = kConfigThreadStack);

}  // namespace sarn::host
