/*
 * Answers the page's sync calls: each is a JSON object whose action picks a branch of handle(),
 * and the result is JSON text or an error text. A `use` call has to succeed first, because it sets
 * the folder, the device id and the watcher that later calls share; `stop` clears all three. Names
 * sent by the page are checked before they become part of a path, and inside the folder a link is
 * not taken for a file or folder. File bytes travel as Base64, decoded on the way in and encoded
 * on the way out. No listing or file content is kept between calls, so each call looks at the disk
 * again.
 */
#include "sync_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "config.h"

namespace sarn::host {
namespace fs = std::filesystem;
namespace {

// A character's position is its six-bit value ('A' is 0, 'a' is 26, '0' is 52). Encoding indexes
// this text and decoding searches it, so the order must not change.
constexpr std::string_view kSyncBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

InvokeResult syncFailure(std::string text) { return {false, std::move(text)}; }
InvokeResult syncAnswer(const nlohmann::json& value) { return {true, value.dump()}; }

std::string syncArgumentError(std::string_view detail) {
  return "invalid args for command sarn_sync: " + std::string(detail);
}

// A missing key and a value of another type both read as empty text, so the caller's own check has
// to refuse it: {"device": 5} gives "", which validSyncDevice() turns down.
std::string syncTextArg(const nlohmann::json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A real folder, not a link to one elsewhere.
bool syncIsFolder(const fs::path& path) {
  // With an error code the call does not throw; a path that is missing or cannot be examined has
  // another type and counts as no folder.
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// symlink_status looks at the entry itself, so a link to a regular file is refused too. Only the
// last part of the path is tested; the folders above it need their own check.
bool syncIsFile(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

// Reads from `offset` to the end of the file as it was when measured. The result is the bytes, or
// a ready failure that the caller passes on.
std::variant<std::string, InvokeResult> syncReadFrom(const fs::path& path, std::uintmax_t offset) {
  if (!syncIsFile(path)) return syncFailure("No such file in the sync folder");
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return syncFailure(ec.message());
  // An offset past the end gives no bytes instead of an error. This test must come before the
  // subtraction below, which is unsigned and would wrap to a huge number.
  if (offset > size) return std::string();
  // The limit applies to the part asked for, not to the whole file: a larger file can still be
  // read from an offset near its end.
  if (size - offset > kSyncMaxRead) return syncFailure("The file is too large to read");
  std::ifstream in(path, std::ios::binary);
  if (!in) return syncFailure("Could not open the file");
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(static_cast<std::size_t>(size - offset), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The file may have shrunk since it was measured; keeping only the bytes that arrived avoids a
  // tail of zeros.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Relies on errno, so callers set it to 0 before writing and call this before any other file
// operation can change it. If errno is still 0, a general text names the file.
std::string syncWriteFailure(const fs::path& path) {
  std::error_code ec(errno, std::generic_category());
  return errno != 0 ? ec.message() : "Could not write " + path.filename().string();
}

}  // namespace

bool validSyncDevice(std::string_view id) {
  if (id.empty() || id.size() > 40) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

bool validSyncFileName(std::string_view name) {
  // The length bounds below stand for "log-" plus 1 to 9 digits, so "log-7" passes while "log-"
  // and "log-1234567890" do not.
  if (name == "about") return true;
  if (name.size() < 5 || name.size() > 13 || name.substr(0, 4) != "log-") return false;
  const auto digits = name.substr(4);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kSyncBase64[(v >> 18) & 63];
    out += kSyncBase64[(v >> 12) & 63];
    out += kSyncBase64[(v >> 6) & 63];
    out += kSyncBase64[v & 63];
  }
  // One or two bytes are left. The missing ones count as zero bits and "=" fills the group: "A"
  // becomes "QQ==" and "AB" becomes "QUI=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kSyncBase64[(v >> 18) & 63];
    out += kSyncBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kSyncBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::variant<std::string, std::monostate> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::monostate{};
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    unsigned v = 0;
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only as the third or fourth character of the last group. Anywhere else "="
      // falls through to the table search and is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      // After one "=" only another may follow, so "QQ=A" is refused.
      if (pad > 0) return std::monostate{};
      const auto at = kSyncBase64.find(c);
      if (at == std::string_view::npos) return std::monostate{};
      v = (v << 6) | static_cast<unsigned>(at);
    }
    out += static_cast<char>((v >> 16) & 0xff);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(v & 0xff);
  }
  // Encoding again catches leftover bits that decoding drops: "QR==" also decodes to "A", but "A"
  // encodes to "QQ==", so it is refused.
  if (base64Encode(out) != text) return std::monostate{};
  return out;
}

// handle() has no branch for this action, so a caller has to test for it first. Text that is not
// JSON parses to a discarded value, which is no object, and gives false without throwing.
bool isSyncChooseRequest(std::string_view argsJson) {
  const auto args = nlohmann::json::parse(argsJson, nullptr, false);
  return args.is_object() && syncTextArg(args, "action") == "choose";
}

InvokeResult syncChosenAnswer(const std::optional<std::string>& folder) {
  return syncAnswer({{"folder", folder ? nlohmann::json(*folder) : nlohmann::json()}});
}

// Nothing is watched and no folder is set until a `use` call succeeds.
SyncFolder::SyncFolder(SyncWatchFn watch, std::function<void()> changed, std::string hostName)
    : watch_(std::move(watch)), changed_(std::move(changed)), hostName_(std::move(hostName)) {}

// Runs one action to its end. The order of the branches matters: `use` and `stop` work without a
// folder, the others pass the two folder checks first, and the code after `create` deals only with
// this device's own files.
InvokeResult SyncFolder::handle(std::string_view argsJson) {
  const auto args = nlohmann::json::parse(argsJson, nullptr, false);
  if (args.is_discarded() || !args.is_object()) return syncFailure(syncArgumentError("expected an object"));
  const std::string action = syncTextArg(args, "action");

  if (action == "use") {
    const std::string folder = syncTextArg(args, "folder");
    const std::string device = syncTextArg(args, "device");
    if (!validSyncDevice(device)) return syncFailure(syncArgumentError("bad device id"));
    const fs::path path(folder);
    if (folder.empty() || !path.is_absolute()) return syncFailure("Choose a folder by its full path");
    std::error_code ec;
    // Resolves links in the chosen path once, so the stored folder is a real one and passes the
    // link-refusing check that later calls make on it.
    const fs::path found = fs::canonical(path, ec);
    if (ec || !fs::is_directory(found, ec)) return syncFailure("There is no folder at " + folder);
    // This device's folder is made with its first write.
    const fs::path own = found / device;
    // The inner symlink_status makes even a dangling link count as existing, so it is refused here
    // and not at the first write.
    if (fs::exists(fs::symlink_status(own, ec)) && !syncIsFolder(own)) {
      return syncFailure("Cannot write to the folder: " + own.string() + " is not a folder");
    }
    // All checks are done by now; a `use` that fails earlier leaves the former folder and its
    // watch in place. The old watch ends before the new one starts.
    watcher_.reset();
    folder_ = found.string();
    device_ = device;
    // Without a watch function the folder still works, only with no change calls.
    if (watch_) watcher_ = watch_(folder_, changed_);
    return syncAnswer({{"folder", folder_}, {"host", hostName_}});
  }
  if (action == "stop") {
    watcher_.reset();
    folder_.clear();
    device_.clear();
    return syncAnswer(nlohmann::json::object());
  }
  if (folder_.empty()) return syncFailure("No sync folder is chosen");
  const fs::path root(folder_);
  // Checked on each call, since the folder can be deleted or replaced by a link after it was
  // chosen.
  if (!syncIsFolder(root)) return syncFailure("The sync folder " + folder_ + " is gone");

  if (action == "list") {
    nlohmann::json devices = nlohmann::json::array();
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(root, ec)) entries.push_back(entry);
    if (ec) return syncFailure("Cannot read the folder: " + ec.message());
    // Directory order is unspecified, so sorting keeps the answer steady. It sorts as text:
    // "log-10" comes before "log-2".
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
      const std::string name = entry.path().filename().string();
      // This also drops the shared file and temporary files, whose names hold characters a device
      // id cannot.
      if (!validSyncDevice(name) || !syncIsFolder(entry.path())) continue;
      nlohmann::json files = nlohmann::json::array();
      std::vector<fs::directory_entry> inside;
      for (const auto& file : fs::directory_iterator(entry.path(), ec)) inside.push_back(file);
      std::sort(inside.begin(), inside.end());
      for (const auto& file : inside) {
        const std::string fileName = file.path().filename().string();
        if (!validSyncFileName(fileName) || !syncIsFile(file.path())) continue;
        std::error_code sizeError;
        const auto size = fs::file_size(file.path(), sizeError);
        // A file that vanished since it was listed is left out, and the rest of the list still
        // goes back.
        if (sizeError) continue;
        files.push_back({{"name", fileName}, {"size", size}});
      }
      devices.push_back({{"device", name}, {"files", std::move(files)}});
    }
    return syncAnswer({{"key", syncIsFile(root / kSyncKeyFile)}, {"devices", std::move(devices)}});
  }
  if (action == "read") {
    const std::string device = syncTextArg(args, "device");
    const std::string name = syncTextArg(args, "name");
    const auto offsetIt = args.find("offset");
    std::uintmax_t offset = 0;
    if (offsetIt != args.end() && !offsetIt->is_null()) {
      // The parser stores whole numbers from 0 up as unsigned, so -1 and 1.5 are both refused
      // here.
      if (!offsetIt->is_number_unsigned()) return syncFailure(syncArgumentError("\"offset\" must be a whole number"));
      offset = offsetIt->get<std::uintmax_t>();
    }
    fs::path path;
    if (device.empty()) {
      if (name != kSyncKeyFile) return syncFailure(syncArgumentError("unknown file name"));
      path = root / name;
    } else {
      if (!validSyncDevice(device) || !validSyncFileName(name)) return syncFailure(syncArgumentError("unknown file name"));
      // syncReadFrom() tests only the file itself, so a device folder that is a link would
      // otherwise lead out of the sync folder.
      if (!syncIsFolder(root / device)) return syncFailure("No such file in the sync folder");
      path = root / device / name;
    }
    auto bytes = syncReadFrom(path, offset);
    if (auto* failed = std::get_if<InvokeResult>(&bytes)) return *failed;
    const auto& data = std::get<std::string>(bytes);
    // The size is where this read ended: offset 100 with 50 bytes read gives 150, which can serve
    // as the next offset.
    return syncAnswer({{"data", base64Encode(data)}, {"size", offset + data.size()}});
  }

  const std::string name = syncTextArg(args, "name");
  std::string data;
  if (action == "append" || action == "replace" || action == "create") {
    // Decoded before any file is opened, so bad data changes nothing on disk.
    auto decoded = base64Decode(syncTextArg(args, "data"));
    if (std::holds_alternative<std::monostate>(decoded)) return syncFailure(syncArgumentError("\"data\" must be Base64"));
    data = std::move(std::get<std::string>(decoded));
  }
  if (action == "create") {
    const fs::path path = root / kSyncKeyFile;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) return syncAnswer({{"created", false}});
    // Written beside it in full, then linked in: linking fails when another
    // device's file arrived meanwhile, and that one is kept.
    const fs::path fresh = root / (std::string(".") + device_ + ".sarn-sync.new");
    {
      errno = 0;
      std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
      // Closing writes out what is still buffered, so a full disk may show only now. A failed open
      // also leaves the stream in a failed state, so the one test after it covers opening, writing
      // and closing.
      out.close();
      if (!out) return syncFailure("Cannot write to the folder: " + syncWriteFailure(fresh));
    }
    fs::create_hard_link(fresh, path, ec);
    // A separate error code, because removing the temporary name would overwrite the result of the
    // link, which the answer needs.
    std::error_code ignored;
    fs::remove(fresh, ignored);
    return syncAnswer({{"created", !ec}});
  }

  // Everything else writes this device's own files, and no other.
  if (!validSyncFileName(name)) return syncFailure(syncArgumentError("unknown file name"));
  const fs::path own = root / device_;
  if (!syncIsFolder(own)) {
    std::error_code ec;
    fs::create_directory(own, ec);
    // Tested again after creating, since another program may have put something else at this path
    // in between.
    if (ec || !syncIsFolder(own)) return syncFailure("Cannot write to the folder: " + (ec ? ec.message() : own.string()));
  }
  const fs::path path = own / name;
  // A missing file is fine, as writing makes it. A link here would send the write elsewhere, so it
  // is refused.
  if (fs::exists(fs::symlink_status(path)) && !syncIsFile(path)) {
    return syncFailure("Cannot write to the folder: " + path.string() + " is not a file");
  }
  if (action == "append") {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) return syncFailure("Cannot write to the folder: " + syncWriteFailure(path));
    std::error_code ec;
    // The size of the whole file after the append, not of the bytes added.
    return syncAnswer({{"size", fs::file_size(path, ec)}});
  }
  if (action == "replace") {
    // In the same folder, so the rename stays within one file system. The leading dot fails
    // validSyncFileName(), so a leftover is never listed or read.
    const fs::path fresh = own / ("." + name + ".new");
    {
      errno = 0;
      std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
      out.close();
      if (!out) {
        std::error_code ignored;
        // Taken before the removal, which could change errno.
        const std::string reason = syncWriteFailure(fresh);
        fs::remove(fresh, ignored);
        return syncFailure("Cannot write to the folder: " + reason);
      }
    }
    std::error_code ec;
    fs::rename(fresh, path, ec);
    if (ec) return syncFailure("Cannot write to the folder: " + ec.message());
    return syncAnswer({{"size", data.size()}});
  }
  if (action == "remove") {
    std::error_code ec;
    // Removing a file that is not there is no error, so the call can be repeated.
    fs::remove(path, ec);
    if (ec) return syncFailure("Cannot write to the folder: " + ec.message());
    return syncAnswer(nlohmann::json::object());
  }
  return syncFailure(syncArgumentError("unknown action"));
}

}  // namespace sarn::host
