#pragma once
// The desktop window shell the host runs in: one window hosting the system web
// view. Public methods are non-virtual and call the protected *_impl methods a
// backend implements (GTK + WebKitGTK in gtk/shell_gtk.cpp; a Win32 + WebView2
// backend fits the same interface).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config.h"

namespace sarn::host {

enum class ResizeEdge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

// Completion of a window operation: an error text, or nothing on success.
using WindowDone = std::function<void(std::optional<std::string> error)>;

// Completion of saving the page as a PDF: the saved path, or the error text.
struct PdfResult {
  bool ok = false;
  std::string text;
};
using PdfDone = std::function<void(PdfResult)>;

// Completion of choosing a folder: its path, or nothing when the person cancelled.
using FolderDone = std::function<void(std::optional<std::string> path)>;

struct MaximizedState {
  bool maximized = false;
  std::optional<std::string> error;
};

// A page's call of a host command through the invoke bridge.
struct InvokeRequest {
  std::string command;
  std::string argsJson;            // JSON text of the arguments object
  std::string label;               // label of the calling web view
  std::optional<std::string> url;  // its current address, when readable
};

struct InvokeResult {
  bool ok = false;
  std::string text;  // JSON text of the answer, or the error text
};

using InvokeReply = std::function<void(InvokeResult)>;

class Shell;

enum class CloseDecision { Allow, Prevent };

// What the host registers with the shell.
struct ShellHooks {
  std::function<bool(std::string_view url)> allowNavigation;
  std::string initScript;  // run at document start in the top frame of every page
  std::function<void(Shell&, const InvokeRequest&, InvokeReply)> invoke;
  std::function<CloseDecision(Shell&)> closeRequested;
  // A new document starts loading in the window (a reload, the lock screen).
  std::function<void()> pageLoading;
};

struct ShellOptions {
  std::string startUrl;
  bool devMode = false;
  // Lets WebKitWebDriver (or another driver) control the window; never on in
  // a normal run.
  bool automation = false;
};

class Shell {
 public:
  virtual ~Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs the event loop; returns the process status once the window is gone.
  int run() { return run_impl(); }
  // Evaluates `script` in the window's page; failures are ignored.
  void evaluate(std::string_view script) { evaluate_impl(script); }
  MaximizedState maximized() { return maximized_impl(); }
  void minimize(WindowDone done) { minimize_impl(std::move(done)); }
  // Completes once the window manager has applied the change (or gave up).
  void setMaximized(bool maximized, WindowDone done) { setMaximized_impl(maximized, std::move(done)); }
  // Starts a system move or resize with the mouse button last pressed.
  void beginMove(WindowDone done) { beginMove_impl(std::move(done)); }
  void beginResize(ResizeEdge edge, WindowDone done) { beginResize_impl(edge, std::move(done)); }
  // Destroys the window at once, without another close request.
  void destroyWindow() { destroyWindow_impl(); }
  // Prints the page as it prints (its print stylesheet, A4) to a PDF named
  // `name` in the download folder, under a free name; never over a file.
  void printPdf(const std::string& name, PdfDone done) { printPdf_impl(name, std::move(done)); }
  // Brings the window to the front (a second launch asked for it), with that
  // launch's activation token when it has one.
  void present(const std::string& token = {}) { present_impl(token); }
  // Asks the window to close, as its close button does (the page saves first).
  void requestClose() { requestClose_impl(); }
  // Lets the person choose a folder in the desktop's own dialog.
  void chooseFolder(const std::string& title, FolderDone done) { chooseFolder_impl(title, std::move(done)); }

 protected:
  Shell() = default;
  virtual int run_impl() = 0;
  virtual void evaluate_impl(std::string_view script) = 0;
  virtual MaximizedState maximized_impl() = 0;
  virtual void minimize_impl(WindowDone done) = 0;
  virtual void setMaximized_impl(bool maximized, WindowDone done) = 0;
  virtual void beginMove_impl(WindowDone done) = 0;
  virtual void beginResize_impl(ResizeEdge edge, WindowDone done) = 0;
  virtual void destroyWindow_impl() = 0;
  virtual void printPdf_impl(const std::string&, PdfDone done) {
    done({false, "Saving as PDF is not available in this window"});
  }
  virtual void present_impl(const std::string&) {}
  virtual void requestClose_impl() {}
  virtual void chooseFolder_impl(const std::string&, FolderDone done) { done(std::nullopt); }
};

// Creates the platform's shell with the window of `config`, or returns null if
// the window system or the web view runtime cannot be started.
std::unique_ptr<Shell> createShell(const AppConfig& config, ShellHooks hooks, const ShellOptions& options);

// The forms of the app origin this platform's shell serves. The GTK shell
// serves only its custom scheme; a WebView2 shell serves the web forms too.
OriginForms shellOriginForms();

}  // namespace sarn::host
