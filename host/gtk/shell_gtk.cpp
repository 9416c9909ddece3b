// The shell on Linux: one GTK 3 window holding a WebKitGTK 4.1 web view.
// The interface is served from the embedded table under the custom scheme
// "sarn" (sarn://localhost/), registered as secure and CORS-enabled so the page
// has IndexedDB, Web Crypto and WebAssembly. Page-to-host calls arrive on the
// script message channel "sarnInvoke" and are answered through its reply.
#include <gtk/gtk.h>
#include <gdk/gdkwayland.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../lib/downloads.h"
#include "print_gtk.h"
#include "../lib/embedded.h"
#include "../lib/origins.h"
#include "../lib/shell.h"
#include "../lib/window_memory.h"

namespace sarn::host {
namespace {

constexpr const char* kInvokeChannel = "sarnInvoke";
// The desktop entry's name (host/desktop/app.sarn.Time.desktop) and icon.
constexpr const char* kDesktopEntryId = "app.sarn.Time";
// How long a maximize or restore may take before the answer reads the state
// as it is then (no window manager answers, for example).
constexpr guint kMaximizeWaitMs = 1000;
// The window's size and place are written this long after it last moved.
constexpr guint kMemoryWriteMs = 400;

// The work areas of the display's monitors.
std::vector<ScreenArea> screenAreas() {
  std::vector<ScreenArea> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return areas;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle r;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
    areas.push_back(ScreenArea{r.x, r.y, r.width, r.height});
  }
  return areas;
}

GdkWindowEdge gdkEdge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::North: return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::South: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::East: return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::West: return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeEdge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

class GtkShell final : public Shell {
 public:
  GtkShell(const AppConfig& config, ShellHooks hooks, ShellOptions options)
      : config_(config), hooks_(std::move(hooks)), options_(std::move(options)) {}

  ~GtkShell() override {
    if (maximizeTimeout_ != 0) g_source_remove(maximizeTimeout_);
    if (destroyIdle_ != 0) g_source_remove(destroyIdle_);
    if (memoryWrite_ != 0) {
      g_source_remove(memoryWrite_);
      remember();
    }
    if (pressEvent_ != nullptr) gdk_event_free(pressEvent_);
    if (window_ != nullptr) {
      g_signal_handlers_disconnect_by_data(window_, this);
      gtk_widget_destroy(window_);
    }
    if (context_ != nullptr) g_object_unref(context_);
  }

  bool start();

 protected:
  int run_impl() override {
    gtk_main();
    return 0;
  }

  void evaluate_impl(std::string_view script) override {
    if (view_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  MaximizedState maximized_impl() override {
    if (window_ == nullptr) return {false, "The window is closed"};
    return {gtk_window_is_maximized(GTK_WINDOW(window_)) != FALSE, std::nullopt};
  }

  void minimize_impl(WindowDone done) override {
    if (window_ == nullptr) return done("The window is closed");
    gtk_window_iconify(GTK_WINDOW(window_));
    done(std::nullopt);
  }

  void setMaximized_impl(bool maximized, WindowDone done) override {
    if (window_ == nullptr) return done("The window is closed");
    if ((gtk_window_is_maximized(GTK_WINDOW(window_)) != FALSE) == maximized) return done(std::nullopt);
    maximizeWaiters_.push_back(std::move(done));
    if (maximized) {
      gtk_window_maximize(GTK_WINDOW(window_));
    } else {
      gtk_window_unmaximize(GTK_WINDOW(window_));
    }
    if (maximizeTimeout_ == 0) {
      maximizeTimeout_ = g_timeout_add(kMaximizeWaitMs, &GtkShell::onMaximizeTimeout, this);
    }
  }

  void beginMove_impl(WindowDone done) override {
    if (window_ == nullptr) return done("The window is closed");
    const Press press = lastPress();
    if (!buttonHeld(press.button)) return done(std::nullopt);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(press.button), press.rootX, press.rootY,
                               press.time);
    releaseInView();
    done(std::nullopt);
  }

  void beginResize_impl(ResizeEdge edge, WindowDone done) override {
    if (window_ == nullptr) return done("The window is closed");
    const Press press = lastPress();
    if (!buttonHeld(press.button)) return done(std::nullopt);
    gtk_window_begin_resize_drag(GTK_WINDOW(window_), gdkEdge(edge), static_cast<gint>(press.button),
                                 press.rootX, press.rootY, press.time);
    releaseInView();
    done(std::nullopt);
  }

  void printPdf_impl(const std::string& name, PdfDone done) override {
    printViewToPdf(view_, downloadFolder(), name, std::move(done));
  }

  void chooseFolder_impl(const std::string& title, FolderDone done) override {
    if (window_ == nullptr) return done(std::nullopt);
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(window_),
                                                               GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Choose", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* held = new FolderDone(std::move(done));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                       std::unique_ptr<FolderDone> finish(static_cast<FolderDone*>(data));
                       std::optional<std::string> path;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                           path = chosen;
                           g_free(chosen);
                         }
                       }
                       g_object_unref(d);
                       (*finish)(path);
                     }),
                     held);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  void present_impl(const std::string& token) override {
    if (window_ == nullptr) return;
    // The launch's token lets the window manager raise the window as the
    // answer to that launch (focus-stealing prevention allows it).
    if (!token.empty()) gtk_window_set_startup_id(GTK_WINDOW(window_), token.c_str());
    gtk_window_present(GTK_WINDOW(window_));
  }

  void requestClose_impl() override {
    if (window_ != nullptr) gtk_window_close(GTK_WINDOW(window_));
  }

  void destroyWindow_impl() override {
    // Called from inside the web view's own message handler: hide now and
    // destroy as soon as that handler has returned.
    if (window_ == nullptr || destroyIdle_ != 0) return;
    gtk_widget_hide(window_);
    destroyIdle_ = g_idle_add(&GtkShell::onDestroyIdle, this);
  }

 private:
  struct Press {
    guint button = 1;
    gint rootX = 0;
    gint rootY = 0;
    guint32 time = GDK_CURRENT_TIME;
  };

  // The press that started a drag or resize in the page: the page's handler
  // runs after GTK saw the press, so the last press on the view is the one.
  Press lastPress() const {
    if (havePress_) return press_;
    Press press;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    if (GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr) {
      gdk_device_get_position(pointer, nullptr, &press.rootX, &press.rootY);
    }
    return press;
  }

  // A move or resize started after the button went up would follow the
  // pointer until the next click; a click that short asks for nothing.
  bool buttonHeld(guint button) const {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr || button < 1 || button > 5) return true;
    GdkModifierType mask{};
    gdk_device_get_state(pointer, gtk_widget_get_window(window_), nullptr, &mask);
    return (mask & (GDK_BUTTON1_MASK << (button - 1))) != 0;
  }

  // The window manager takes the pointer for a move or resize, so the web view
  // never sees the button go up and would take the next press for a drag.
  // Tell it the button was released.
  void releaseInView() {
    if (pressEvent_ == nullptr || view_ == nullptr) return;
    GdkEvent* release = gdk_event_copy(pressEvent_);
    release->type = GDK_BUTTON_RELEASE;
    release->button.state |= static_cast<GdkModifierType>(GDK_BUTTON1_MASK << (release->button.button - 1));
    gtk_widget_event(GTK_WIDGET(view_), release);
    gdk_event_free(release);
    gdk_event_free(pressEvent_);
    pressEvent_ = nullptr;
  }

  void finishMaximizeWaits() {
    if (maximizeTimeout_ != 0) {
      g_source_remove(maximizeTimeout_);
      maximizeTimeout_ = 0;
    }
    auto waiters = std::move(maximizeWaiters_);
    maximizeWaiters_.clear();
    for (auto& done : waiters) done(std::nullopt);
  }

  static gboolean onMaximizeTimeout(gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->maximizeTimeout_ = 0;
    shell->finishMaximizeWaits();
    return G_SOURCE_REMOVE;
  }

  static gboolean onDestroyIdle(gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->destroyIdle_ = 0;
    if (shell->window_ != nullptr) gtk_widget_destroy(shell->window_);
    return G_SOURCE_REMOVE;
  }

  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
      shell->finishMaximizeWaits();
      shell->memory_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
      shell->rememberSoon();
    }
    return FALSE;
  }

  // The normal size and place follow the window while it is not maximized,
  // so that leaving the maximized state restores them.
  static gboolean onConfigure(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    GtkWindow* window = GTK_WINDOW(widget);
    if (gtk_window_is_maximized(window)) return FALSE;
    gtk_window_get_size(window, &shell->memory_.width, &shell->memory_.height);
    gtk_window_get_position(window, &shell->memory_.x, &shell->memory_.y);
    shell->rememberSoon();
    return FALSE;
  }

  void rememberSoon() {
    if (memoryPath_.empty()) return;
    if (memoryWrite_ != 0) g_source_remove(memoryWrite_);
    memoryWrite_ = g_timeout_add(kMemoryWriteMs, &GtkShell::onRememberTimeout, this);
  }

  static gboolean onRememberTimeout(gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->memoryWrite_ = 0;
    shell->remember();
    return G_SOURCE_REMOVE;
  }

  void remember() {
    if (memoryPath_.empty() || memory_.width <= 0 || memory_.height <= 0) return;
    if (!writeWindowMemory(memoryPath_, memory_))
      std::fprintf(stderr, "sarn-time: could not keep the window size in %s\n", memoryPath_.c_str());
  }

  // Opens the window at its remembered size and place, on a screen there is now.
  void placeFromMemory(GtkWindow* window, const WindowConfig& main) {
    gchar* dir = g_build_filename(g_get_user_data_dir(), config_.identifier.c_str(), nullptr);
    g_mkdir_with_parents(dir, 0700);
    gchar* path = g_build_filename(dir, "window.json", nullptr);
    memoryPath_ = path;
    g_free(path);
    g_free(dir);
    const auto memory = readWindowMemory(memoryPath_);
    if (!memory) return;
    const Placement place = placeWindow(*memory, screenAreas(), main.minWidth, main.minHeight);
    memory_ = *memory;
    gtk_window_set_default_size(window, place.width, place.height);
    if (place.x && place.y) {
      gtk_window_set_position(window, GTK_WIN_POS_NONE);
      gtk_window_move(window, *place.x, *place.y);
    }
    if (place.maximized) gtk_window_maximize(window);
  }

  static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if (event->type == GDK_BUTTON_PRESS) {
      shell->press_ = Press{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                            event->time};
      shell->havePress_ = true;
      if (shell->pressEvent_ != nullptr) gdk_event_free(shell->pressEvent_);
      shell->pressEvent_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    }
    return FALSE;
  }

  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if (!shell->hooks_.closeRequested) return FALSE;
    return shell->hooks_.closeRequested(*shell) == CloseDecision::Prevent ? TRUE : FALSE;
  }

  static void onDestroy(GtkWidget*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if (shell->memoryWrite_ != 0) {
      g_source_remove(shell->memoryWrite_);
      shell->memoryWrite_ = 0;
      shell->remember();
    }
    shell->window_ = nullptr;
    shell->view_ = nullptr;
    shell->finishMaximizeWaits();
    gtk_main_quit();
  }

  // On Wayland the compositor matches a window to its desktop entry by the
  // application id, which must be the entry's name (X11 uses the class).
  static void onRealize(GtkWidget* widget, gpointer) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window != nullptr && GDK_IS_WAYLAND_WINDOW(window)) {
      gdk_wayland_window_set_application_id(window, kDesktopEntryId);
    }
  }

  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if (event == WEBKIT_LOAD_STARTED && shell->hooks_.pageLoading) shell->hooks_.pageLoading();
  }

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    const bool allowed = uri != nullptr && shell->hooks_.allowNavigation && shell->hooks_.allowNavigation(uri);
    // There is one window: a page asking for another one gets none.
    if (!allowed || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
    } else {
      webkit_policy_decision_use(decision);
    }
    return TRUE;
  }

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (uri == nullptr || !isAppOrigin(uri) || shell->config_.files == nullptr) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not part of the interface");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    ServedFile served = serve(*shell->config_.files, path != nullptr ? path : "/",
                              shell->config_.contentSecurityPolicy);
    const auto size = static_cast<gint64>(served.body.size());
    auto* body = new std::string(std::move(served.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, served.mimeType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : served.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  static gboolean onInvoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    JSCContext* context = jsc_value_get_context(message);
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    // Answered once, possibly later (a maximize waits for the window manager).
    InvokeReply answer = [reply, context](InvokeResult result) {
      if (result.ok) {
        JSCValue* value = jsc_value_new_from_json(context, result.text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, result.text.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };

    InvokeRequest request;
    request.label = shell->config_.windows.empty() ? std::string() : shell->config_.windows.front().label;
    if (shell->view_ != nullptr) {
      if (const char* uri = webkit_web_view_get_uri(shell->view_)) request.url = uri;
    }
    bool wellFormed = false;
    if (jsc_value_is_object(message)) {
      JSCValue* command = jsc_value_object_get_property(message, "cmd");
      JSCValue* args = jsc_value_object_get_property(message, "args");
      if (jsc_value_is_string(command)) {
        char* name = jsc_value_to_string(command);
        request.command = name;
        g_free(name);
        char* json = jsc_value_is_undefined(args) ? nullptr : jsc_value_to_json(args, 0);
        request.argsJson = json != nullptr ? json : "{}";
        g_free(json);
        wellFormed = true;
      }
      g_object_unref(command);
      g_object_unref(args);
    }
    if (!wellFormed || !shell->hooks_.invoke) {
      answer({false, "The host expects {cmd, args}"});
      return TRUE;
    }
    shell->hooks_.invoke(*shell, request, answer);
    return TRUE;
  }

  // Downloads (backups, CSV files) go to the user's download folder under a
  // name no existing file has; the page is told where each one was saved.
  static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(&GtkShell::onDecideDestination), self);
    g_signal_connect(download, "failed", G_CALLBACK(&GtkShell::onDownloadFailed), self);
    g_signal_connect(download, "finished", G_CALLBACK(&GtkShell::onDownloadFinished), self);
  }

  static std::string downloadFolder() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    gchar* folder = special != nullptr ? g_strdup(special) : g_build_filename(g_get_home_dir(), "Downloads", nullptr);
    g_mkdir_with_parents(folder, 0700);
    std::string out = folder;
    g_free(folder);
    return out;
  }

  static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
    const std::string path = freeDownloadPath(downloadFolder(), safeDownloadName(suggested != nullptr ? suggested : ""),
                                              [](const std::string& candidate) {
                                                return g_file_test(candidate.c_str(), G_FILE_TEST_EXISTS) != FALSE;
                                              });
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
      webkit_download_cancel(download);
      return TRUE;
    }
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
  }

  static void onDownloadFailed(WebKitDownload* download, GError*, gpointer) {
    g_object_set_data(G_OBJECT(download), "sarn-failed", GINT_TO_POINTER(1));
  }

  static void onDownloadFinished(WebKitDownload* download, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    const bool failed = g_object_get_data(G_OBJECT(download), "sarn-failed") != nullptr;
    const char* destination = webkit_download_get_destination(download);
    gchar* path = destination != nullptr ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
    const std::string detail = failed || path == nullptr ? std::string("null") : downloadSavedDetail(path);
    g_free(path);
    shell->evaluate_impl("window.dispatchEvent(new CustomEvent(\"" +
                         std::string(failed ? "sarn-download-failed" : "sarn-download-saved") +
                         "\", {detail: " + detail + "}));");
  }

  // The page turns the web view's menu off outside text fields; whatever menu
  // still opens never offers to leave the page without saving.
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* node = items; node != nullptr; node = node->next) {
      auto* item = static_cast<WebKitContextMenuItem*>(node->data);
      switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
          webkit_context_menu_remove(menu, item);
          break;
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
          if (!shell->options_.devMode) webkit_context_menu_remove(menu, item);
          break;
        default:
          break;
      }
    }
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
  }

  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell->config_.productName.c_str());
    webkit_application_info_set_version(info, 0, 2, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkShell::onAutomationWebView), self);
  }

  static void onAutomationClose(gpointer self) { static_cast<GtkShell*>(self)->destroyWindow_impl(); }

  static WebKitWebView* onAutomationWebView(WebKitAutomationSession*, gpointer self) {
    return static_cast<GtkShell*>(self)->view_;
  }

  const AppConfig& config_;
  ShellHooks hooks_;
  ShellOptions options_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  Press press_;
  bool havePress_ = false;
  GdkEvent* pressEvent_ = nullptr;
  std::vector<WindowDone> maximizeWaiters_;
  guint maximizeTimeout_ = 0;
  guint destroyIdle_ = 0;
  std::string memoryPath_;
  WindowMemory memory_;
  guint memoryWrite_ = 0;
};

bool GtkShell::start() {
  const WindowConfig* main = config_.window(kMainWindowLabel);
  if (main == nullptr) return false;

  // JavaScriptCore's optimizing WebAssembly tier compiles the core's hot
  // functions again at every start and stop of the timer as they warm up:
  // more CPU than the work itself. Without it starting, stopping, opening and
  // unlocking a large vault all cost less (bench/window-bench.mjs --compare).
  // The web process inherits the setting; one set by the person stands.
  g_setenv("JSC_useOMGJIT", "0", FALSE);

  // Persistent storage per user and identifier: $XDG_DATA_HOME/com.velto.time.
  gchar* dataDir = g_build_filename(g_get_user_data_dir(), config_.identifier.c_str(), nullptr);
  gchar* cacheDir = g_build_filename(g_get_user_cache_dir(), config_.identifier.c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", dataDir,
                                                                   "base-cache-directory", cacheDir, nullptr);
  g_free(dataDir);
  g_free(cacheDir);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), &GtkShell::onSchemeRequest, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // (not registered as local: local schemes cannot load module scripts)

  g_signal_connect(context_, "download-started", G_CALLBACK(&GtkShell::onDownloadStarted), this);
  // One page that never navigates away: no caches for browsing between pages.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(&GtkShell::onAutomationStarted), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(hooks_.initScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kInvokeChannel, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::sarnInvoke", G_CALLBACK(&GtkShell::onInvoke),
                   this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, options_.devMode ? TRUE : FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  // The interface is flat panels with little motion. Painted without
  // accelerated compositing it costs far less CPU and memory where there is no
  // GPU (software rendering, virtual machines, remote desktops), and little
  // where there is one. SARN_TIME_COMPOSITING=1 turns compositing back on.
  const char* compositing = g_getenv("SARN_TIME_COMPOSITING");
  webkit_settings_set_hardware_acceleration_policy(settings, compositing != nullptr && std::string_view(compositing) == "1"
                                                                 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                       content, "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkShell::onDecidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkShell::onLoadChanged), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&GtkShell::onButtonPress), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&GtkShell::onContextMenu), this);
  if (options_.automation) {
    // A driver ending its session closes the browsing context.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(&GtkShell::onAutomationClose), this);
  }

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, main->title.c_str());
  gtk_window_set_decorated(window, main->decorations ? TRUE : FALSE);
  gtk_window_set_resizable(window, main->resizable ? TRUE : FALSE);
  gtk_window_set_deletable(window, main->closable ? TRUE : FALSE);
  gtk_window_set_position(window, main->centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_default_size(window, main->width, main->height);
  gtk_window_set_keep_above(window, main->alwaysOnTop ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, main->skipTaskbar ? TRUE : FALSE);
  GdkGeometry hints{};
  hints.min_width = main->minWidth;
  hints.min_height = main->minHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  placeFromMemory(window, *main);

  g_signal_connect(window_, "realize", G_CALLBACK(&GtkShell::onRealize), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShell::onDelete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkShell::onDestroy), this);
  // After GTK's own handler, so gtk_window_is_maximized already tells the new state.
  g_signal_connect_after(window_, "window-state-event", G_CALLBACK(&GtkShell::onWindowState), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkShell::onConfigure), this);

  webkit_web_view_load_uri(view_, options_.startUrl.c_str());
  gtk_widget_show_all(window_);
  if (main->focused) gtk_window_present(window);
  return true;
}

}  // namespace

OriginForms shellOriginForms() { return OriginForms{false}; }

std::unique_ptr<Shell> createShell(const AppConfig& config, ShellHooks hooks, const ShellOptions& options) {
  // The window's class and icon are the desktop entry's, so the window groups
  // under it in docks and task lists (host/desktop/app.sarn.Time.desktop).
  // GTK sets the class from the program name as it starts, so it follows.
  g_set_prgname("sarn-time");
  if (gtk_init_check(nullptr, nullptr) == FALSE) return nullptr;
  gdk_set_program_class("sarn-time");
  gtk_window_set_default_icon_name("app.sarn.Time");
  auto shell = std::make_unique<GtkShell>(config, std::move(hooks), options);
  if (!shell->start()) return nullptr;
  return shell;
}

}  // namespace sarn::host
