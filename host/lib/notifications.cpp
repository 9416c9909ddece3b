/*
 * Checks the page's notification calls and follows each notification from its request until it is
 * chosen, dismissed or withdrawn. Entries are keyed by the id given to the page and also hold the
 * service's number, which arrives later through the backend's callback. Reports from the service
 * come in under that number, are matched to an entry and go to the page as an event. Entries the
 * service did not take share a single notice text.
 */
#include "notifications.h"

#include <nlohmann/json.hpp>

#include "config.h"

namespace sarn::host {
namespace {

std::string notifyArgumentError(std::string_view detail) {
  return "invalid args for command " + std::string(kNotifyCommand) + ": " + std::string(detail);
}

// Command-table ids are short lower-case words joined by hyphens.
bool isCommandId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// An absent field counts as success and leaves `out` as it was, so callers that require a text
// also test for empty. The limit counts bytes, so an accented letter in UTF-8 uses two or more.
bool readOptionalText(const nlohmann::json& args, const char* name, std::string& out, std::size_t limit) {
  const auto it = args.find(name);
  if (it == args.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return out.size() <= limit;
}

std::variant<NotifyCall, std::string> decodeShow(const nlohmann::json& args) {
  NotificationRequest request;
  for (const auto& [key, value] : args.items()) {
    if (key != "action" && key != "title" && key != "body" && key != "actions" && key != "unlessAway")
      return notifyArgumentError("unknown field \"" + key + "\"");
  }
  if (!readOptionalText(args, "title", request.title, kMaxNotificationTitle) || request.title.empty())
    return notifyArgumentError("\"title\" must be a text of 1 to 200 bytes");
  if (!readOptionalText(args, "body", request.body, kMaxNotificationBody))
    return notifyArgumentError("\"body\" must be a text of at most 1000 bytes");
  if (const auto unless = args.find("unlessAway"); unless != args.end()) {
    if (!unless->is_boolean()) return notifyArgumentError("\"unlessAway\" must be true or false");
    request.unlessAway = unless->get<bool>();
  }
  if (const auto actions = args.find("actions"); actions != args.end()) {
    if (!actions->is_array() || actions->size() > kMaxNotificationActions)
      return notifyArgumentError("\"actions\" must be a list of at most 3 actions");
    for (const auto& item : *actions) {
      NotificationAction action;
      if (!item.is_object()) return notifyArgumentError("each action must be {id, label, command?}");
      // "default" is reserved: invoked() takes that key as a click on the notification itself, so
      // a button with this id could never be told apart.
      if (!readOptionalText(item, "id", action.id, 64) || action.id.empty() || action.id == kDefaultActionKey)
        return notifyArgumentError("an action's \"id\" must be a short text other than \"default\"");
      if (!readOptionalText(item, "label", action.label, 100) || action.label.empty())
        return notifyArgumentError("an action's \"label\" must be a text of 1 to 100 bytes");
      if (!readOptionalText(item, "command", action.command, 64) ||
          (!action.command.empty() && !isCommandId(action.command)))
        return notifyArgumentError("an action's \"command\" must be a command id");
      // Ids must differ within one notification because invoked() finds the chosen action by id
      // alone and stops at the first match.
      for (const auto& earlier : request.actions) {
        if (earlier.id == action.id) return notifyArgumentError("two actions have the id \"" + action.id + "\"");
      }
      request.actions.push_back(std::move(action));
    }
  }
  return NotifyCall{NotifyShow{std::move(request)}};
}

}  // namespace

std::variant<NotifyCall, std::string> decodeNotifyArgs(std::string_view argsJson) {
  // The last argument turns off exceptions, so malformed text comes back as a discarded value and
  // becomes an ordinary argument error.
  const auto args = nlohmann::json::parse(argsJson, nullptr, false);
  if (args.is_discarded() || !args.is_object()) return notifyArgumentError("expected an object with \"action\"");
  const auto action = args.find("action");
  if (action == args.end() || !action->is_string()) return notifyArgumentError("\"action\" must be a text");
  const auto& name = action->get_ref<const std::string&>();
  if (name == "show") return decodeShow(args);
  if (name == "close") {
    const auto id = args.find("id");
    // Refuses -1 and 1.5. Zero passes but matches no entry, since ids start at 1.
    if (id == args.end() || !id->is_number_unsigned()) return notifyArgumentError("\"id\" must be a notification number");
    return NotifyCall{NotifyClose{id->get<std::uint64_t>()}};
  }
  if (name == "status") return NotifyCall{NotifyStatus{}};
  return notifyArgumentError("unknown action " + nlohmann::json(name).dump());
}

void NotificationCenter::handle(std::string_view argsJson, const InvokeReply& reply) {
  auto decoded = decodeNotifyArgs(argsJson);
  if (auto* error = std::get_if<std::string>(&decoded)) {
    reply({false, *error});
    return;
  }
  auto& call = std::get<NotifyCall>(decoded);
  if (std::holds_alternative<NotifyStatus>(call)) {
    reply({true, nlohmann::json{{"available", available()}, {"away", hooks_.away && hooks_.away()}}.dump()});
    return;
  }
  if (const auto* closing = std::get_if<NotifyClose>(&call)) {
    // An id that is unknown or already gone is ignored, and the page still gets the same answer.
    close(closing->id);
    reply({true, "{}"});
    return;
  }
  auto& request = std::get<NotifyShow>(call).request;
  // Tested before an id is taken, so nothing is recorded and the page gets id 0. Without an away
  // hook the person counts as present.
  if (request.unlessAway && hooks_.away && hooks_.away()) {
    reply({true, R"({"id":0,"shown":"away"})"});
    return;
  }
  const std::uint64_t id = nextId_++;
  // Recorded before the backend is asked, because the callback looks the entry up by id, and a
  // close arriving in between must find it to remove it.
  shown_[id] = Shown{0, request.title, request.actions};
  // Copies the reply and the id, since the backend may answer after handle() has returned.
  const auto answer = [reply, id](std::string_view how) {
    reply({true, nlohmann::json{{"id", id}, {"shown", how}}.dump()});
  };
  // The entry stays with service number 0, so a later close can still take its title off the
  // indicator.
  if (!available()) {
    setNotice(request.title);
    answer("notice");
    return;
  }
  // Captures the id rather than an iterator, as the entry may be erased while the service is still
  // answering. The callback also uses this object, which must therefore outlive it.
  backend_->show(request, [this, id, answer](std::uint32_t serverId) {
    const auto it = shown_.find(id);
    if (it == shown_.end()) {
      // Closed (or the page went) before the service answered.
      if (serverId != 0 && backend_ != nullptr) backend_->close(serverId);
      answer("desktop");
      return;
    }
    if (serverId == 0) {
      setNotice(it->second.title);
      answer("notice");
      return;
    }
    it->second.serverId = serverId;
    answer("desktop");
  });
}

void NotificationCenter::invoked(std::uint32_t serverId, std::string_view actionKey) {
  // Entries without a service number hold 0, so a report for 0 would otherwise match one of them.
  if (serverId == 0) return;
  for (auto it = shown_.begin(); it != shown_.end(); ++it) {
    if (it->second.serverId != serverId) continue;
    const std::uint64_t id = it->first;
    if (actionKey == kDefaultActionKey) {
      // A click on the notification itself: the window comes forward, the
      // notification stays for its buttons until the service closes it.
      if (hooks_.present) hooks_.present();
      return;
    }
    for (const auto& action : it->second.actions) {
      if (action.id != actionKey) continue;
      // Copied first because erasing the entry destroys the action it refers to. Erasing before
      // the hooks run means a following closed() for the same number finds nothing, and the page
      // hears one event, not two.
      const NotificationAction chosen = action;
      shown_.erase(it);
      if (!chosen.command.empty() && hooks_.run) hooks_.run(chosen.command);
      tell(id, &chosen.id);
      return;
    }
    return;  // a key it was never given
  }
}

void NotificationCenter::closed(std::uint32_t serverId) {
  if (serverId == 0) return;
  for (auto it = shown_.begin(); it != shown_.end(); ++it) {
    if (it->second.serverId != serverId) continue;
    const std::uint64_t id = it->first;
    shown_.erase(it);
    tell(id, nullptr);
    return;
  }
}

// Withdraws at the page's own request, so no event is sent back.
void NotificationCenter::close(std::uint64_t id) {
  const auto it = shown_.find(id);
  if (it == shown_.end()) return;
  const std::uint32_t serverId = it->second.serverId;
  const bool inNotice = serverId == 0 && it->second.title == notice_;
  shown_.erase(it);
  if (serverId != 0 && backend_ != nullptr) backend_->close(serverId);
  if (inNotice) {
    // The notice falls back to the latest one still waiting, if any.
    std::string next;
    // Ids grow and the map is ordered, so the last match is the newest. With 4 "Break" and 6
    // "Lunch" both waiting without a service, closing 6 brings back "Break", and closing 4 after
    // that clears the notice.
    for (const auto& [otherId, other] : shown_) {
      if (other.serverId == 0) next = other.title;
    }
    setNotice(next);
  }
}

void NotificationCenter::pageGone() {
  // Emptied before the backend is called, so a closed() report caused by these calls finds no
  // entry and sends no event. A show still awaiting its number also finds none and withdraws
  // itself. The id counter keeps running, so old ids are not reused.
  auto gone = std::move(shown_);
  shown_.clear();
  for (const auto& [id, shown] : gone) {
    if (shown.serverId != 0 && backend_ != nullptr) backend_->close(shown.serverId);
  }
  setNotice("");
}

void NotificationCenter::tell(std::uint64_t id, const std::string* action) {
  if (!hooks_.send) return;
  const nlohmann::json detail = {{"id", id}, {"action", action ? nlohmann::json(*action) : nlohmann::json()}};
  // JSON text is also a valid script literal, so it is inserted without further quoting. The
  // replace handler swaps invalid UTF-8 for a substitute character where dump() would otherwise
  // throw.
  hooks_.send("window.dispatchEvent(new CustomEvent(\"" + std::string(kNotificationEvent) + "\", {detail: " +
              detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}));");
}

void NotificationCenter::setNotice(const std::string& text) {
  // Repeating the current text does not call the hook again. The text is stored before the hook
  // runs, so notice() already returns the new one.
  if (text == notice_) return;
  notice_ = text;
  if (hooks_.notice) hooks_.notice(notice_);
}

}  // namespace sarn::host
