#pragma once
// Desktop notifications for the page: it asks the host to show one (a title,
// a body and up to three actions) and hears which action the person chose.
// An action may name a command of the page's command table; the host then
// runs it the way the session bus and the panel menu do (through the timer
// relay), so it works even when the page reloaded meanwhile, and a locked
// vault refuses it. With no notification service the text goes to the panel
// indicator's title instead and the page shows it in the window.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell.h"

namespace sarn::host {

// The page event that tells the page what became of a notification:
// {id, action} with the chosen action's id, or null when it was dismissed.
inline constexpr std::string_view kNotificationEvent = "sarn-notification";
// The action key a click on the notification itself sends.
inline constexpr std::string_view kDefaultActionKey = "default";

inline constexpr std::size_t kMaxNotificationActions = 3;
inline constexpr std::size_t kMaxNotificationTitle = 200;
inline constexpr std::size_t kMaxNotificationBody = 1000;

struct NotificationAction {
  std::string id;       // what the page hears back
  std::string label;    // the button's text
  std::string command;  // a command-table id the host runs, or ""

  bool operator==(const NotificationAction&) const = default;
};

struct NotificationRequest {
  std::string title;
  std::string body;
  std::vector<NotificationAction> actions;
  // Shown only while the person is at the computer (not idle, locked or asleep).
  bool unlessAway = false;

  bool operator==(const NotificationRequest&) const = default;
};

struct NotifyShow {
  NotificationRequest request;
};
struct NotifyClose {
  std::uint64_t id = 0;
};
struct NotifyStatus {};
using NotifyCall = std::variant<NotifyShow, NotifyClose, NotifyStatus>;

// Reads {action: "show", title, body?, actions?: [{id, label, command?}], unlessAway?},
// {action: "close", id} or {action: "status"}; the error is the bridge's argument error.
std::variant<NotifyCall, std::string> decodeNotifyArgs(std::string_view argsJson);

// One desktop mechanism (org.freedesktop.Notifications on the session bus here).
class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;
  virtual bool available() const = 0;
  // Shows it; `shown` hears the service's number for it, 0 when it refused.
  virtual void show(const NotificationRequest& request, std::function<void(std::uint32_t serverId)> shown) = 0;
  virtual void close(std::uint32_t serverId) = 0;
};

struct NotificationHooks {
  // Evaluates a script in the page (the page event).
  std::function<void(const std::string& script)> send;
  // Runs a command of the page's command table from outside the window.
  std::function<void(const std::string& command)> run;
  // Brings the window forward (a click on the notification itself).
  std::function<void()> present;
  // The person is away now (idle, the session locked, asleep).
  std::function<bool()> away;
  // The text the panel indicator shows instead, "" for none.
  std::function<void(const std::string& notice)> notice;
};

class NotificationCenter {
 public:
  explicit NotificationCenter(NotificationHooks hooks) : hooks_(std::move(hooks)) {}

  // The backend in use, or null when the desktop has none.
  void setBackend(NotificationBackend* backend) { backend_ = backend; }
  bool available() const { return backend_ != nullptr && backend_->available(); }
  // What the panel indicator shows instead of a notification that found no service.
  const std::string& notice() const { return notice_; }

  // Answers a checked call of the page command (a show answers once the
  // service has taken it): {id, shown: "desktop" | "notice" | "away"},
  // {} for a close, {available} for the status.
  void handle(std::string_view argsJson, const InvokeReply& reply);

  // The service reports: the person chose `actionKey`, or the notification closed.
  void invoked(std::uint32_t serverId, std::string_view actionKey);
  void closed(std::uint32_t serverId);

  // The page went away (a reload, the lock screen): what it showed goes too.
  void pageGone();

 private:
  struct Shown {
    std::uint32_t serverId = 0;  // 0: in the indicator's notice, not on the desktop
    std::string title;
    std::vector<NotificationAction> actions;
  };
  void tell(std::uint64_t id, const std::string* action);
  void setNotice(const std::string& text);
  void close(std::uint64_t id);

  NotificationHooks hooks_;
  NotificationBackend* backend_ = nullptr;
  std::map<std::uint64_t, Shown> shown_;
  std::string notice_;
  std::uint64_t nextId_ = 1;
};

}  // namespace sarn::host
