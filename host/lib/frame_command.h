#pragma once
// The frame command `velto_window`: the page moves, sizes, minimizes,
// maximizes and finally destroys its own window through it.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "config.h"
#include "shell.h"

namespace sarn::host {

enum class WindowAction {
  State,
  Minimize,
  ToggleMaximize,
  Close,
  Drag,
  ResizeNorth,
  ResizeSouth,
  ResizeEast,
  ResizeWest,
  ResizeNorthEast,
  ResizeNorthWest,
  ResizeSouthEast,
  ResizeSouthWest,
};

inline constexpr std::string_view kCallerRefused = "Only the local main window can control its frame";
inline constexpr std::string_view kCommandCallerRefused = "Only the local main window can use this command";

// A host command besides the frame command. It runs only for a caller that
// passed the same check as the frame command (app origin, window label).
using CommandHandler = std::function<void(Shell&, const InvokeRequest&, const InvokeReply&)>;

std::optional<WindowAction> windowActionFromName(std::string_view name);
std::string_view windowActionName(WindowAction action);
std::optional<ResizeEdge> resizeEdgeOf(WindowAction action);

// Reads {action} from the arguments' JSON text; the error is the bridge's
// argument error.
std::variant<WindowAction, std::string> decodeFrameArgs(std::string_view argsJson);

// The host's side of the invoke bridge and of the window's close request.
class Host {
 public:
  explicit Host(const AppConfig& config, std::string closeRequestScript)
      : config_(config), closeRequestScript_(std::move(closeRequestScript)) {}

  // Answers a page's command: `velto_window`, `velto_print_pdf` and the added
  // commands; any other is not handled.
  void invoke(Shell& shell, const InvokeRequest& request, const InvokeReply& reply) const;

  // Adds a command; the configuration must grant it to the main window.
  void addCommand(std::string name, CommandHandler handler) { commands_[std::move(name)] = std::move(handler); }

  // A close request of the window: keep it open and ask the page to save and
  // close itself.
  CloseDecision closeRequested(Shell& shell) const;

 private:
  void frameCommand(Shell& shell, const InvokeRequest& request, const InvokeReply& reply) const;

  const AppConfig& config_;
  std::string closeRequestScript_;
  std::map<std::string, CommandHandler, std::less<>> commands_;
};

}  // namespace sarn::host
