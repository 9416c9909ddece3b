#pragma once
// The frame command `velto_window`: the page moves, sizes, minimizes,
// maximizes and finally destroys its own window through it.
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

  // Answers a page's command: `velto_window` and `velto_print_pdf`; any other is not handled.
  void invoke(Shell& shell, const InvokeRequest& request, const InvokeReply& reply) const;

  // A close request of the window: keep it open and ask the page to save and
  // close itself.
  CloseDecision closeRequested(Shell& shell) const;

 private:
  void frameCommand(Shell& shell, const InvokeRequest& request, const InvokeReply& reply) const;

  const AppConfig& config_;
  std::string closeRequestScript_;
};

}  // namespace sarn::host
