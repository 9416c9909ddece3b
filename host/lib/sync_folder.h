#pragma once
// The sync folder: a folder that the person's file sync (Syncthing, Nextcloud …)
// carries between their computers. The page chooses it in Settings; the host
// reads and writes only inside it. Each device writes only its own files,
// `{device}/about` and `{device}/log-{n}`, and reads everyone's; the folder's
// one shared file, `sarn-sync.json` (the salt and the passphrase check), is
// written once by whoever starts the folder and never changed. Every name read
// from the folder is checked: other files, links and folders are not there for
// the page. File contents are sealed by the page; the host never looks inside.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell.h"

namespace sarn::host {

inline constexpr std::string_view kSyncKeyFile = "sarn-sync.json";
// The page hears that something in the folder changed.
inline constexpr std::string_view kSyncChangedEvent = "sarn-sync-changed";
inline constexpr std::uintmax_t kSyncMaxRead = 64u * 1024u * 1024u;

// 1 to 40 of [a-z0-9]: random, and never a name.
bool validSyncDevice(std::string_view id);
// The names a device's folder may hold: "about" and "log-{1 to 9 digits}".
bool validSyncFileName(std::string_view name);

std::string base64Encode(std::string_view bytes);
// Nothing when `text` is not canonical standard Base64.
std::variant<std::string, std::monostate> base64Decode(std::string_view text);

// Watches the folder and the device folders in it; calls back (on the main
// loop) after something in them changed. One backend per platform
// (gtk/sync_watch_gio.cpp here: GFileMonitor).
class SyncWatcher {
 public:
  virtual ~SyncWatcher() = default;
};
using SyncWatchFn =
    std::function<std::unique_ptr<SyncWatcher>(const std::string& folder, std::function<void()> changed)>;
// True for {action: "choose"}, which the shell's dialog answers.
bool isSyncChooseRequest(std::string_view argsJson);
InvokeResult syncChosenAnswer(const std::optional<std::string>& folder);

// The platform's watch (gtk/sync_watch_gio.cpp).
std::unique_ptr<SyncWatcher> watchSyncFolder(const std::string& folder, std::function<void()> changed);
// This computer's host name, offered as its first name in Settings.
std::string syncHostName();

// The page's command `sarn_sync` {action, …}:
// - use {folder, device}: the absolute path of an existing folder, and this
//   device's id (its folder `{device}/` is made with its first write); watches
//   it. Answers {folder, host}
//   (the folder as found, and this computer's host name as a first name).
// - stop: forgets the folder (its files stay as they are).
// - list: {key: bool, devices: [{device, files: [{name, size}]}]}.
// - read {device?, name, offset?}: {data (Base64 from offset), size}; without
//   device the name must be the folder's shared file.
// - append / replace {name, data}: this device's own file; replace writes the
//   new file in full before it takes the old one's place. Answers {size}.
// - remove {name}: this device's own file.
// - create {data}: writes the shared file when there is none; {created}.
// - choose: the desktop's folder dialog (run by the shell, see below): {folder}
//   (null when cancelled). It only fills in the page's field; `use` checks it.
class SyncFolder {
 public:
  SyncFolder(SyncWatchFn watch, std::function<void()> changed, std::string hostName);
  InvokeResult handle(std::string_view argsJson);
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string device_;
  SyncWatchFn watch_;
  std::function<void()> changed_;
  std::string hostName_;
  std::unique_ptr<SyncWatcher> watcher_;
};

}  // namespace sarn::host
