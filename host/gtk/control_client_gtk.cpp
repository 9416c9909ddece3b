// The command-line side of the timer's bus interface: `sarn-time --start`,
// `--stop`, `--toggle`, `--status` and `--new-entry` call the window that owns
// app.sarn.Time and print one line; a plain launch with a window open brings
// that window forward instead of opening another.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop_backends.h"

namespace sarn::host {
namespace {

constexpr const char* kInterface = "app.sarn.Time";
// A relayed call waits for the page's save; a slow disk may take a while.
constexpr int kCallTimeoutMs = 30000;
// A window that owns the name but has not put its interface on the bus yet is
// asked again for this long; so is a window opened for a command, until it
// owns the name.
constexpr gint64 kStartingMs = 60000;
constexpr unsigned kRetryUs = 100000;

void printLine(FILE* to, const std::string& line) { std::fprintf(to, "%s\n", line.c_str()); }

// Tells an absent window from one that failed to answer. Both codes mean that nobody owns the bus
// name; a timeout or a refusal matches neither, so it is reported to the person and not taken for
// "not running".
bool noWindow(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

// The owner is between taking the name and putting its interface on the bus.
bool stillStarting(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE);
}

// Calls `method` on the window; asks again while it is still starting and,
// with `waitForOwner`, while nothing owns the name yet (a window is opening).
// `opening` is the process opened for the call (0: none); once it has ended
// there is no window to wait for.
GVariant* callWindow(GDBusConnection* bus, const char* method, GVariant* parameters, const GVariantType* answer,
                     bool waitForOwner, GError** error, GPid opening = 0) {
  if (parameters != nullptr) g_variant_ref_sink(parameters);
  const gint64 until = g_get_monotonic_time() + kStartingMs * 1000;
  GVariant* reply = nullptr;
  for (;;) {
    reply = g_dbus_connection_call_sync(bus, kBusName, kBusPath, kInterface, method, parameters, answer,
                                        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, error);
    if (reply != nullptr || g_get_monotonic_time() > until) break;
    if (!stillStarting(*error)) {
      if (!waitForOwner || !noWindow(*error)) break;
      // Nothing owns the name yet: the opened process is on its way, unless
      // it has ended (no display, or another window took the launch over
      // and was there already).
      int ended = 0;
      if (opening > 0 && waitpid(opening, &ended, WNOHANG) == opening) opening = -1;
      else if (opening < 0) break;
    }
    g_clear_error(error);
    g_usleep(kRetryUs);
  }
  if (parameters != nullptr) g_variant_unref(parameters);
  return reply;
}

// The launch's own token for the window manager to let the window come to
// the front (Wayland and X11 startup notification).
std::string activationToken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* token = std::getenv(name);
    if (token != nullptr && *token != '\0') return token;
  }
  return "";
}

// Rebuilds a TimerStatus from the reply's key/value dictionary. A missing or "locked" state
// returns the status as constructed, and any other missing key leaves its field untouched. A state
// other than "running" or "locked" counts as stopped.
TimerStatus statusOf(GVariant* dictionary, std::int64_t nowMs) {
  TimerStatus status;
  const gchar* text = nullptr;
  if (!g_variant_lookup(dictionary, "state", "&s", &text)) return status;
  const std::string_view state = text;
  if (state == "locked") return status;
  status.state = state == "running" ? TimerState::Running : TimerState::Stopped;
  if (g_variant_lookup(dictionary, "description", "&s", &text)) status.description = text;
  if (g_variant_lookup(dictionary, "project", "&s", &text)) status.project = text;
  if (g_variant_lookup(dictionary, "start", "&s", &text)) status.start = text;
  gint64 number = 0;
  // The bus carries elapsed seconds, the status a start instant: with nowMs 1,000,000 and elapsed
  // 90, startMs becomes 910,000.
  if (g_variant_lookup(dictionary, "elapsed", "x", &number)) status.startMs = nowMs - number * 1000;
  if (g_variant_lookup(dictionary, "today", "x", &number)) status.todayMinutes = number;
  if (g_variant_lookup(dictionary, "week", "x", &number)) status.weekMinutes = number;
  return status;
}

int printStatus(const ControlRequest& request, const TimerStatus& status, std::int64_t nowMs) {
  switch (request.output) {
    case StatusOutput::Json: printLine(stdout, statusJson(status, nowMs)); break;
    case StatusOutput::Line: printLine(stdout, statusLine(status, nowMs)); break;
    case StatusOutput::Format: {
      const auto out = formatStatus(request.format, status, nowMs);
      // Index 1 holds the complaint about the person's format string, so it goes to stderr with
      // the usage exit code and stdout stays empty.
      if (out.index() == 1) {
        printLine(stderr, std::get<1>(out));
        return kExitUsage;
      }
      printLine(stdout, std::get<0>(out));
      break;
    }
  }
  return kExitOk;
}

}  // namespace

namespace {

int carryOut(GDBusConnection* bus, const ControlRequest& request, bool waitForOwner, bool* noOwner, GPid opening = 0) {
  const char* method = "Status";
  GVariant* parameters = nullptr;
  const GVariantType* answer = G_VARIANT_TYPE("(s)");
  switch (request.action) {
    case ControlAction::Start:
      method = "Start";
      parameters = g_variant_new("(s)", request.text.c_str());
      break;
    case ControlAction::Stop: method = "Stop"; break;
    case ControlAction::Toggle: method = "Toggle"; break;
    case ControlAction::NewEntry: method = "NewEntry"; break;
    default:
      answer = G_VARIANT_TYPE("(a{sv})");
      break;
  }
  GError* error = nullptr;
  GVariant* reply = callWindow(bus, method, parameters, answer, waitForOwner, &error, opening);
  if (reply == nullptr) {
    if (noWindow(error)) {
      g_error_free(error);
      *noOwner = true;
      return kExitNoWindow;
    }
    const bool locked = g_dbus_error_is_remote_error(error) != FALSE &&
                        std::string_view(g_dbus_error_get_remote_error(error)) == "app.sarn.Time.Error.Locked";
    g_dbus_error_strip_remote_error(error);
    printLine(stderr, error->message);
    g_error_free(error);
    return locked ? kExitLocked : kExitRefused;
  }
  int status = kExitOk;
  if (request.action == ControlAction::Status) {
    GVariant* dictionary = g_variant_get_child_value(reply, 0);
    const std::int64_t now = g_get_real_time() / 1000;
    status = printStatus(request, statusOf(dictionary, now), now);
    g_variant_unref(dictionary);
  } else {
    const gchar* message = nullptr;
    g_variant_get(reply, "(&s)", &message);
    printLine(stdout, message);
  }
  g_variant_unref(reply);
  return status;
}

GDBusConnection* sessionBus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) g_error_free(error);
  return bus;
}

}  // namespace

std::optional<int> sendToRunningWindow(const ControlRequest& request) {
  GDBusConnection* bus = sessionBus();
  if (bus == nullptr) return std::nullopt;
  bool noOwner = false;
  const int status = carryOut(bus, request, false, &noOwner);
  g_object_unref(bus);
  if (noOwner) return std::nullopt;
  return status;
}

std::optional<int> claimOrHandOver(const ControlRequest& request) {
  GDBusConnection* bus = sessionBus();
  if (bus == nullptr) return std::nullopt;
  // DBUS_NAME_FLAG_DO_NOT_QUEUE: the name now, or not at all. Two launches at
  // once: the bus gives it to one.
  GError* error = nullptr;
  GVariant* claimed = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", kBusName, 4u), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (claimed == nullptr) {
    g_error_free(error);
    g_object_unref(bus);
    return std::nullopt;
  }
  guint32 answer = 0;
  g_variant_get(claimed, "(u)", &answer);
  g_variant_unref(claimed);
  // 1: this process owns the name now; 4: it did already. The connection is
  // the process's shared one and stays open (this reference is kept) so the
  // name stays ours until the window's services take it over.
  if (answer == 1 || answer == 4) return std::nullopt;

  int status = kExitOk;
  if (request.action == ControlAction::NewEntry) {
    bool noOwner = false;
    status = carryOut(bus, request, false, &noOwner);
    if (noOwner) {
      g_object_unref(bus);
      return std::nullopt;
    }
  } else {
    GVariant* reply = callWindow(bus, "Present", g_variant_new("(s)", activationToken().c_str()), nullptr, false,
                                 &error);
    if (reply == nullptr) {
      // A window that cannot be asked (gone meanwhile, or another build that
      // does not know Present): this launch opens its own.
      g_error_free(error);
      g_object_unref(bus);
      return std::nullopt;
    }
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return status;
}

int openInBackgroundAndSend(const ControlRequest& request, const std::vector<std::string>& launchArgs) {
  GDBusConnection* bus = sessionBus();
  if (bus == nullptr) {
    printLine(stderr, "Could not start the local application");
    return kExitRefused;
  }
  // The window runs on its own: a session of its own, no terminal, nothing
  // of this command's input or output, so the terminal is free at once.
  std::vector<std::string> words = {"/proc/self/exe"};
  words.insert(words.end(), launchArgs.begin(), launchArgs.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char program[4096];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) {
    g_object_unref(bus);
    printLine(stderr, "Could not start the local application");
    return kExitRefused;
  }
  program[length] = '\0';
  argv[0] = program;
  GError* error = nullptr;
  GPid opening = 0;
  const gboolean spawned = g_spawn_async(
      nullptr, argv.data(), nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL | G_SPAWN_DO_NOT_REAP_CHILD),
      [](gpointer) { setsid(); }, nullptr, &opening, &error);
  if (spawned == FALSE) {
    printLine(stderr, "Could not start the local application");
    g_error_free(error);
    g_object_unref(bus);
    return kExitRefused;
  }
  bool noOwner = false;
  int status = carryOut(bus, request, true, &noOwner, opening);
  if (noOwner) {
    printLine(stderr, "Could not start the local application");
    status = kExitRefused;
  }
  g_object_unref(bus);
  return status;
}

}  // namespace sarn::host
