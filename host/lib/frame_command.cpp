/*
 * Routes page commands and carries out window actions. Host::invoke sends the frame and print
 * commands to their own functions and looks others up among the registered handlers, running one
 * only if the configuration allows the caller. A frame command is decoded, checked against the
 * caller and handed to the shell; its reply is the maximized state or an error text. A close
 * request to the host only runs a script in the page, and the close action is what destroys the
 * window.
 */
#include "frame_command.h"

#include "print_command.h"

#include <array>
#include <nlohmann/json.hpp>

namespace sarn::host {
namespace {

struct ActionName {
  WindowAction action;
  std::string_view name;
};

// Searched both by name and by action, so each may appear only once. An action left out could not
// be requested, and windowActionName would give an empty name for it.
constexpr std::array<ActionName, 13> kActions = {{
    {WindowAction::State, "state"},
    {WindowAction::Minimize, "minimize"},
    {WindowAction::ToggleMaximize, "toggle-maximize"},
    {WindowAction::Close, "close"},
    {WindowAction::Drag, "drag"},
    {WindowAction::ResizeNorth, "resize-north"},
    {WindowAction::ResizeSouth, "resize-south"},
    {WindowAction::ResizeEast, "resize-east"},
    {WindowAction::ResizeWest, "resize-west"},
    {WindowAction::ResizeNorthEast, "resize-north-east"},
    {WindowAction::ResizeNorthWest, "resize-north-west"},
    {WindowAction::ResizeSouthEast, "resize-south-east"},
    {WindowAction::ResizeSouthWest, "resize-south-west"},
}};

std::string argumentError(std::string_view detail) {
  return "invalid args for command velto_window: " + std::string(detail);
}

InvokeResult answer(bool maximized) {
  return {true, nlohmann::json{{"maximized", maximized}}.dump()};
}

InvokeResult failure(std::string text) { return {false, std::move(text)}; }

// Reads the state after an action and answers with it.
void answerState(Shell& shell, const InvokeReply& reply) {
  const auto state = shell.maximized();
  reply(state.error ? failure(*state.error) : answer(state.maximized));
}

}  // namespace

std::optional<WindowAction> windowActionFromName(std::string_view name) {
  for (const auto& entry : kActions) {
    if (entry.name == name) return entry.action;
  }
  return std::nullopt;
}

std::string_view windowActionName(WindowAction action) {
  for (const auto& entry : kActions) {
    if (entry.action == action) return entry.name;
  }
  return {};
}

std::optional<ResizeEdge> resizeEdgeOf(WindowAction action) {
  switch (action) {
    case WindowAction::ResizeNorth: return ResizeEdge::North;
    case WindowAction::ResizeSouth: return ResizeEdge::South;
    case WindowAction::ResizeEast: return ResizeEdge::East;
    case WindowAction::ResizeWest: return ResizeEdge::West;
    case WindowAction::ResizeNorthEast: return ResizeEdge::NorthEast;
    case WindowAction::ResizeNorthWest: return ResizeEdge::NorthWest;
    case WindowAction::ResizeSouthEast: return ResizeEdge::SouthEast;
    case WindowAction::ResizeSouthWest: return ResizeEdge::SouthWest;
    default: return std::nullopt;
  }
}

std::variant<WindowAction, std::string> decodeFrameArgs(std::string_view argsJson) {
  const auto args = nlohmann::json::parse(argsJson, nullptr, false);
  if (args.is_discarded() || !args.is_object()) {
    return argumentError("expected an object with \"action\"");
  }
  const auto it = args.find("action");
  // A null "action" counts as missing; other values that are not text get a message of their own.
  if (it == args.end() || it->is_null()) return argumentError("missing \"action\"");
  if (!it->is_string()) return argumentError("\"action\" must be a text");
  const auto& name = it->get_ref<const std::string&>();
  if (const auto action = windowActionFromName(name)) return *action;
  // Dumping the name as JSON quotes and escapes it, so line breaks or quotes inside it cannot
  // garble the message.
  return argumentError("unknown action " + nlohmann::json(name).dump());
}

void Host::invoke(Shell& shell, const InvokeRequest& request, const InvokeReply& reply) const {
  if (request.command == kFrameCommand) {
    frameCommand(shell, request, reply);
    return;
  }
  if (request.command == kPrintCommand) {
    printCommand(shell, config_, request, reply);
    return;
  }
  // The lookup comes before the permission check, so an unregistered command is reported as not
  // found whoever calls it.
  const auto handler = commands_.find(request.command);
  if (handler == commands_.end()) {
    reply(failure("command " + request.command + " not found"));
    return;
  }
  // Without an address there is no origin to check, so the request is refused before allowsCommand
  // is asked.
  if (!request.url || !config_.allowsCommand(request.command, request.label, *request.url)) {
    reply(failure(std::string(kCommandCallerRefused)));
    return;
  }
  handler->second(shell, request, reply);
}

void Host::frameCommand(Shell& shell, const InvokeRequest& request, const InvokeReply& reply) const {
  // Arguments are decoded before the caller is checked, so when both are wrong the argument error
  // is the one returned.
  const auto decoded = decodeFrameArgs(request.argsJson);
  if (const auto* error = std::get_if<std::string>(&decoded)) {
    reply(failure(*error));
    return;
  }
  if (!request.url || !config_.allowsCommand(kFrameCommand, request.label, *request.url)) {
    reply(failure(std::string(kCallerRefused)));
    return;
  }

  const WindowAction action = std::get<WindowAction>(decoded);
  // The reply is copied and the shell held by reference, so this can run after the method has
  // returned, as long as the shell still exists. The state is read only when the action gave no
  // error.
  auto finish = [&shell, reply](std::optional<std::string> error) {
    if (error) {
      reply(failure(*error));
    } else {
      answerState(shell, reply);
    }
  };
  switch (action) {
    case WindowAction::State:
      answerState(shell, reply);
      return;
    case WindowAction::Minimize:
      shell.minimize(finish);
      return;
    case WindowAction::ToggleMaximize: {
      // The target is the opposite of the state read here; if the read fails, the window is left
      // as it is.
      const auto state = shell.maximized();
      if (state.error) {
        reply(failure(*state.error));
        return;
      }
      shell.setMaximized(!state.maximized, finish);
      return;
    }
    case WindowAction::Close: {
      // The page is gone once the window is; answer with the last state first.
      const auto state = shell.maximized();
      // A failed read does not stop the closing; it is answered as not maximized.
      reply(answer(!state.error && state.maximized));
      shell.destroyWindow();
      return;
    }
    case WindowAction::Drag:
      shell.beginMove(finish);
      return;
    default:
      // The five other actions have cases above, so only the eight resizes arrive here and the
      // edge is present. A new action that is not a resize needs its own case, or this would
      // dereference an empty optional.
      shell.beginResize(*resizeEdgeOf(action), finish);
      return;
  }
}

CloseDecision Host::closeRequested(Shell& shell) const {
  // The close is prevented whatever the script does, so the window stays until a close action
  // comes in through frameCommand.
  shell.evaluate(closeRequestScript_);
  return CloseDecision::Prevent;
}

}  // namespace sarn::host
