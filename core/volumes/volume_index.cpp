#include "volumes/volume_index.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "time/entry_rules.h"
#include "vault/document.h"
#include "vault/vault_error.h"

namespace sarn::volumes {

namespace {

using time::textOf;
using time::viewOf;

struct IndexCell {
  double minutes = 0;
  double billable = 0;
  std::int64_t count = 0;
};

// Per day, the cells of each project in first-seen order.
using DayCells = std::map<std::string, std::vector<std::pair<std::size_t, IndexCell>>>;

void addTo(DayCells& days, const std::string& date, std::size_t project, const Json& entry) {
  auto& cells = days[date];
  auto it = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.first == project; });
  if (it == cells.end()) {
    cells.emplace_back(project, IndexCell{});
    it = cells.end() - 1;
  }
  const double minutes = time::entryMinutes(entry);
  it->second.minutes += minutes;
  if (time::isBillable(entry)) it->second.billable += minutes;
  ++it->second.count;
}

Json daysJson(const DayCells& days) {
  Json out = Json::object();
  for (const auto& [date, cells] : days) {
    Json list = Json::array();
    for (const auto& [project, cell] : cells) {
      Json c = Json::array({project, cell.minutes, cell.count});
      if (cell.billable != 0) c.push_back(cell.billable);
      list.push_back(std::move(c));
    }
    out[date.substr(5)] = std::move(list);
  }
  return out;
}

[[noreturn]] void badIndex() { throw VaultError("Invalid volume index"); }

}  // namespace

std::optional<DayCell> readCell(const Json& c) {
  if (!c.is_array() || c.size() < 3 || c.size() > 4 || !c[0].is_number_unsigned() || !c[1].is_number() ||
      !c[2].is_number_integer() || (c.size() == 4 && !c[3].is_number()))
    return std::nullopt;
  DayCell cell;
  cell.project = c[0].get<std::size_t>();
  cell.minutes = c[1].get<double>();
  cell.count = c[2].get<std::int64_t>();
  if (c.size() == 4) cell.billable = c[3].get<double>();
  return cell;
}

std::string cellDate(int year, const std::string& key) { return std::to_string(year) + "-" + key; }

Json indexVolume(const Json& volume, std::size_t bytes) {
  const VolumeName name = volumeNameOf(volume);
  std::vector<std::string> projects;
  std::unordered_map<std::string, std::size_t> projectIndex;
  DayCells days, archived;
  std::map<std::string, std::int64_t> invoices;
  std::string first, last;
  std::int64_t count = 0;
  for (const auto& entry : volume["recs"]) {
    const std::string date = textOf(entry, "date");
    const std::string project = textOf(entry, "project");
    auto [slot, fresh] = projectIndex.emplace(project, projects.size());
    if (fresh) projects.push_back(project);
    addTo(time::isArchived(entry) ? archived : days, date, slot->second, entry);
    if (const std::string invoice = textOf(entry, "invoice"); !invoice.empty()) ++invoices[invoice];
    if (first.empty() || date < first) first = date;
    if (last.empty() || date > last) last = date;
    ++count;
  }
  Json out = Json::object();
  out["key"] = name.key();
  out["year"] = name.year;
  out["firstMonth"] = name.firstMonth;
  out["lastMonth"] = name.lastMonth;
  out["rev"] = volume["meta"].value("rev", Json(0));
  out["count"] = count;
  out["first"] = first;
  out["last"] = last;
  out["bytes"] = bytes;
  out["sealedSize"] = nullptr;
  out["projects"] = projects;
  out["days"] = daysJson(days);
  if (!archived.empty()) out["archivedDays"] = daysJson(archived);
  if (!invoices.empty()) {
    Json list = Json::object();
    for (const auto& [id, n] : invoices) list[id] = n;
    out["invoices"] = std::move(list);
  }
  return out;
}

const Json& vaultVolumes(const Json& live) {
  static const Json none = Json::array();
  if (live.is_object())
    if (auto it = live.find("volumes"); it != live.end() && it->is_array()) return *it;
  return none;
}

void setVolumeIndex(Json& live, Json index) {
  std::vector<Json> list;
  for (auto& v : index) list.push_back(std::move(v));
  std::sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
    return a["key"].get_ref<const std::string&>() < b["key"].get_ref<const std::string&>();
  });
  if (list.empty()) {
    live.erase("volumes");
    return;
  }
  Json out = Json::array();
  for (auto& v : list) out.push_back(std::move(v));
  live["volumes"] = std::move(out);
}

const Json* findVolume(const Json& live, std::string_view key) {
  if (!live.is_object()) return nullptr;
  auto it = live.find("volumes");
  if (it == live.end() || !it->is_array()) return nullptr;
  for (const auto& v : *it)
    if (v.is_object() && v.contains("key") && v["key"] == key) return &v;
  return nullptr;
}

std::optional<std::string> volumeForDate(const Json& live, std::string_view date) {
  for (const auto& v : vaultVolumes(live)) {
    const VolumeName name = VolumeName::fromJson(v);
    if (name.covers(date)) return name.key();
  }
  return std::nullopt;
}

std::vector<std::string> volumesOfInvoice(const Json& live, std::string_view invoice) {
  std::vector<std::string> out;
  for (const auto& v : vaultVolumes(live))
    if (auto it = v.find("invoices"); it != v.end() && it->is_object() && it->contains(invoice))
      out.push_back(v["key"].get<std::string>());
  return out;
}

bool setSealedSize(Json& live, std::string_view key, std::int64_t sealedSize) {
  if (!live.is_object() || !live.contains("volumes")) return false;
  for (auto& v : live["volumes"])
    if (v["key"] == key) {
      v["sealedSize"] = sealedSize;
      return true;
    }
  return false;
}

void checkVolumeIndex(const Json& live) {
  auto it = live.find("volumes");
  if (it == live.end()) return;
  if (!it->is_array()) badIndex();
  std::string previousKey, previousLast;
  for (const auto& v : *it) {
    if (!v.is_object()) badIndex();
    VolumeName name;
    try {
      name = VolumeName::fromJson(v);
    } catch (const VaultError&) {
      badIndex();
    }
    const Json* key = v.contains("key") ? &v["key"] : nullptr;
    if (!key || !key->is_string() || *key != name.key()) badIndex();
    if (!previousKey.empty() && (name.key() <= previousKey || name.firstDate() <= previousLast)) badIndex();
    for (const char* field : {"rev", "count", "bytes"})
      if (!v.contains(field) || !v[field].is_number_integer() || v[field].get<std::int64_t>() < 0) badIndex();
    if (!v.contains("sealedSize") || !(v["sealedSize"].is_null() || v["sealedSize"].is_number_integer()))
      badIndex();
    if (!v.contains("projects") || !v["projects"].is_array() || !v.contains("days") || !v["days"].is_object())
      badIndex();
    for (const auto& p : v["projects"])
      if (!p.is_string()) badIndex();
    const std::size_t projects = v["projects"].size();
    for (const char* field : {"days", "archivedDays"}) {
      if (!v.contains(field)) continue;
      if (!v[field].is_object()) badIndex();
      for (const auto& [key, cells] : v[field].items()) {
        if (key.size() != 5 || !name.covers(cellDate(name.year, key)) || !cells.is_array()) badIndex();
        for (const auto& c : cells) {
          auto cell = readCell(c);
          if (!cell || cell->project >= projects) badIndex();
        }
      }
    }
    previousKey = name.key();
    previousLast = name.lastDate();
  }
}

const Json& validateLiveDocument(const Json& live) {
  validateVault(live);
  checkVolumeIndex(live);
  return live;
}

}  // namespace sarn::volumes
