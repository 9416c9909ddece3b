/*
 * Puts together the application's fixed settings and command grants, and answers from them whether
 * a window showing a given address may run a command. Capabilities name permissions by identifier
 * and the permission sets say which commands those allow or deny, so a command needs an entry in
 * both. Launch arguments are read into flags, which then choose the start address. A configuration
 * can also be built on a thread with a chosen stack size, where a failure comes back as a value
 * instead of an exception.
 */
#include "config.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <optional>

#include "origins.h"

namespace sarn::host {
namespace {

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// For "  a b\n" the first kept index is 2 and the last 4, so 4 - 2 + 1 = 3 characters remain: "a
// b". Blank text gives an empty string.
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

struct WorkerJob {
  const std::function<AppConfig()>* build;
  std::optional<AppConfig> config;
  std::string error;
};

// An exception leaving a thread's start function would end the process, so each one is turned into
// `error` and `config` stays empty, which marks the failure.
void* runJob(void* raw) {
  auto* job = static_cast<WorkerJob*>(raw);
  try {
    job->config = (*job->build)();
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "building the application configuration failed";
  }
  return nullptr;
}

}  // namespace

// The pointer leads into `windows`, so it holds only while that vector is unchanged; an unknown
// label gives null.
const WindowConfig* AppConfig::window(std::string_view label) const {
  for (const auto& w : windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

// Refuses unless a grant is found, and a deny beats an allow in whatever order they come. That is
// why a match only sets `allowed` and the search goes on: a later granted permission may still
// deny the command. Capabilities for other windows or, when local, for foreign addresses are
// skipped along with their denies.
bool AppConfig::allowsCommand(std::string_view command, std::string_view label,
                              std::string_view url) const {
  bool allowed = false;
  for (const auto& capability : capabilities) {
    if (!contains(capability.windows, label)) continue;
    if (capability.local && !isAppOrigin(url, appOriginForms)) continue;
    for (const auto& granted : capability.permissions) {
      for (const auto& set : permissionSets) {
        for (const auto& permission : set.permissions) {
          if (permission.identifier != granted) continue;
          if (contains(permission.deny, command)) return false;
          if (contains(permission.allow, command)) allowed = true;
        }
      }
    }
  }
  return allowed;
}

AppConfig buildAppConfig(const EmbeddedTable& files, std::string_view contentSecurityPolicy) {
  AppConfig config;
  config.productName = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);

  WindowConfig main;
  main.label = std::string(kMainWindowLabel);
  main.startPage = "index.html";
  main.title = std::string(kProductName);
  main.width = 1100;
  main.height = 760;
  main.minWidth = 340;
  main.minHeight = 520;
  main.decorations = false;
  config.windows.push_back(main);

  config.contentSecurityPolicy = trim(contentSecurityPolicy);
  config.capabilities.push_back(Capability{
      "local-window-frame",
      "Only bounded Sarn frame actions from the bundled main window",
      {std::string(kMainWindowLabel)},
      true,
      {"allow-velto-window", "allow-velto-print-pdf"},
  });
  config.capabilities.push_back(Capability{
      "local-desktop-services",
      "Away time, the timer reached from the desktop, its panel indicator and notifications, for the bundled main window",
      {std::string(kMainWindowLabel)},
      true,
      {"allow-sarn-away", "allow-sarn-timer", "allow-sarn-indicator", "allow-sarn-notify", "allow-sarn-sync"},
  });
  // Identifiers must match those in the capabilities letter for letter; a mismatch raises no error
  // and merely leaves the command refused.
  config.permissionSets.push_back(PermissionSet{
      "velto-time",
      {
          Permission{"allow-velto-window", {std::string(kFrameCommand)}, {}},
          Permission{"deny-velto-window", {}, {std::string(kFrameCommand)}},
          Permission{"allow-velto-print-pdf", {std::string(kPrintPdfCommand)}, {}},
          Permission{"allow-sarn-away", {std::string(kAwayCommand)}, {}},
          Permission{"allow-sarn-timer", {std::string(kTimerCommand)}, {}},
          Permission{"allow-sarn-indicator", {std::string(kIndicatorCommand)}, {}},
          Permission{"allow-sarn-notify", {std::string(kNotifyCommand)}, {}},
          Permission{"allow-sarn-sync", {std::string(kSyncCommand)}, {}},
      },
  });
  config.devUrl = std::string(kDevStartPage);
  config.frontendDist = "../dist";
  // Only the address is kept, so the table must outlive the configuration.
  config.files = &files;
  return config;
}

// Skips the program name, reads a null entry as empty and ignores unknown arguments.
LaunchFlags readLaunchFlags(int argc, const char* const* argv) {
  LaunchFlags flags;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == "--dev") flags.dev = true;
    if (arg == "--automation") flags.automation = true;
    if (arg == "--new-entry") flags.newEntry = true;
  }
  return flags;
}

std::string startUrlFor(const LaunchFlags& flags) {
  // The interface opens Log time once the vault is open, and takes the word
  // off the address.
  return std::string(flags.dev ? kDevStartPage : kStartPage) + (flags.newEntry ? "#/time?new=entry" : "");
}

std::variant<AppConfig, StartupFailure> buildOnWorker(const std::function<AppConfig()>& build,
                                                      std::size_t stackSize) {
  // The job lives on this stack and the thread writes to it, so the join below must come before
  // any return once the thread runs.
  WorkerJob job{&build, std::nullopt, {}};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return StartupFailure{std::string(kThreadFailure)};
  pthread_t thread;
  // A stack size the system rejects fails the first test, and no thread is started.
  const bool created = pthread_attr_setstacksize(&attr, stackSize) == 0 &&
                       pthread_create(&thread, &attr, runJob, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return StartupFailure{std::string(kThreadFailure)};
  pthread_join(thread, nullptr);
  if (!job.config) return StartupFailure{job.error};
  return std::move(*job.config);
}

}  // namespace sarn::host
