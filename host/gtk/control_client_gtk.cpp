// The command-line side of the timer's bus interface: `sarn-time --start`,
// `--stop`, `--toggle`, `--status` and `--new-entry` call the window that owns
// app.sarn.Time and print one line.
#include <cstdio>
#include <string>

#include "desktop_backends.h"

namespace sarn::host {
namespace {

constexpr const char* kInterface = "app.sarn.Time";
// A relayed call waits for the page's save; a slow disk may take a while.
constexpr int kCallTimeoutMs = 30000;

void printLine(FILE* to, const std::string& line) { std::fprintf(to, "%s\n", line.c_str()); }

// Tells an absent window from one that failed to answer. Both codes mean that nobody owns the bus
// name; a timeout or a refusal matches neither, so it is reported to the person and not taken for
// "not running".
bool noWindow(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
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

// An empty result means there was no session bus or no window to ask, and run() then opens a
// window or says that none is running. A number is the final exit code, and the process ends with
// it.
std::optional<int> sendToRunningWindow(const ControlRequest& request) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  const char* method = "Status";
  GVariant* parameters = nullptr;
  // GDBus checks the reply against this type and turns a mismatch into an error, so the unpacking
  // below can rely on the shape.
  const GVariantType* answer = G_VARIANT_TYPE("(s)");
  switch (request.action) {
    case ControlAction::Start:
      method = "Start";
      parameters = g_variant_new("(s)", request.text.c_str());
      break;
    case ControlAction::Stop: method = "Stop"; break;
    case ControlAction::Toggle: method = "Toggle"; break;
    case ControlAction::NewEntry: method = "NewEntry"; break;
    // Status lands here: it keeps the preset method name and expects a dictionary, where the other
    // calls expect one message to print.
    default:
      answer = G_VARIANT_TYPE("(a{sv})");
      break;
  }
  GVariant* reply = g_dbus_connection_call_sync(bus, kBusName, kBusPath, kInterface, method, parameters, answer,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    if (noWindow(error)) {
      g_error_free(error);
      return std::nullopt;
    }
    const bool locked = g_dbus_error_is_remote_error(error) != FALSE &&
                        std::string_view(g_dbus_error_get_remote_error(error)) == "app.sarn.Time.Error.Locked";
    // Stripping removes the remote error's name from the message. It has to follow the Locked
    // test, which reads that name, and precede the print, which should show only the readable
    // part.
    g_dbus_error_strip_remote_error(error);
    printLine(stderr, error->message);
    g_error_free(error);
    return locked ? kExitLocked : kExitRefused;
  }
  int status = kExitOk;
  if (request.action == ControlAction::Status) {
    GVariant* dictionary = g_variant_get_child_value(reply, 0);
    // One clock reading serves both statusOf() and the printing, so the time between two readings
    // cannot shift the elapsed time.
    const std::int64_t now = g_get_real_time() / 1000;
    status = printStatus(request, statusOf(dictionary, now), now);
    g_variant_unref(dictionary);
  } else {
    const gchar* message = nullptr;
    // "&s" borrows the string from the reply, so it must be printed before the unref below.
    g_variant_get(reply, "(&s)", &message);
    printLine(stdout, message);
  }
  g_variant_unref(reply);
  return status;
}

}  // namespace sarn::host
