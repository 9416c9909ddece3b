// The sync folder's watch with GFileMonitor: one monitor on the folder and one
// on each device folder in it (a folder monitor sees only its own entries).
// Changes are told once things have been quiet for a moment, since a sync tool
// writes a file in several steps.
#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>

#include "../lib/sync_folder.h"

namespace sarn::host {
namespace {

constexpr guint kQuietMs = 150;

class GioSyncWatcher final : public SyncWatcher {
 public:
  GioSyncWatcher(const std::string& folder, std::function<void()> changed)
      : folder_(folder), changed_(std::move(changed)) {
    root_ = watch(folder_);
    watchDevices();
  }

  ~GioSyncWatcher() override {
    if (timer_ != 0) g_source_remove(timer_);
    for (auto& [name, monitor] : devices_) stop(monitor);
    stop(root_);
  }

 private:
  GFileMonitor* watch(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (monitor != nullptr) g_signal_connect(monitor, "changed", G_CALLBACK(&GioSyncWatcher::onChanged), this);
    return monitor;
  }

  static void stop(GFileMonitor* monitor) {
    if (monitor == nullptr) return;
    g_signal_handlers_disconnect_matched(monitor, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(&GioSyncWatcher::onChanged), nullptr);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
  }

  // Starts a monitor on every device folder not yet watched.
  void watchDevices() {
    GDir* dir = g_dir_open(folder_.c_str(), 0, nullptr);
    if (dir == nullptr) return;
    while (const char* name = g_dir_read_name(dir)) {
      if (!validSyncDevice(name) || devices_.count(name) != 0) continue;
      const std::string path = folder_ + "/" + name;
      if (!g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) || g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK)) continue;
      devices_[name] = watch(path);
    }
    g_dir_close(dir);
  }

  static void onChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
    auto* watcher = static_cast<GioSyncWatcher*>(self);
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED) return;
    if (watcher->timer_ != 0) g_source_remove(watcher->timer_);
    watcher->timer_ = g_timeout_add(kQuietMs, &GioSyncWatcher::onQuiet, watcher);
  }

  static gboolean onQuiet(gpointer self) {
    auto* watcher = static_cast<GioSyncWatcher*>(self);
    watcher->timer_ = 0;
    watcher->watchDevices();
    if (watcher->changed_) watcher->changed_();
    return G_SOURCE_REMOVE;
  }

  std::string folder_;
  std::function<void()> changed_;
  GFileMonitor* root_ = nullptr;
  std::map<std::string, GFileMonitor*> devices_;
  guint timer_ = 0;
};

}  // namespace

std::unique_ptr<SyncWatcher> watchSyncFolder(const std::string& folder, std::function<void()> changed) {
  return std::make_unique<GioSyncWatcher>(folder, std::move(changed));
}

std::string syncHostName() {
  const char* name = g_get_host_name();
  return name != nullptr ? name : "";
}

}  // namespace sarn::host
