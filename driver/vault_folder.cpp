/*
 * Holds a vault directory in memory as one live document plus a set of volumes, and carries it
 * from load through edits to save. Edits pass through applyWrite, which swaps in the new live
 * document and notes rewritten volumes in `changed`; the disk is untouched until saveVaultFolder.
 * The index inside the live document names each volume's key and revision, and both loading and
 * saving follow it to find the files.
 */
#include "vault_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "commands.h"
#include "time/entry_rules.h"
#include "vault/document.h"
#include "volumes/volume_edit.h"
#include "volumes/volume_index.h"

namespace sarn::driver {

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string fileOf(const Json& indexEntry) {
  return indexEntry["key"].get<std::string>() + "." + std::to_string(indexEntry["rev"].get<std::int64_t>()) + ".json";
}

}  // namespace

bool isVaultFolder(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  // A missing vault file stays an error; any other missing name is a new folder.
  return !fs::exists(path, ec) && fs::path(path).extension() != ".json";
}

VaultFolder loadVaultFolder(const std::string& dir) {
  VaultFolder folder;
  const fs::path livePath = fs::path(dir) / "live.json";
  std::error_code ec;
  // Without live.json the result is a seeded document with no volumes; nothing is created on disk
  // until a save.
  if (!fs::exists(livePath, ec)) {
    folder.live = seedVault();
    return folder;
  }
  try {
    folder.live = openVault(parseJson(readText(livePath)), "time");
    volumes::checkVolumeIndex(folder.live);
  } catch (const std::exception& e) {
    throw std::runtime_error(livePath.string() + ": " + e.what());
  }
  const auto isProject = volumes::projectsOf(folder.live);
  for (const auto& entry : volumes::vaultVolumes(folder.live)) {
    const fs::path path = fs::path(dir) / "volumes" / fileOf(entry);
    try {
      Json volume = parseJson(readText(path));
      volumes::validateVolume(volume, isProject);
      // The file's name is not enough: its content must carry the key and revision the index
      // gives, so a stale or swapped file stops the load.
      if (volumes::volumeNameOf(volume).key() != entry["key"] || volumes::revisionOf(volume) != entry["rev"])
        throw std::runtime_error("Volume " + entry["key"].get<std::string>() + ": not the one the index names");
      folder.volumes.emplace(entry["key"].get<std::string>(), std::move(volume));
    } catch (const std::exception& e) {
      throw std::runtime_error(path.string() + ": " + e.what());
    }
  }
  return folder;
}

void applyWrite(VaultFolder& folder, volumes::VolumeWrite write) {
  folder.live = std::move(write.live);
  // Removals go first, so a key that is both removed and rewritten ends up stored and marked
  // changed.
  for (const auto& key : write.removed) {
    folder.volumes.erase(key);
    folder.changed.erase(key);
  }
  for (auto& v : write.volumes) {
    const std::string key = volumes::volumeNameOf(v).key();
    folder.changed.insert(key);
    folder.volumes[key] = std::move(v);
  }
}

// Answers copies, so applyWrite can replace or erase the folder's own volumes afterwards.
std::vector<Json> volumesOfYear(const VaultFolder& folder, int year) {
  std::vector<Json> out;
  for (const auto& [key, v] : folder.volumes)
    if (volumes::volumeNameOf(v).year == year) out.push_back(v);
  return out;
}

void moveDueYears(VaultFolder& folder, int year) {
  for (int closed : volumes::planMoves(folder.live, year).years)
    applyWrite(folder, volumes::moveYear(folder.live, closed, volumesOfYear(folder, closed)));
}

// Volumes are written first, live.json next, and old files are deleted last. A failed write
// returns before live.json is replaced or anything is deleted.
bool saveVaultFolder(const std::string& dir, VaultFolder& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "volumes", ec);
  if (ec) {
    error = "cannot create " + dir + ": " + ec.message();
    return false;
  }
  const Json index = volumes::vaultVolumes(folder.live);
  for (const auto& entry : index) {
    const std::string key = entry["key"].get<std::string>();
    const fs::path path = fs::path(dir) / "volumes" / fileOf(entry);
    // An unchanged volume is still written when its file is missing, as when saving to another
    // directory.
    if (!folder.changed.count(key) && fs::exists(path, ec)) continue;
    if (!writeAtomically(path.string(), stringify(folder.volumes.at(key)), error)) return false;
  }
  if (!writeAtomically((fs::path(dir) / "live.json").string(), stringify(folder.live), error)) return false;
  // Cleared only once live.json is in place, so a retry after a failed save writes the changed
  // volumes again.
  folder.changed.clear();
  // Files no document names any more (older revisions, a crashed save's).
  std::set<std::string> named;
  for (const auto& entry : index) named.insert(fileOf(entry));
  // Removes whatever the index does not name: with `K.4.json` named, `K.3.json` goes. Errors here
  // do not fail the save, since loading ignores unnamed files.
  for (const auto& file : fs::directory_iterator(fs::path(dir) / "volumes", ec))
    if (!named.count(file.path().filename().string())) fs::remove(file.path(), ec);
  return true;
}

// Gathers `id` and `ids`, prefixed as entry ids, and answers the first volume holding one of them.
// On nullopt execCommand runs the request in its session instead.
std::optional<std::string> volumeOfRequest(const VaultFolder& folder, const Json& args) {
  std::vector<std::string> ids;
  if (args.is_object()) {
    if (args.contains("id") && args["id"].is_string()) ids.push_back(time::withPrefix(args["id"].get<std::string>(), time::kEntryType));
    if (args.contains("ids") && args["ids"].is_array())
      for (const auto& id : args["ids"])
        if (id.is_string()) ids.push_back(time::withPrefix(id.get<std::string>(), time::kEntryType));
  }
  if (ids.empty() || folder.volumes.empty()) return std::nullopt;
  for (const auto& [key, volume] : folder.volumes)
    for (const auto& rec : volume["recs"])
      if (std::find(ids.begin(), ids.end(), time::viewOf(rec, "id")) != ids.end()) return key;
  return std::nullopt;
}

Json runOnVolume(VaultFolder& folder, const std::string& key, const ops::Request& request,
                 const ops::JournalLookup& journal) {
  // Refers into folder.volumes, so it must not be used after applyWrite, which may replace or
  // erase that volume.
  const Json& volume = folder.volumes.at(key);
  ops::ExecResult run = ops::execOp(stateFromDocument(volumes::documentWithVolume(folder.live, volume)), request,
                                    ops::Env{request.at, request.actor, journal});
  // An op without changes leaves the volume unmarked, so no save rewrites it on that account.
  if (run.changes.empty()) return run.result;
  volumes::VolumeWrite write = volumes::applyVolumeChanges(folder.live, volume, run.changes);
  for (const auto& entry : run.result["activity"]) write.live["activity"].push_back(entry);
  applyWrite(folder, std::move(write));
  return run.result;
}

Json wholeVault(const VaultFolder& folder) {
  Json doc = folder.live;
  for (const auto& [_, v] : folder.volumes) {
    for (const auto& rec : v["recs"]) doc["recs"].push_back(rec);
    for (const auto& pair : v["bodies"]) doc["bodies"].push_back(pair);
  }
  // Set on the copy only; the folder's live document does not gain this mark or the volumes'
  // records.
  doc["volumesIncluded"] = true;
  return doc;
}

int currentYear() { return std::stoi(localNow().substr(0, 4)); }

}  // namespace sarn::driver
