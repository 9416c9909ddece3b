/*
 * Decides which years leave the live document, and carries them out and back. liveUsage measures
 * each year, planMoves picks years from those sizes, moveYear rebuilds the volumes of one year,
 * and returnVolumes puts volumes back among the live records. The last two work on copies and hand
 * back a VolumeWrite with the new live document, the volumes to write and the keys to remove, so a
 * throw leaves the given documents as they were.
 */
#include "volumes/volume_move.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "time/entry_rules.h"
#include "vault/vault_error.h"
#include "volumes/volume_bounds.h"
#include "volumes/volume_index.h"

namespace sarn::volumes {

namespace {

using time::textOf;
using time::viewOf;

// Room a document's layout takes besides its records: the seed-sized head of
// a volume, with a margin.
constexpr std::size_t kVolumeOverhead = 1024;

std::size_t textBytes(const Json& value) { return stringify(value).size() + 1; }  // and its comma

// The pointers lead into `doc`, which must outlive the map and stay unchanged meanwhile. Of two
// pairs with one identifier, the first counts.
std::map<std::string, const Json*> bodiesById(const Json& doc) {
  std::map<std::string, const Json*> out;
  if (doc.contains("bodies"))
    for (const auto& pair : doc["bodies"])
      if (pair.is_array() && pair.size() == 2 && pair[0].is_string()) out.emplace(pair[0].get<std::string>(), &pair);
  return out;
}

bool withinFill(std::size_t records, std::size_t bytes) {
  return records <= static_cast<std::size_t>(kFillShare * kMaxDocumentRecords) &&
         bytes + kVolumeOverhead <= static_cast<std::size_t>(kFillShare * kMaxDocumentBytes);
}

}  // namespace

// Year 0, which yearOf gives for an entry without a date, is not closed. With kOpenPreviousYears
// at 1, 2022 is closed in 2024 while 2023 is still open.
bool isClosedYear(int year, int currentYear) { return year > 0 && year < currentYear - kOpenPreviousYears; }

LiveUsage liveUsage(const Json& live) { return liveUsage(live, documentBytes(live)); }

LiveUsage liveUsage(const Json& live, std::size_t bytes) {
  LiveUsage usage;
  usage.bytes = bytes;
  usage.records = live["recs"].size();
  const auto bodies = bodiesById(live);
  // An ordered map, so the years come out oldest first, the order in which planMoves takes them.
  std::map<int, YearUsage> years;
  for (const auto& rec : live["recs"]) {
    if (!time::isTimeEntry(rec)) continue;
    const int year = yearOf(viewOf(rec, "date"));
    YearUsage& y = years[year];
    y.year = year;
    ++y.entries;
    y.bytes += textBytes(rec);
    if (auto b = bodies.find(textOf(rec, "id")); b != bodies.end()) y.bytes += textBytes(*b->second);
    // One running entry is enough to keep planMoves from choosing its year.
    if (time::isRunning(rec)) y.running = true;
  }
  for (auto& [_, y] : years) usage.years.push_back(y);
  return usage;
}

MovePlan planMoves(const LiveUsage& usage, int currentYear) {
  MovePlan plan;
  const auto within = [](std::size_t records, std::size_t bytes, double share) {
    return records <= static_cast<std::size_t>(share * kMaxDocumentRecords) &&
           bytes <= static_cast<std::size_t>(share * kMaxDocumentBytes);
  };
  // Measured against the full bounds, before any year is taken off; moves start earlier or later
  // according to kMoveShare.
  plan.urgent = !within(usage.records, usage.bytes, 1.0);
  std::size_t records = usage.records, bytes = usage.bytes;
  for (const YearUsage& y : usage.years) {
    // Stops as soon as what remains fits the share, so no more years are moved than needed. A year
    // that is open or has a running entry is passed over, and later ones are still tried.
    if (within(records, bytes, kMoveShare)) break;
    if (!isClosedYear(y.year, currentYear) || y.running) continue;
    plan.years.push_back(y.year);
    // The sizes are unsigned; taking at most what is left keeps them from wrapping round to huge
    // values.
    records -= std::min(records, y.entries);
    bytes -= std::min(bytes, y.bytes);
  }
  // Two years of heavy use can fill a document on their own: rather than
  // refuse the save (and stop the timer), the previous year goes as well.
  if (!within(records, bytes, 1.0))
    for (const YearUsage& y : usage.years)
      if (y.year == currentYear - 1 && !y.running) plan.years.push_back(y.year);
  // May be empty even when `urgent` is set, for instance when the years that could go have a
  // running entry.
  return plan;
}

MovePlan planMoves(const Json& live, int currentYear) { return planMoves(liveUsage(live), currentYear); }

// Rebuilds the whole year rather than adding to its volumes, since new entries can shift where the
// months have to be divided. `existing` must hold every volume the index lists for the year.
VolumeWrite moveYear(const Json& live, int year, const std::vector<Json>& existing, std::vector<Json> extra) {
  // The entries of the year: those already sealed first, then the live ones,
  // then the new ones, in month order (stable, so a month keeps its order).
  std::vector<Json> entries;
  Json bodies = Json::array();
  std::vector<std::string> oldKeys;
  std::int64_t lastRev = 0;
  for (const auto& v : existing) {
    const VolumeName name = volumeNameOf(v);
    if (name.year != year) throw VaultError("Invalid volume");
    oldKeys.push_back(name.key());
    // The new volumes share one revision above the highest found: with old ones at 3 and 5, all
    // are written at 6.
    lastRev = std::max(lastRev, revisionOf(v));
    for (const auto& rec : v["recs"]) entries.push_back(rec);
    for (const auto& pair : v["bodies"]) bodies.push_back(pair);
  }
  // The index entries of this year are all replaced further down, so a volume not given here would
  // lose its entry, and its records would no longer be found.
  for (const auto& v : vaultVolumes(live))
    if (v["year"] == year && std::find(oldKeys.begin(), oldKeys.end(), v["key"].get<std::string>()) == oldKeys.end())
      throw VaultError("Volume " + v["key"].get<std::string>() + " of this year was not given");

  Json recs = Json::array();
  std::unordered_set<std::string> moved;
  for (const auto& rec : live["recs"]) {
    if (time::isTimeEntry(rec) && !time::isRunning(rec) && yearOf(viewOf(rec, "date")) == year) {
      // Remembered so that the bodies of these entries can follow them out of the live document.
      moved.insert(textOf(rec, "id"));
      entries.push_back(rec);
    } else {
      recs.push_back(rec);
    }
  }
  Json liveBodies = Json::array();
  for (const auto& pair : live["bodies"]) {
    if (moved.count(pair[0].get<std::string>())) bodies.push_back(pair);
    else liveBodies.push_back(pair);
  }
  for (auto& e : extra) {
    if (yearOf(viewOf(e, "date")) != year) throw VaultError("Invalid volume");
    entries.push_back(std::move(e));
  }
  // The loop that fills the volumes takes entries from the front until one lies outside its
  // months, so each month's entries must stand together.
  std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
    return viewOf(a, "date").substr(0, 7) < viewOf(b, "date").substr(0, 7);
  });

  // Months, grouped into as few volumes as fit.
  const auto bodyOf = [&bodies]() {
    // Points into `bodies`, which must not grow from here on.
    std::map<std::string, const Json*> out;
    for (const auto& pair : bodies) out.emplace(pair[0].get<std::string>(), &pair);
    return out;
  }();
  std::size_t monthRecords[13] = {}, monthBytes[13] = {};
  for (const auto& e : entries) {
    const int m = monthOf(viewOf(e, "date"));
    ++monthRecords[m];
    monthBytes[m] += textBytes(e);
    if (auto b = bodyOf.find(textOf(e, "id")); b != bodyOf.end()) monthBytes[m] += textBytes(*b->second);
  }
  std::vector<VolumeName> names;
  {
    std::size_t records = 0, bytes = 0;
    int from = 1;
    // Adds months to the current group until the next would overfill it, then closes the group
    // before that month. If January to June fit and July does not, the result is 1 to 6 and a new
    // group from 7; if all fit, it is 1 to 12. Since a month too large alone has already thrown,
    // no group is closed before its first month.
    for (int m = 1; m <= 12; ++m) {
      if (!withinFill(monthRecords[m], monthBytes[m]))
        throw VaultError(std::string(monthName(m)) + " " + std::to_string(year) +
                         " alone is too large for one volume");
      if (!withinFill(records + monthRecords[m], bytes + monthBytes[m])) {
        names.push_back({year, from, m - 1});
        from = m;
        records = bytes = 0;
      }
      records += monthRecords[m];
      bytes += monthBytes[m];
    }
    names.push_back({year, from, 12});
  }

  VolumeWrite out;
  const auto isProject = projectsOf(live);
  Json index = Json::array();
  for (const auto& v : vaultVolumes(live))
    if (v["year"] != year) index.push_back(v);
  std::size_t at = 0;
  for (const VolumeName& name : names) {
    std::vector<Json> part;
    Json partBodies = Json::array();
    while (at < entries.size() && name.covers(viewOf(entries[at], "date"))) {
      if (auto b = bodyOf.find(textOf(entries[at], "id")); b != bodyOf.end()) partBodies.push_back(*b->second);
      part.push_back(std::move(entries[at++]));
    }
    // A group without entries gets no volume; a year left with none at all has its old keys
    // removed.
    if (part.empty()) continue;
    Json volume = volumeDocument(name, std::move(part), std::move(partBodies), lastRev + 1);
    validateVolume(volume, isProject);
    index.push_back(indexVolume(volume, documentBytes(volume)));
    out.volumes.push_back(std::move(volume));
  }
  // A key that comes up again is rewritten in place; the others go. When "2019" is divided into
  // 2019.01-06 and 2019.07-12, "2019" is removed.
  for (const auto& key : oldKeys) {
    const bool kept = std::any_of(out.volumes.begin(), out.volumes.end(),
                                  [&](const Json& v) { return volumeNameOf(v).key() == key; });
    if (!kept) out.removed.push_back(key);
  }
  // The live document keeps its own key order, recs and bodies where they were.
  Json ordered = Json::object();
  for (const auto& [key, value] : live.items()) {
    if (key == "recs") ordered[key] = std::move(recs);
    else if (key == "bodies") ordered[key] = std::move(liveBodies);
    else ordered[key] = value;
  }
  setVolumeIndex(ordered, std::move(index));
  raiseRevision(ordered);
  validateLiveDocument(ordered);
  out.live = std::move(ordered);
  return out;
}

VolumeWrite returnVolumes(const Json& live, const std::vector<Json>& volumes) {
  VolumeWrite out;
  out.live = live;
  std::unordered_set<std::string> keys;
  std::string labels;
  for (const auto& v : volumes) {
    const VolumeName name = volumeNameOf(v);
    keys.insert(name.key());
    if (!labels.empty()) labels += ", ";
    labels += name.label();
    // Returned entries go to the end of the list, not to the places they had before the move.
    for (const auto& rec : v["recs"]) out.live["recs"].push_back(rec);
    for (const auto& pair : v["bodies"]) out.live["bodies"].push_back(pair);
    out.removed.push_back(name.key());
  }
  // Checked against the full bounds, not the fill share. The index entries of the returning
  // volumes are still in the document here and count towards its size.
  if (out.live["recs"].size() > kMaxDocumentRecords || documentBytes(out.live) > kMaxDocumentBytes)
    throw VaultError("No room to bring " + labels + " back");
  Json index = Json::array();
  for (const auto& v : vaultVolumes(live))
    if (!keys.count(v["key"].get<std::string>())) index.push_back(v);
  setVolumeIndex(out.live, std::move(index));
  // Raised once, however many volumes return.
  raiseRevision(out.live);
  validateLiveDocument(out.live);
  return out;
}

}  // namespace sarn::volumes
