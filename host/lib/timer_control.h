#pragma once
// Reaching the timer from outside the window: the session-bus interface
// `app.sarn.Time` and the command-line options that call it. The page owns
// the timer; the host relays calls to it and keeps the last status the page
// reported, so Status answers at once and a locked vault tells nothing.
#include <cstdint>
#include <functional>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell.h"

namespace sarn::host {

inline constexpr std::string_view kLockedMessage = "Unlock Sarn Time first";
// A status or timer command with no window open.
inline constexpr std::string_view kNotOpenMessage = "Sarn Time is not open";
inline constexpr std::string_view kNotOpenJson = R"({"open": false})";
// The page event that carries a call from outside the window.
inline constexpr std::string_view kTimerCallEvent = "sarn-timer-call";

enum class TimerState { Locked, Stopped, Running };
std::string_view timerStateName(TimerState state);

struct TimerStatus {
  TimerState state = TimerState::Locked;
  std::string description;
  std::string project;
  std::string start;           // instant the running entry started, "" when stopped
  std::int64_t startMs = 0;    // the same moment, milliseconds since the epoch
  std::int64_t todayMinutes = 0;
  std::int64_t weekMinutes = 0;
  std::string last;            // the last entry's description, to start again

  bool operator==(const TimerStatus&) const = default;
};

// Seconds the running timer has run at `nowMs` (0 unless running).
std::int64_t elapsedSeconds(const TimerStatus& status, std::int64_t nowMs);

// Elapsed time as H:MM:SS.
std::string elapsedText(std::int64_t seconds);

// The status as a JSON object. Locked: {"state":"locked"} and nothing else.
std::string statusJson(const TimerStatus& status, std::int64_t nowMs);

// One line for a person: "Running · Write report · Acme · 0:15:02",
// "Stopped · today 2:10", "locked".
std::string statusLine(const TimerStatus& status, std::int64_t nowMs);

// Fills {state} {description} {project} {start} {elapsed} {today} {week}
// (elapsed as H:MM:SS, today and week as H:MM) and the escapes "{{", "}}".
// Locked: every field but {state} is empty. Unknown names are an error.
std::variant<std::string, std::string> formatStatus(std::string_view format, const TimerStatus& status,
                                                    std::int64_t nowMs);

// The page's report of its status (an object with `state` and the fields).
std::optional<TimerStatus> statusFromJson(std::string_view json);

// ---- command-line options -----------------------------------------------------

enum class ControlAction { None, Start, Stop, Toggle, Status, NewEntry, Help };
enum class StatusOutput { Line, Json, Format };

struct ControlRequest {
  ControlAction action = ControlAction::None;
  std::string text;      // --start TEXT
  StatusOutput output = StatusOutput::Line;
  std::string format;    // --status --format TEMPLATE
};

// Exit statuses of a control command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // the command ran and failed (its message printed)
inline constexpr int kExitLocked = 2;
inline constexpr int kExitNoWindow = 3;
inline constexpr int kExitBadOption = 2;  // an unknown option or a misused one
inline constexpr int kExitUsage = 64;     // a status template that cannot be filled

// Reads the command line: the control options, --help, and the launch flags
// (--dev, --automation), which are left to readLaunchFlags. Anything else is
// refused; the error is a usage message naming the word.
std::variant<ControlRequest, std::string> parseControlArgs(int argc, const char* const* argv);

// What --help prints: every option, one line each.
std::string_view usageText();

// ---- calls relayed to the page ---------------------------------------------------

struct TimerReply {
  bool ok = false;
  std::string message;  // what happened, or why not, in the system's words
};
using TimerReplyFn = std::function<void(const TimerReply&)>;

// The page command through which the page reports its status and answers
// relayed calls: {action:"status", status:{…}}, {action:"reply", id, ok,
// message} or {action:"lock-screen"}.
struct TimerStatusReport {
  TimerStatus status;
};
struct TimerCallReply {
  std::uint64_t id = 0;
  TimerReply reply;
};
// The page shows the lock screen (a protected vault waits for its passphrase).
struct TimerLockScreen {};
std::variant<TimerStatusReport, TimerCallReply, TimerLockScreen, std::string> decodeTimerArgs(std::string_view argsJson);

class TimerRelay {
 public:
  // `send` hands the page a call (the script to evaluate in it); `changed`
  // hears every status change.
  TimerRelay(std::function<void(const std::string& script)> send, std::function<void(const TimerStatus&)> changed)
      : send_(std::move(send)), changed_(std::move(changed)) {}

  const TimerStatus& status() const { return status_; }
  bool locked() const { return status_.state == TimerState::Locked; }

  // A call from outside: `command` is the page's command id, `text` its text.
  // Calls reach the page one at a time, each once the one before it has been
  // answered, so each runs on the state the one before it left. Until the
  // page first says where it stands (the window is still opening) they wait;
  // a protected vault's lock screen answers them with the locked message, and
  // none runs unseen after the unlock. Later, locked: refused at once.
  void call(std::string_view command, std::string_view text, TimerReplyFn done);

  // The page went away (a reload to the lock screen, a new document): it is
  // locked until it reports again, and calls in flight are refused.
  void pageGone();

  // Answers a checked call of the page command.
  InvokeResult handle(std::string_view argsJson);

 private:
  struct Call {
    std::string command, text;
    TimerReplyFn done;
  };
  void setStatus(const TimerStatus& status);
  // Sends the next waiting call when none is in flight (or refuses them all
  // while locked).
  void pump();

  std::function<void(const std::string&)> send_;
  std::function<void(const TimerStatus&)> changed_;
  TimerStatus status_;
  // The page has opened the vault or shown its lock screen since the window opened.
  bool settled_ = false;
  std::deque<Call> queue_;
  std::optional<std::uint64_t> inFlight_;
  TimerReplyFn inFlightDone_;
  std::uint64_t nextId_ = 1;
};

}  // namespace sarn::host
