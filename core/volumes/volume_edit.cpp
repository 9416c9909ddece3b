/*
 * Splits the changes of one op over two documents. The op runs against the joined copy that
 * documentWithVolume builds; applyVolumeChanges then replays its changes, in order, on copies of
 * the live document and the volume, finding records and bodies by identifier through KeyedList.
 * The lists are settled before anything else reads them, since the index entry, the byte count and
 * both validations need the finished arrays.
 */
#include "volumes/volume_edit.h"

#include <unordered_map>

#include "time/entry_rules.h"
#include "vault/vault_error.h"
#include "volumes/volume_index.h"

namespace sarn::volumes {

namespace {

using time::textOf;
using time::viewOf;

// A document's list of records or body pairs, changed by identifier: replaced
// ones keep their place, new ones are appended, removed ones dropped.
class KeyedList {
 public:
  KeyedList(Json& list, bool pairs) : list_(list), pairs_(pairs) {
    for (std::size_t i = 0; i < list.size(); ++i) at_.emplace(idOf(list[i]), i);
  }
  bool has(const std::string& id) const { return at_.count(id) > 0; }
  const Json* find(const std::string& id) const {
    auto it = at_.find(id);
    return it == at_.end() ? nullptr : &list_[it->second];
  }
  void put(const std::string& id, Json value) {
    if (auto it = at_.find(id); it != at_.end()) {
      list_[it->second] = std::move(value);
      return;
    }
    at_.emplace(id, list_.size());
    list_.push_back(std::move(value));
  }
  void remove(const std::string& id) {
    // Forgets the identifier but leaves the element where it is, so the positions in at_ stay
    // right until settle, which has to be the last call.
    if (at_.erase(id)) dropped_ = true;
  }
  // Drops the removed entries from the list.
  void settle() {
    if (!dropped_) return;
    Json kept = Json::array();
    for (auto& v : list_)
      if (at_.count(idOf(v))) kept.push_back(std::move(v));
    list_ = std::move(kept);
  }

 private:
  std::string idOf(const Json& v) const { return pairs_ ? v[0].get<std::string>() : textOf(v, "id"); }
  Json& list_;
  bool pairs_;
  std::unordered_map<std::string, std::size_t> at_;
  bool dropped_ = false;
};

}  // namespace

Json documentWithVolume(const Json& live, const Json& volume) {
  Json doc = live;
  for (const auto& rec : volume["recs"]) doc["recs"].push_back(rec);
  for (const auto& pair : volume["bodies"]) doc["bodies"].push_back(pair);
  return doc;
}

VolumeWrite applyVolumeChanges(const Json& live, const Json& volume, const std::vector<Change>& changes) {
  const VolumeName name = volumeNameOf(volume);
  VolumeWrite out;
  out.live = live;
  Json sealed = volume;
  {
    KeyedList liveRecs(out.live["recs"], false), liveBodies(out.live["bodies"], true);
    KeyedList volRecs(sealed["recs"], false), volBodies(sealed["bodies"], true);
    for (const Change& c : changes) {
      if (c.kind == Change::Kind::Body) {
        // A body goes where the changes so far have put its record: once an entry has gone live, a
        // later change of its body goes live too.
        KeyedList& list = volRecs.has(c.id) ? volBodies : liveBodies;
        if (c.after.is_null()) list.remove(c.id);
        else list.put(c.id, Json::array({c.id, c.after}));
        continue;
      }
      const bool inVolume = volRecs.has(c.id);
      // Fitting the volume is not enough to join it: an entry already in the live document stays
      // there. In volume 2019.01-06, an entry redated from 2019-06-30 to 2019-07-01 is no longer
      // covered and goes live.
      const bool belongsHere = !c.after.is_null() && time::isTimeEntry(c.after) && !time::isRunning(c.after) &&
                               name.covers(viewOf(c.after, "date"));
      if (c.after.is_null()) {
        (inVolume ? volRecs : liveRecs).remove(c.id);
      } else if (belongsHere && (inVolume || !liveRecs.has(c.id))) {
        volRecs.put(c.id, c.after);
      } else {
        if (inVolume) {
          // Its date left the volume's months: the entry (and its body) goes live.
          if (const Json* body = volBodies.find(c.id)) {
            // The pointer leads into the volume's list, which this put does not touch, so it is
            // still good here.
            liveBodies.put(c.id, *body);
            volBodies.remove(c.id);
          }
          volRecs.remove(c.id);
        }
        liveRecs.put(c.id, c.after);
      }
    }
    liveRecs.settle();
    liveBodies.settle();
    volRecs.settle();
    volBodies.settle();
  }

  Json index = Json::array();
  for (const auto& v : vaultVolumes(live))
    if (v["key"] != name.key()) index.push_back(v);
  if (sealed["recs"].empty()) {
    out.removed.push_back(name.key());
  } else {
    // Raised before indexing, because the index entry records this revision and the length of the
    // text that contains it.
    raiseRevision(sealed);
    validateVolume(sealed, projectsOf(out.live));
    index.push_back(indexVolume(sealed, documentBytes(sealed)));
    out.volumes.push_back(std::move(sealed));
  }
  setVolumeIndex(out.live, std::move(index));
  raiseRevision(out.live);
  validateLiveDocument(out.live);
  return out;
}

}  // namespace sarn::volumes
