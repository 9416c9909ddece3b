// The panel indicator through libayatana-appindicator (a StatusNotifierItem
// with its menu exported over dbusmenu). It follows the status the page
// reports, ticks its title once a second while a timer runs, and its menu
// calls the page through the relay like the session bus does.
#include <libayatana-appindicator/app-indicator.h>

#include "../lib/indicator.h"
#include "desktop_backends.h"

namespace sarn::host {
namespace {

// g_get_real_time counts microseconds of wall-clock time, so 1,700,000,000,123,456 becomes
// 1,700,000,000,123 ms.
std::int64_t nowMs() { return g_get_real_time() / 1000; }

// Status reports, notices and ticks all end in render(), which compares a fresh view with the last
// one shown. The menu callbacks and the tick hold a raw pointer to this object, so the destructor
// has to end them before the members go.
class GtkIndicator final : public Indicator {
 public:
  GtkIndicator(TimerRelay& relay, IndicatorActions actions) : relay_(relay), actions_(std::move(actions)) {
    indicator_ = app_indicator_new("app.sarn.Time", std::string(kIndicatorIcon).c_str(),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    menu_ = gtk_menu_new();
    // Takes the menu's floating reference as our own; the destructor gives it back with
    // g_object_unref.
    g_object_ref_sink(menu_);
    entry_ = item("", nullptr);
    gtk_widget_set_sensitive(entry_, FALSE);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
    // The plus turns the captureless lambda into a plain function pointer; the object comes back
    // through the signal's user data.
    stop_ = item(kIndicatorStop, +[](GtkMenuItem*, gpointer self) {
      static_cast<GtkIndicator*>(self)->relay_.call("timer-stop", "", [](const TimerReply&) {});
    });
    start_ = item("", +[](GtkMenuItem*, gpointer self) {
      static_cast<GtkIndicator*>(self)->relay_.call("timer-toggle", "", [](const TimerReply&) {});
    });
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
    item(kIndicatorShow, +[](GtkMenuItem*, gpointer self) {
      if (auto& show = static_cast<GtkIndicator*>(self)->actions_.show) show();
    });
    item(kIndicatorQuit, +[](GtkMenuItem*, gpointer self) {
      if (auto& quit = static_cast<GtkIndicator*>(self)->actions_.quit) quit();
    });
    gtk_widget_show_all(menu_);
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    // Shows the present status at once and starts the tick if a timer is already running. It comes
    // last because render() needs the indicator and the menu items.
    changed(relay_.status());
  }

  ~GtkIndicator() override {
    if (tick_ != 0) g_source_remove(tick_);
    g_object_unref(indicator_);
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }

  // The notice is kept, so later ticks and status changes render with it too.
  void setNotice(const std::string& notice) override {
    notice_ = notice;
    render();
  }

  void changed(const TimerStatus& status) override {
    status_ = status;
    render();
    const bool running = status.state == TimerState::Running;
    // tick_ is non-zero just while the last status was Running. A second Running report therefore
    // keeps the one source instead of adding another.
    if (running && tick_ == 0) {
      tick_ = g_timeout_add_seconds(1, &GtkIndicator::onTick, this);
    } else if (!running && tick_ != 0) {
      g_source_remove(tick_);
      tick_ = 0;
    }
  }

 private:
  // Appends in call order, so the order of the calls in the constructor is the order of the menu.
  // A null `activate` leaves the item without a handler, as for the entry line.
  GtkWidget* item(std::string_view label, void (*activate)(GtkMenuItem*, gpointer)) {
    GtkWidget* widget = gtk_menu_item_new_with_label(std::string(label).c_str());
    if (activate != nullptr) g_signal_connect(widget, "activate", G_CALLBACK(activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
    return widget;
  }

  void render() {
    const IndicatorView view = indicatorView(status_, nowMs(), notice_);
    // An equal view ends here, so a tick that changes nothing makes no calls to the panel or the
    // menu.
    if (view == view_) return;
    if (view.icon != view_.icon) app_indicator_set_icon_full(indicator_, view.icon.c_str(), view.title.c_str());
    if (view.title != view_.title) app_indicator_set_title(indicator_, view.title.c_str());
    if (view.entryLabel != view_.entryLabel) gtk_menu_item_set_label(GTK_MENU_ITEM(entry_), view.entryLabel.c_str());
    if (view.startLabel != view_.startLabel) gtk_menu_item_set_label(GTK_MENU_ITEM(start_), view.startLabel.c_str());
    gtk_widget_set_sensitive(stop_, view.canStop);
    gtk_widget_set_sensitive(start_, view.canStart);
    // Stored last: the comparisons above need the view that was shown before.
    view_ = view;
  }

  static gboolean onTick(gpointer self) {
    static_cast<GtkIndicator*>(self)->render();
    return G_SOURCE_CONTINUE;
  }

  // Held by reference, so the relay must outlive the indicator.
  TimerRelay& relay_;
  IndicatorActions actions_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* stop_ = nullptr;
  GtkWidget* start_ = nullptr;
  TimerStatus status_;
  std::string notice_;
  IndicatorView view_;
  guint tick_ = 0;
};

}  // namespace

std::unique_ptr<Indicator> startIndicator(TimerRelay& relay, IndicatorActions actions) {
  return std::make_unique<GtkIndicator>(relay, std::move(actions));
}

}  // namespace sarn::host
