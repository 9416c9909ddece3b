/*
 * Carries timer commands from the command line to the page and the timer's status back out.
 * parseControlArgs() turns options into a request, and statusJson(), statusLine() and
 * formatStatus() turn a status into output. TimerRelay sits between callers and the page: call()
 * queues a command, pump() sends one at a time as a window event, and handle() takes the page's
 * reply or status report and lets the next one go. Its methods share the last status, the queue,
 * the call in flight and a flag that says whether the page has shown its state yet.
 */
#include "timer_control.h"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "config.h"

namespace sarn::host {
namespace {

// Hours are not wrapped at a day: 3725 seconds give "1:02:05", or "1:02" without seconds, and
// 90000 give "25:00:00". Negative input counts as 0.
std::string clockText(std::int64_t totalSeconds, bool withSeconds) {
  if (totalSeconds < 0) totalSeconds = 0;
  std::array<char, 32> text{};
  if (withSeconds) {
    std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld", static_cast<long long>(totalSeconds / 3600),
                  static_cast<long long>(totalSeconds / 60 % 60), static_cast<long long>(totalSeconds % 60));
  } else {
    std::snprintf(text.data(), text.size(), "%lld:%02lld", static_cast<long long>(totalSeconds / 3600),
                  static_cast<long long>(totalSeconds / 60 % 60));
  }
  return text.data();
}

std::string timerArgumentError(std::string_view detail) {
  return "invalid args for command " + std::string(kTimerCommand) + ": " + std::string(detail);
}

// The longest text a status field may carry (a description is at most 500).
constexpr std::size_t kMaxField = 2000;

// A missing or null key is accepted and leaves `out` as it was. False means another type or a text
// over the limit, which counts bytes and not characters.
bool readText(const nlohmann::json& object, const char* key, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string() || it->get_ref<const std::string&>().size() > kMaxField) return false;
  out = it->get<std::string>();
  return true;
}

// A missing key leaves `out` as it was, but unlike in readText() a null is refused, as are
// fractions and negative numbers.
bool readNumber(const nlohmann::json& object, const char* key, std::int64_t& out) {
  const auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0) return false;
  out = it->get<std::int64_t>();
  return true;
}

}  // namespace

std::string_view timerStateName(TimerState state) {
  switch (state) {
    case TimerState::Locked: return "locked";
    case TimerState::Stopped: return "stopped";
    case TimerState::Running: return "running";
  }
  // Reached only by a value outside the enumerators; it then counts as locked, which reveals the
  // least.
  return "locked";
}

std::string elapsedText(std::int64_t seconds) { return clockText(seconds, true); }

// Rounds down to whole seconds: a start at 10000 ms and now at 12999 ms give 2. A clock that
// stands before the start gives 0, not a negative time.
std::int64_t elapsedSeconds(const TimerStatus& status, std::int64_t nowMs) {
  if (status.state != TimerState::Running || nowMs < status.startMs) return 0;
  return (nowMs - status.startMs) / 1000;
}

// A locked status carries its state and nothing else, so no description or total gets out.
std::string statusJson(const TimerStatus& status, std::int64_t nowMs) {
  // The ordered type keeps the keys in the order they are set; the plain one would sort them.
  nlohmann::ordered_json out;
  out["state"] = timerStateName(status.state);
  if (status.state != TimerState::Locked) {
    out["running"] = status.state == TimerState::Running;
    out["description"] = status.description;
    out["project"] = status.project;
    // An empty start is written as null, not as an empty text.
    out["start"] = status.start.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(status.start);
    out["elapsed"] = elapsedSeconds(status, nowMs);
    out["today"] = status.todayMinutes;
    out["week"] = status.weekMinutes;
  }
  // Bytes that are not valid UTF-8 are replaced; the default handling would throw.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string statusLine(const TimerStatus& status, std::int64_t nowMs) {
  switch (status.state) {
    case TimerState::Locked: return "locked";
    // Totals are minutes and clockText() takes seconds: 125 minutes become 7500 seconds and show
    // as "2:05".
    case TimerState::Stopped: return "Stopped · today " + clockText(status.todayMinutes * 60, false);
    case TimerState::Running: {
      std::string line = "Running · " + (status.description.empty() ? std::string("(no description)") : status.description);
      if (!status.project.empty()) line += " · " + status.project;
      return line + " · " + clockText(elapsedSeconds(status, nowMs), true);
    }
  }
  return "locked";
}

// Both alternatives are strings, so only the index tells them apart: 0 is the filled text, 1 the
// error. Build and read the result by index, as access by type does not compile here.
std::variant<std::string, std::string> formatStatus(std::string_view format, const TimerStatus& status,
                                                    std::int64_t nowMs) {
  const bool open = status.state != TimerState::Locked;
  // Nothing means the name is unknown; an empty text means it is known but has no value now. While
  // locked, the known names give empty text, so a misspelt field is still reported.
  const auto field = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "state") return std::string(timerStateName(status.state));
    if (!open && (name == "description" || name == "project" || name == "start" || name == "elapsed" ||
                  name == "today" || name == "week"))
      return std::string();
    if (name == "description") return status.description;
    if (name == "project") return status.project;
    if (name == "start") return status.start;
    if (name == "elapsed") return status.state == TimerState::Running ? clockText(elapsedSeconds(status, nowMs), true) : "";
    if (name == "today") return clockText(status.todayMinutes * 60, false);
    if (name == "week") return clockText(status.weekMinutes * 60, false);
    return std::nullopt;
  };
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // Doubled braces are looked for first, so "{{state}}" comes out as the plain text "{state}"
    // and is not filled in.
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '}') return std::variant<std::string, std::string>(std::in_place_index<1>, "A lone } in the format: write }} for one");
    if (c != '{') {
      out += c;
      continue;
    }
    const auto close = format.find('}', i + 1);
    if (close == std::string_view::npos)
      return std::variant<std::string, std::string>(std::in_place_index<1>, "A { in the format is not closed");
    // The name is taken exactly as written: "{ state }" with spaces, or "{}", is an unknown field.
    const auto name = format.substr(i + 1, close - i - 1);
    const auto value = field(name);
    if (!value) {
      return std::variant<std::string, std::string>(
          std::in_place_index<1>, "Unknown field {" + std::string(name) +
                                      "}: use state, description, project, start, elapsed, today or week");
    }
    // One line: a description never breaks a status bar's line.
    for (char v : *value) out += (v == '\n' || v == '\r') ? ' ' : v;
    // The loop's own step then moves past the closing brace.
    i = close;
  }
  return std::variant<std::string, std::string>(std::in_place_index<0>, out);
}

// Gives nothing unless the whole object is acceptable; one bad field refuses all of it. Unknown
// keys are ignored.
std::optional<TimerStatus> statusFromJson(std::string_view json) {
  const auto value = nlohmann::json::parse(json, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  const auto state = value.find("state");
  if (state == value.end() || !state->is_string()) return std::nullopt;
  TimerStatus status;
  const auto& name = state->get_ref<const std::string&>();
  // A new TimerStatus stands for locked, and any other fields sent along are dropped unread.
  if (name == "locked") return status;
  if (name == "running") {
    status.state = TimerState::Running;
  } else if (name == "stopped") {
    status.state = TimerState::Stopped;
  } else {
    return std::nullopt;
  }
  if (!readText(value, "description", status.description) || !readText(value, "project", status.project) ||
      !readText(value, "start", status.start) || !readNumber(value, "startMs", status.startMs) ||
      !readNumber(value, "today", status.todayMinutes) || !readNumber(value, "week", status.weekMinutes) || !readText(value, "last", status.last))
    return std::nullopt;
  // A stopped timer has no current entry, so whatever was sent for one is cleared. The totals and
  // `last` stay.
  if (status.state == TimerState::Stopped) {
    status.description.clear();
    status.project.clear();
    status.start.clear();
    status.startMs = 0;
  }
  return status;
}

// Returns the request, or the text of the first error found. Options may come in any order, so
// rules between them are checked after the loop. With no options the action stays None.
std::variant<ControlRequest, std::string> parseControlArgs(int argc, const char* const* argv) {
  ControlRequest request;
  bool json = false;
  bool help = false;
  std::optional<std::string> format;
  // Repeating the same action is accepted; a second, different one is an error.
  const auto set = [&request](ControlAction action) -> std::optional<std::string> {
    if (request.action != ControlAction::None && request.action != action)
      return "Give one of --start, --stop, --toggle, --status or --new-entry";
    request.action = action;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    std::optional<std::string> error;
    if (arg == "--start") {
      error = set(ControlAction::Start);
      if (!error) {
        if (i + 1 >= argc) return std::string("--start needs the text to start, like --start \"Write report #acme\"");
        // The next argument is taken whatever it looks like, so "--start --stop" starts a timer
        // with the text "--stop".
        request.text = argv[++i];
      }
    } else if (arg == "--stop") {
      error = set(ControlAction::Stop);
    } else if (arg == "--toggle") {
      error = set(ControlAction::Toggle);
    } else if (arg == "--status") {
      error = set(ControlAction::Status);
    } else if (arg == "--new-entry") {
      error = set(ControlAction::NewEntry);
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--format") {
      if (i + 1 >= argc) return std::string("--format needs a template, like --format \"{description} {elapsed}\"");
      format = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--dev" || arg == "--automation") {
      // launch flags
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "Unknown option " + std::string(arg) + ": see sarn-time --help";
    } else {
      return "Unexpected \"" + std::string(arg) + "\": see sarn-time --help";
    }
    if (error) return *error;
  }
  // Help wins over the chosen action and skips the checks below, but an unknown option has already
  // returned its error from the loop.
  if (help) {
    ControlRequest asked;
    asked.action = ControlAction::Help;
    return asked;
  }
  if ((json || format) && request.action != ControlAction::Status) return std::string("--json and --format go with --status");
  if (json && format) return std::string("Give --json or --format, not both");
  if (json) request.output = StatusOutput::Json;
  // Tests whether the option was given, not whether it has text, so an empty template still
  // selects the format output.
  if (format) {
    request.output = StatusOutput::Format;
    request.format = *format;
  }
  return request;
}

// The raw string is printed as it stands, line breaks included. Options and field names here are
// not tied to the code: keep them in step with parseControlArgs() and formatStatus() by hand.
std::string_view usageText() {
  return R"(Usage: sarn-time [OPTION]

With no option, opens Sarn Time, or brings its open window forward.

  --start TEXT        start the timer ("Write report #acme": #words name a project or add tags)
  --stop              stop the running timer
  --toggle            stop the running timer, or start the one stopped last again
  --status            the timer in one line ("Sarn Time is not open" when no window is open)
      --json          ... as JSON ({"open": false} when no window is open)
      --format TEMPLATE
                      ... as the template filled: {state} {description} {project} {start}
                      {elapsed} {today} {week}; {{ and }} for braces
  --new-entry         open Log time in the window
  --help, -h          this text

--start, --stop and --toggle open the app in the background when no window is
open, then do what was asked.

Exit status: 0 done; 1 refused (the reason is printed); 2 locked ("Unlock Sarn
Time first"), or an unknown or misused option; 3 not open (--status); 64 a
template that cannot be filled.
)";
}

// Sorts a page message into one of three types, or an error text. It changes no state, so
// TimerRelay::handle() acts only on messages that passed every check.
std::variant<TimerStatusReport, TimerCallReply, TimerLockScreen, std::string> decodeTimerArgs(
    std::string_view argsJson) {
  const auto args = nlohmann::json::parse(argsJson, nullptr, false);
  if (args.is_discarded() || !args.is_object()) return timerArgumentError("expected an object with \"action\"");
  const auto action = args.find("action");
  if (action == args.end() || !action->is_string()) return timerArgumentError("\"action\" must be a text");
  const auto& name = action->get_ref<const std::string&>();
  if (name == "status") {
    const auto status = args.find("status");
    // The nested object goes back to text so that statusFromJson() applies its own checks; a
    // missing one ends in the same error as a bad one.
    const auto read = status != args.end() ? statusFromJson(status->dump()) : std::nullopt;
    if (!read) return timerArgumentError("\"status\" must be a status object");
    return TimerStatusReport{*read};
  }
  if (name == "lock-screen") return TimerLockScreen{};
  if (name == "reply") {
    const auto id = args.find("id");
    const auto ok = args.find("ok");
    TimerCallReply reply;
    if (id == args.end() || !id->is_number_unsigned()) return timerArgumentError("\"id\" must be a call number");
    if (ok == args.end() || !ok->is_boolean()) return timerArgumentError("\"ok\" must be true or false");
    reply.id = id->get<std::uint64_t>();
    reply.reply.ok = ok->get<bool>();
    // The message is optional: when it is missing or null the reply keeps its initial text.
    if (!readText(args, "message", reply.reply.message)) return timerArgumentError("\"message\" must be a text");
    return reply;
  }
  // Dumping the name as JSON puts it in quotes and escapes control characters in the error text.
  return timerArgumentError("unknown action " + nlohmann::json(name).dump());
}

// Once the page has settled on being locked, the call is refused at once. Before that it waits in
// the queue, since the window may still be opening. `done` can therefore run before this method
// returns.
void TimerRelay::call(std::string_view command, std::string_view text, TimerReplyFn done) {
  if (settled_ && locked()) {
    done({false, std::string(kLockedMessage)});
    return;
  }
  queue_.push_back(Call{std::string(command), std::string(text), std::move(done)});
  pump();
}

// Sends the next call when nothing is in flight. It does nothing when there is nothing to do, so
// it is run after each change that could let the queue move.
void TimerRelay::pump() {
  if (!settled_ || inFlight_) return;
  if (locked()) {
    // The queue is emptied before the callbacks run, because a callback may use call() again while
    // this loop is going.
    auto waiting = std::move(queue_);
    queue_.clear();
    for (auto& call : waiting) call.done({false, std::string(kLockedMessage)});
    return;
  }
  if (queue_.empty()) return;
  Call next = std::move(queue_.front());
  queue_.pop_front();
  const std::uint64_t id = nextId_++;
  // Noted before send_ runs, so that a reply can be matched even if it arrives during the sending.
  inFlight_ = id;
  inFlightDone_ = std::move(next.done);
  const nlohmann::json detail = {{"id", id}, {"command", next.command}, {"text", next.text}};
  // JSON text is also a valid JavaScript object, so dump() does the escaping of quotes and line
  // breaks in the text. Invalid UTF-8 is replaced, not thrown on.
  send_("window.dispatchEvent(new CustomEvent(\"" + std::string(kTimerCallEvent) + "\", {detail: " +
        detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}));");
}

// The reply to a call in flight can no longer come, so that call is refused here. `settled_` is
// left alone: calls queued before the first page settled keep waiting for the next one, while
// later ones are refused by pump().
void TimerRelay::pageGone() {
  setStatus(TimerStatus{});
  if (inFlight_) {
    auto done = std::move(inFlightDone_);
    inFlight_.reset();
    inFlightDone_ = nullptr;
    done({false, std::string(kLockedMessage)});
  }
  pump();
}

void TimerRelay::setStatus(const TimerStatus& status) {
  // An unchanged status stops here, so repeated reports do not run the change callback again.
  if (status == status_) return;
  status_ = status;
  if (changed_) changed_(status_);
}

InvokeResult TimerRelay::handle(std::string_view argsJson) {
  auto decoded = decodeTimerArgs(argsJson);
  if (auto* error = std::get_if<std::string>(&decoded)) return {false, *error};
  if (std::holds_alternative<TimerLockScreen>(decoded)) {
    // The lock screen is a definite answer, unlike a locked report during opening. It has to be
    // set before pump(), which then refuses the waiting calls instead of holding them.
    settled_ = true;
    setStatus(TimerStatus{});
    pump();
    return {true, "{}"};
  }
  if (auto* report = std::get_if<TimerStatusReport>(&decoded)) {
    setStatus(report->status);
    // A locked report while the window opens is the page still on its way.
    if (!locked()) settled_ = true;
    // Until the page has settled this sends nothing. If a later report says locked, the queued
    // calls are refused, but one in flight still waits for its own reply.
    pump();
    return {true, "{}"};
  }
  const auto& reply = std::get<TimerCallReply>(decoded);
  // Ids only count up, so a late reply to a call that pageGone() already refused does not match
  // the call now in flight.
  if (!inFlight_ || *inFlight_ != reply.id) return {false, timerArgumentError("no call with that \"id\" is waiting")};
  // The slot is cleared before the callback runs, so the callback may use call() and have its
  // command sent at once. The pump() afterwards then finds that call in flight and returns.
  auto done = std::move(inFlightDone_);
  inFlight_.reset();
  inFlightDone_ = nullptr;
  done(reply.reply);
  pump();
  return {true, "{}"};
}

}  // namespace sarn::host
