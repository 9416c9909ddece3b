#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../lib/away_command.h"
#include "../lib/config.h"
#include "../lib/desktop_services.h"
#include "../lib/frame_command.h"
#include "../lib/indicator.h"
#include "../lib/navigation.h"
#include "../lib/notifications.h"
#include "../lib/origins.h"
#include "../lib/timer_control.h"
#include "../lib/scripts.h"
#include "../lib/shell.h"
#include "../lib/sync_folder.h"
#include "../lib/titlebar_script.h"

namespace sarn::host {

extern const EmbeddedTable kAppFiles;

namespace {

[[noreturn]] void fatal(std::string_view message) {
  std::fprintf(stderr, "sarn-time: %.*s\n", static_cast<int>(message.size()), message.data());
  std::exit(1);
}

LaunchFlags readFlags(int argc, char** argv) {
  LaunchFlags flags = readLaunchFlags(argc, argv);
#ifdef SARN_HOST_DEV
  flags.dev = true;
#endif
  return flags;
}

}  // namespace

int run(int argc, char** argv) {
  const LaunchFlags flags = readFlags(argc, argv);

  const auto parsed = parseControlArgs(argc, argv);
  if (const auto* usage = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "sarn-time: %s\n", usage->c_str());
    return kExitBadOption;
  }
  const ControlRequest& control = std::get<ControlRequest>(parsed);
  if (control.action == ControlAction::Help) {
    std::fputs(std::string(usageText()).c_str(), stdout);
    return kExitOk;
  }
  // A window driven by a test's WebDriver is always its own.
  if (!flags.automation) {
    if (control.action == ControlAction::None || control.action == ControlAction::NewEntry) {
      // One window: with one open, it comes forward and this launch ends.
      if (const auto status = claimOrHandOver(control)) return *status;
    } else {
      // --start, --stop, --toggle and --status go to the open window.
      if (const auto status = sendToRunningWindow(control)) return *status;
      if (control.action == ControlAction::Status) {
        std::printf("%s\n", std::string(control.output == StatusOutput::Json ? kNotOpenJson : kNotOpenMessage).c_str());
        return kExitNoWindow;
      }
      // No window: the app opens on its own, and the command runs there.
      std::vector<std::string> launch;
      if (flags.dev) launch.emplace_back("--dev");
      return openInBackgroundAndSend(control, launch);
    }
  }

  // The `local-only` extension: navigation filter and title-bar script.
  const NavigationFilter filter{flags.dev, shellOriginForms()};
  if (text::kTitlebarScript.empty() || text::kTitlebarTail.empty()) {
    fatal("the title-bar script is missing from this build");
  }
  const std::string titlebar = composeTitlebarScript(text::kTitlebarScript, kProductName, text::kTitlebarTail);

  // The configuration is built on a worker with a large stack, joined before
  // the window opens.
  auto built = buildOnWorker([] { return buildAppConfig(kAppFiles, text::kContentSecurityPolicy); });
  if (auto* failure = std::get_if<StartupFailure>(&built)) fatal(failure->message);
  AppConfig config = std::move(std::get<AppConfig>(built));
  config.appOriginForms = shellOriginForms();

  Host host(config, std::string(text::kCloseRequestScript));
  // Away time: the backends report to the service; the page takes the
  // intervals with `sarn_away` after the host's news that one is waiting.
  Shell* window = nullptr;
  AwayService away([&window] {
    if (window != nullptr) {
      window->evaluate("window.dispatchEvent(new CustomEvent(\"" + std::string(kAwayEvent) + "\"));");
    }
  });
  host.addCommand(std::string(kAwayCommand), [&away](Shell&, const InvokeRequest& request, const InvokeReply& reply) {
    reply(away.handle(request.argsJson));
  });
  // The timer from outside the window: calls go to the page, which reports
  // its status back.
  std::unique_ptr<DesktopServices> services;
  TimerRelay timer(
      [&window](const std::string& script) {
        if (window != nullptr) window->evaluate(script);
      },
      [&services](const TimerStatus& status) {
        if (services) services->timerChanged(status);
      });
  host.addCommand(std::string(kTimerCommand), [&timer](Shell&, const InvokeRequest& request, const InvokeReply& reply) {
    reply(timer.handle(request.argsJson));
  });
  // The panel indicator: the page passes on the person's choice.
  IndicatorSetting indicator;
  host.addCommand(std::string(kIndicatorCommand),
                  [&indicator](Shell&, const InvokeRequest& request, const InvokeReply& reply) {
                    reply(indicator.handle(request.argsJson));
                  });
  // Desktop notifications: an action that names a command runs it through
  // the timer's relay, as the session bus and the panel menu do.
  NotificationCenter notifications(NotificationHooks{
      [&window](const std::string& script) {
        if (window != nullptr) window->evaluate(script);
      },
      [&timer](const std::string& command) { timer.call(command, "", [](const TimerReply&) {}); },
      [&window] {
        if (window != nullptr) window->present("");
      },
      [&away] { return away.awayNow(); },
      [&services](const std::string& notice) {
        if (services) services->noticeChanged(notice);
      },
  });
  host.addCommand(std::string(kNotifyCommand),
                  [&notifications](Shell&, const InvokeRequest& request, const InvokeReply& reply) {
                    notifications.handle(request.argsJson, reply);
                  });
  // The sync folder: the page reads and writes it through the host, which
  // tells the page when something in it changed.
  SyncFolder syncFolder(
      watchSyncFolder,
      [&window] {
        if (window != nullptr) {
          window->evaluate("window.dispatchEvent(new CustomEvent(\"" + std::string(kSyncChangedEvent) + "\"));");
        }
      },
      syncHostName());
  host.addCommand(std::string(kSyncCommand), [&syncFolder](Shell& shell, const InvokeRequest& request, const InvokeReply& reply) {
    // Choosing the folder is the desktop's own dialog; everything else is the folder's.
    if (isSyncChooseRequest(request.argsJson)) {
      shell.chooseFolder("Choose the folder to sync through", [reply](std::optional<std::string> path) {
        reply(syncChosenAnswer(path));
      });
      return;
    }
    reply(syncFolder.handle(request.argsJson));
  });
  ShellHooks hooks;
  hooks.pageLoading = [&timer, &notifications] {
    timer.pageGone();
    notifications.pageGone();
  };
  hooks.allowNavigation = [filter](std::string_view url) { return filter.allows(url); };
  hooks.initScript = titlebar;
  hooks.invoke = [&host](Shell& shell, const InvokeRequest& request, InvokeReply reply) {
    host.invoke(shell, request, reply);
  };
  hooks.closeRequested = [&host](Shell& shell) { return host.closeRequested(shell); };

  ShellOptions options;
  options.devMode = flags.dev;
  options.automation = flags.automation;
  options.startUrl = startUrlFor(flags);

  auto shell = createShell(config, std::move(hooks), options);
  if (!shell) fatal("Could not start the local application");
  window = shell.get();
  const auto present = [&window](const std::string& token) {
    if (window != nullptr) window->present(token);
  };
  services = startDesktopServices(DesktopHooks{away, timer, present, indicator,
                                               IndicatorActions{[present] { present(""); }, [&window] {
                                                                  if (window != nullptr) window->requestClose();
                                                                }},
                                               notifications});
  const int status = shell->run();
  services.reset();
  window = nullptr;
  return status;
}

}  // namespace sarn::host
