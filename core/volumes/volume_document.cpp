/*
 * Names, builds and checks the documents that hold the time entries of one year or of a run of its
 * months. volumeDocument writes the name into meta.volume, volumeNameOf reads it back, and
 * validateVolume holds the entries to the period that name covers. projectsOf turns the live
 * document into a project test of the kind validateVolume takes. The other functions read dates,
 * raise revisions and measure size.
 */
#include "volumes/volume_document.h"

#include <cstdio>
#include <unordered_set>

#include "schemas/records.h"
#include "schemas/text_rules.h"
#include "time/entry_invariants.h"
#include "time/entry_rules.h"
#include "vault/document.h"
#include "vault/vault_error.h"
#include "volumes/volume_bounds.h"

namespace sarn::volumes {

using textrule::isRealDate;
using textrule::lengthWithin;

namespace {

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

std::string twoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

int daysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // By this rule 2000 and 2024 are leap years and 1900 is not. The month indexes the table, so it
  // must be 1 to 12.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Accepts a null pointer, so it can be chained on member. Only Json integers pass: 2023.0 is
// refused. The range is tested on 64 bits, before fromJson narrows the value to int.
bool isWholeNumber(const Json* v, int min, int max) {
  return v && v->is_number_integer() && v->get<std::int64_t>() >= min && v->get<std::int64_t>() <= max;
}

const Json* member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

}  // namespace

std::string VolumeName::key() const {
  std::string out = std::to_string(year);
  if (!wholeYear()) out += "." + twoDigits(firstMonth) + "-" + twoDigits(lastMonth);
  return out;
}

std::string VolumeName::firstDate() const { return std::to_string(year) + "-" + twoDigits(firstMonth) + "-01"; }

std::string VolumeName::lastDate() const {
  return std::to_string(year) + "-" + twoDigits(lastMonth) + "-" + twoDigits(daysIn(year, lastMonth));
}

// Compares texts: with four-digit years and padded months and days, their order is that of the
// dates. Only the first ten characters count, so for March to June 2023 the moment
// 2023-06-30T23:15 is covered and 2023-07-01 is not.
bool VolumeName::covers(std::string_view date) const {
  return date.size() >= 10 && date.substr(0, 10) >= firstDate() && date.substr(0, 10) <= lastDate();
}

std::string VolumeName::label() const {
  if (wholeYear()) return std::to_string(year);
  if (firstMonth == lastMonth) return std::string(kMonthNames[firstMonth - 1]) + " " + std::to_string(year);
  return std::string(kMonthNames[firstMonth - 1]) + "–" + kMonthNames[lastMonth - 1] + " " + std::to_string(year);
}

const char* monthName(int month) { return kMonthNames[month - 1]; }

// Takes the whole document and accepts only a Json integer, so 5.0 counts as 0 here, while
// sarn::revisionOf takes meta and gives 5.
std::int64_t revisionOf(const Json& doc) {
  const Json* meta = doc.is_object() ? member(doc, "meta") : nullptr;
  const Json* rev = meta && meta->is_object() ? member(*meta, "rev") : nullptr;
  return rev && rev->is_number_integer() ? rev->get<std::int64_t>() : 0;
}

// Missing counts start from 0: a document without meta gets one, with rev and writes both 1.
void raiseRevision(Json& doc) {
  Json& meta = doc["meta"];
  const std::int64_t writes =
      meta.contains("writes") && meta["writes"].is_number_integer() ? meta["writes"].get<std::int64_t>() : 0;
  meta["rev"] = revisionOf(doc) + 1;
  meta["writes"] = writes + 1;
}

Json VolumeName::toJson() const {
  Json out = Json::object();
  out["year"] = year;
  out["firstMonth"] = firstMonth;
  out["lastMonth"] = lastMonth;
  return out;
}

VolumeName VolumeName::fromJson(const Json& value) {
  if (!value.is_object() || !isWholeNumber(member(value, "year"), 1, 9999) ||
      !isWholeNumber(member(value, "firstMonth"), 1, 12) || !isWholeNumber(member(value, "lastMonth"), 1, 12))
    throw VaultError("Invalid volume");
  VolumeName name{value["year"].get<int>(), value["firstMonth"].get<int>(), value["lastMonth"].get<int>()};
  if (name.firstMonth > name.lastMonth) throw VaultError("Invalid volume");
  return name;
}

// Gives 0 for text that is no real date. The check comes first because std::stoi throws on text
// without a leading number.
int yearOf(std::string_view date) {
  if (date.size() < 10 || !isRealDate(date.substr(0, 10))) return 0;
  return std::stoi(std::string(date.substr(0, 4)));
}

// Checks only the length, then reads positions 5 and 6 as digits: 2023-07 gives 0 * 10 + 7 = 7.
// The caller must pass text in that form.
int monthOf(std::string_view date) {
  if (date.size() < 7) return 0;
  return (date[5] - '0') * 10 + (date[6] - '0');
}

// validateVolume demands this version and schemaVersion and the presence of activity and prefs, so
// the two functions must change together. Bodies that are not an array become an empty one.
Json volumeDocument(const VolumeName& name, std::vector<Json> entries, Json bodies, std::int64_t rev) {
  Json doc = Json::object();
  doc["version"] = 2;
  Json recs = Json::array();
  for (auto& e : entries) recs.push_back(std::move(e));
  doc["recs"] = std::move(recs);
  doc["bodies"] = bodies.is_array() ? std::move(bodies) : Json::array();
  doc["activity"] = Json::array();
  Json meta = Json::object();
  meta["schemaVersion"] = 4;
  meta["seedVersion"] = 0;
  meta["rev"] = rev;
  meta["origin"] = "volume";
  meta["writes"] = 0;
  meta["volume"] = name.toJson();
  doc["meta"] = std::move(meta);
  doc["prefs"] = Json::object();
  return doc;
}

VolumeName volumeNameOf(const Json& volume) {
  const Json* meta = volume.is_object() ? member(volume, "meta") : nullptr;
  const Json* name = meta && meta->is_object() ? member(*meta, "volume") : nullptr;
  if (!name) throw VaultError("Invalid volume");
  return VolumeName::fromJson(*name);
}

const Json& validateVolume(const Json& volume, const std::function<bool(std::string_view)>& isProject) {
  // The name first, so that every later message can say which volume failed.
  const VolumeName name = volumeNameOf(volume);
  const std::string prefix = "Volume " + name.label() + ": ";
  try {
    const Json* recs = member(volume, "recs");
    const Json* bodies = member(volume, "bodies");
    const Json* activity = member(volume, "activity");
    const Json* meta = member(volume, "meta");
    const Json* prefs = member(volume, "prefs");
    const Json* version = member(volume, "version");
    // The order matters: each pointer is tested for null before it is used. Both version numbers
    // are compared as doubles, so 2 and 2.0 pass alike.
    if (!version || !version->is_number() || version->get<double>() != 2 || !recs || !recs->is_array() ||
        recs->size() > kMaxDocumentRecords || !bodies || !bodies->is_array() || !activity ||
        !activity->is_array() || !meta || !meta->is_object() || !member(*meta, "schemaVersion") ||
        !(*meta)["schemaVersion"].is_number() || (*meta)["schemaVersion"].get<double>() != 4 || !prefs ||
        !prefs->is_object())
      throw VaultError("Invalid Orra vault");

    // Holds views into the volume's own texts, valid because nothing here changes the document.
    std::unordered_set<std::string_view> ids;
    std::vector<const Json*> entries;
    entries.reserve(recs->size());
    for (const auto& rec : *recs) {
      if (!rec.is_object()) throw VaultError("Invalid record");
      const Json* id = member(rec, "id");
      const Json* type = member(rec, "type");
      const Json* slug = member(rec, "slug");
      if (!id || !id->is_string() || !type || !type->is_string() || !slug || !slug->is_string() ||
          !ids.insert(id->get_ref<const std::string&>()).second)
        throw VaultError("Invalid record");
      if (auto reason = validateRecord(rec)) throw VaultError("Invalid record: " + *reason);
      if (type->get_ref<const std::string&>() != time::kEntryType) throw VaultError("Invalid volume");
      entries.push_back(&rec);
    }
    std::unordered_set<std::string_view> withBody;
    for (const auto& pair : *bodies) {
      // A body needs a record in this volume, and a record has at most one body. ids must
      // therefore be complete before this loop starts.
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string() ||
          !lengthWithin(pair[1].get_ref<const std::string&>(), 0, kMaxBodyLength) ||
          !ids.count(pair[0].get_ref<const std::string&>()) ||
          !withBody.insert(pair[0].get_ref<const std::string&>()).second)
        throw VaultError("Invalid body");
    }
    checkTimeEntries(entries, isProject);

    for (const Json* rec : entries) {
      if (time::isRunning(*rec) || !name.covers(time::viewOf(*rec, "date")))
        throw VaultError("Invalid volume");
    }
  } catch (const VaultError& e) {
    // Only a VaultError gets the label, as in "Volume 2023: Invalid body"; other exceptions pass
    // unchanged, and a bad name throws before the try.
    throw VaultError(prefix + e.what());
  }
  return volume;
}

// The returned function owns a copy of the identifiers, so it may outlive the live document but
// does not see projects added later.
std::function<bool(std::string_view)> projectsOf(const Json& live) {
  auto ids = std::make_shared<std::unordered_set<std::string>>();
  if (live.is_object() && live.contains("recs") && live["recs"].is_array())
    for (const auto& rec : live["recs"])
      if (rec.is_object() && time::textOf(rec, "type") == "project") ids->insert(time::textOf(rec, "id"));
  return [ids](std::string_view id) { return ids->count(std::string(id)) > 0; };
}

// Writes out the whole document to measure it, so the cost grows with its size. The result counts
// bytes, not characters, as kMaxDocumentBytes does.
std::size_t documentBytes(const Json& document) { return stringify(document).size(); }

}  // namespace sarn::volumes
