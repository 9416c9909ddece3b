#pragma once
// A volume: a sealed document holding the time entries of one closed calendar
// year, or of consecutive months of it when the year is too large for one
// document. It has the live document's layout and version, so sealing,
// compare-and-swap and backups treat it as any document:
//
//   {version: 2, recs: [time entries…], bodies: [[id, text]…] (of those
//    entries), activity: [], meta: {schemaVersion: 4, seedVersion: 0, rev,
//    origin: "volume", writes, volume: {year, firstMonth, lastMonth}},
//    prefs: {}}
//
// It holds only time entries, none of them running. Their projects, invoices
// and every other record live in the live document.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace sarn::volumes {

// Which entries a volume holds: the dates of `year` from the first day of
// `firstMonth` to the last of `lastMonth` (1…12).
struct VolumeName {
  int year = 0;
  int firstMonth = 1;
  int lastMonth = 12;

  bool wholeYear() const { return firstMonth == 1 && lastMonth == 12; }
  // "2019" for a whole year, "2019.01-06" for months of it: a document's name
  // in the store and in a vault folder.
  std::string key() const;
  // The first and last date it covers, "2019-01-01" … "2019-06-30".
  std::string firstDate() const;
  std::string lastDate() const;
  bool covers(std::string_view date) const;
  // "2019", or "January–June 2019", as messages name it.
  std::string label() const;
  Json toJson() const;
  static VolumeName fromJson(const Json& value);  // throws VaultError "Invalid volume"
  bool operator==(const VolumeName&) const = default;
};

// The year of a date "YYYY-MM-DD" (0 when it has none).
int yearOf(std::string_view date);
int monthOf(std::string_view date);

// A new volume of these entries (and their bodies), at revision `rev`.
Json volumeDocument(const VolumeName& name, std::vector<Json> entries, Json bodies, std::int64_t rev = 1);

// The name a volume document states (throws VaultError "Invalid volume").
VolumeName volumeNameOf(const Json& volume);

// Returns the volume when it is valid; otherwise throws VaultError with the
// first failure: the live document's layout and bounds ("Invalid Orra vault"),
// its record checks ("Invalid record", "Invalid record: {reason}", "Invalid
// body") and its time-entry invariants, with each entry's project looked up
// by `isProject` (the live document's projects); then "Invalid volume" for a
// volume that names no year, holds anything but time entries, a running entry
// or an entry dated outside its months. Every message names the volume:
// "Volume 2019: Invalid record".
const Json& validateVolume(const Json& volume, const std::function<bool(std::string_view id)>& isProject);

// The projects of a live document, for validateVolume.
std::function<bool(std::string_view id)> projectsOf(const Json& live);

// "January" … "December" for 1 … 12.
const char* monthName(int month);

// meta.rev of a document (0 when it states none).
std::int64_t revisionOf(const Json& document);
// Raises meta.rev and meta.writes by one: what every write of a document does.
void raiseRevision(Json& document);

// The JSON text of a document as JSON.stringify writes it, and its length.
std::size_t documentBytes(const Json& document);

}  // namespace sarn::volumes
