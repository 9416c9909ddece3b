#pragma once
// A vault kept as a folder of documents, the driver's form of a vault with
// volumes:
//
//   DIR/live.json                 the live document (its `volumes` index lists the volumes)
//   DIR/volumes/{key}.{rev}.json  one file per volume, named by its index entry
//
// A save writes every changed volume under its new revision's name first,
// then replaces live.json (temporary file and rename: the one step that makes
// the new documents the vault's), then removes the files the new index no
// longer names. A crash at any point leaves live.json naming a complete set
// of files: each year is either live or in its volume, never both, never
// neither. A missing or empty folder is a new seeded vault.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "json/json.h"
#include "ops/engine.h"
#include "volumes/volume_move.h"

namespace sarn::driver {

struct VaultFolder {
  Json live;
  std::map<std::string, Json> volumes;  // by key
  std::set<std::string> changed;        // keys of volumes to write
};

// Whether `path` names a vault folder: an existing folder, or a name not yet
// taken that does not end in ".json" (a missing FILE.json is still the
// missing vault file it always was).
bool isVaultFolder(const std::string& path);

// Reads and checks every document (throws std::runtime_error naming the file
// and the document's own message).
VaultFolder loadVaultFolder(const std::string& dir);

// Takes what a move, its inverse or an edit in a volume wrote.
void applyWrite(VaultFolder& folder, volumes::VolumeWrite write);

// Moves the years the live document is due to move (volumes::planMoves).
void moveDueYears(VaultFolder& folder, int currentYear);

// The volumes of a year, oldest months first.
std::vector<Json> volumesOfYear(const VaultFolder& folder, int year);

// The key of the volume holding an entry a request names (its `id`, or one
// of its `ids`), or nothing when every one it names is live.
std::optional<std::string> volumeOfRequest(const VaultFolder& folder, const Json& args);

// Runs a request on the live document with that volume's entries beside it
// and splits its changes between the two (volumes::applyVolumeChanges); the
// op's activity joins the live document's. Answers the op result. Throws
// OpError (the op's own) or VaultError (a document that would break a rule);
// the folder then stays as it was.
Json runOnVolume(VaultFolder& folder, const std::string& key, const ops::Request& request,
                 const ops::JournalLookup& journal);

// Saves as described above; false with `error` set when a write failed.
bool saveVaultFolder(const std::string& dir, VaultFolder& folder, std::string& error);

// The live document with every volume's entries added and `volumesIncluded`
// true: the whole vault as one value, for functions that read a vault.
Json wholeVault(const VaultFolder& folder);

// The year of the local clock now.
int currentYear();

}  // namespace sarn::driver
