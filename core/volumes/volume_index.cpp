/*
 * Condenses a volume's entries into minutes and counts per day and project, and keeps the result
 * in the live document. indexVolume gathers the cells and dayText writes them as short texts;
 * readDay turns either written form back into cells. setVolumeIndex stores the sorted list, the
 * lookups scan it through vaultVolumes or directly, and checkVolumeIndex verifies the order,
 * months and project numbers that those lookups and the readers of the cells count on.
 */
#include "volumes/volume_index.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
    // emplace_back may move the vector's storage, so the iterator is taken anew.
    it = cells.end() - 1;
  }
  const double minutes = time::entryMinutes(entry);
  it->second.minutes += minutes;
  // Billable minutes are a part of `minutes`, not an addition to them: two entries of 60 minutes,
  // one billable, give minutes 120, billable 60, count 2.
  if (time::isBillable(entry)) it->second.billable += minutes;
  ++it->second.count;
}

Json daysJson(const DayCells& days) {
  Json out = Json::object();
  for (const auto& [date, cells] : days) {
    std::vector<DayCell> list;
    for (const auto& [project, cell] : cells) list.push_back(DayCell{project, cell.minutes, cell.count, cell.billable});
    // Cuts "2019-03-05" to "03-05". A volume lies within one year, so the short keys stay
    // distinct, and cellDate puts the year back.
    out[date.substr(5)] = dayText(list);
  }
  return out;
}

// A number as JSON writes it, without a fraction when it has none.
void appendNumber(std::string& out, double value) {
  // Below 9e15 a whole double converts to a 64-bit integer exactly, so 90.0 is written "90"; 90.5
  // takes the other branch.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9e15)
    out += std::to_string(static_cast<std::int64_t>(value));
  else
    out += stringify(Json(value));
}

std::optional<DayCell> readArrayCell(const Json& c) {
  // The project must be unsigned, since it is a position in `projects`; the fourth value, billable
  // minutes, may be missing and then stays 0.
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

// Reads a number of a day's text ending at `end` (a space, a comma or the
// text's end); false when there is none there.
bool readNumber(const char*& at, const char* end, double& value) {
  // Marks the end of the run of plain number characters before strtod is called, because strtod
  // also takes leading spaces, hexadecimal, "inf" and "nan". The number must fill the run exactly:
  // in "1-2" strtod stops after the 1, and the text is refused.
  const char* plain = at;
  while (plain < end && ((*plain >= '0' && *plain <= '9') || *plain == '-' || *plain == '+' || *plain == '.' ||
                         *plain == 'e' || *plain == 'E'))
    ++plain;
  if (at == end || plain == at || !((*at >= '0' && *at <= '9') || *at == '-')) return false;
  char* stop = nullptr;
  value = std::strtod(at, &stop);
  if (stop == at || stop != plain || !std::isfinite(value)) return false;
  at = stop;
  // The separator is left unread, so the caller can tell a further number of the same cell from
  // the start of the next cell.
  return at == end || *at == ' ' || *at == ',';
}

std::optional<std::vector<DayCell>> readDayText(std::string_view text) {
  std::vector<DayCell> cells;
  // A copy ends in NUL, so strtod never reads past the text.
  const std::string copy(text);
  const char* at = copy.c_str();
  const char* end = at + copy.size();
  // An empty text counts as malformed: indexVolume gives a day its key along with a first cell, so
  // it writes no empty day.
  if (at == end) return std::nullopt;
  while (at < end) {
    double parts[4] = {0, 0, 0, 0};
    int n = 0;
    // Reads the numbers of one cell up to a comma or the end. "0 480 3 120,2 60 1" gives project 0
    // with 480 minutes, 3 entries and 120 billable, then project 2 with 60 minutes, 1 entry and
    // none billable. A fifth number, or a space with no number after it, fails the whole day.
    while (true) {
      if (n == 4 || !readNumber(at, end, parts[n])) return std::nullopt;
      ++n;
      if (at == end || *at == ',') break;
      ++at;  // a space
    }
    if (n < 3 || parts[0] < 0 || parts[0] != std::floor(parts[0]) || parts[2] != std::floor(parts[2]))
      return std::nullopt;
    cells.push_back(DayCell{static_cast<std::size_t>(parts[0]), parts[1], static_cast<std::int64_t>(parts[2]),
                            n == 4 ? parts[3] : 0});
    if (at < end && ++at == end) return std::nullopt;  // a trailing comma
  }
  return cells;
}

[[noreturn]] void badIndex() { throw VaultError("Invalid volume index"); }

}  // namespace

std::optional<std::vector<DayCell>> readDay(const Json& day) {
  if (day.is_string()) return readDayText(day.get_ref<const std::string&>());
  if (!day.is_array()) return std::nullopt;
  std::vector<DayCell> cells;
  for (const auto& c : day) {
    auto cell = readArrayCell(c);
    if (!cell) return std::nullopt;
    cells.push_back(*cell);
  }
  return cells;
}

std::string dayText(const std::vector<DayCell>& cells) {
  std::string out;
  for (const auto& cell : cells) {
    if (!out.empty()) out.push_back(',');
    out += std::to_string(cell.project);
    out.push_back(' ');
    appendNumber(out, cell.minutes);
    out.push_back(' ');
    out += std::to_string(cell.count);
    // Left out at zero; readDayText fills the missing fourth number with 0, so the cell reads back
    // the same.
    if (cell.billable != 0) {
      out.push_back(' ');
      appendNumber(out, cell.billable);
    }
  }
  return out;
}

std::string cellDate(int year, const std::string& key) { return std::to_string(year) + "-" + key; }

Json indexVolume(const Json& volume, std::size_t bytes) {
  const VolumeName name = volumeNameOf(volume);
  std::vector<std::string> projects;
  std::unordered_map<std::string, std::size_t> projectIndex;
  // Both maps use the one `projects` numbering, so a cell of either is resolved through the same
  // list.
  DayCells days, archived;
  std::map<std::string, std::int64_t> invoices;
  std::string first, last;
  std::int64_t count = 0;
  for (const auto& entry : volume["recs"]) {
    const std::string date = textOf(entry, "date");
    const std::string project = textOf(entry, "project");
    // emplace keeps the number a project already has; a new one takes the next free position.
    // Entries without a project share the number of "".
    auto [slot, fresh] = projectIndex.emplace(project, projects.size());
    if (fresh) projects.push_back(project);
    addTo(time::isArchived(entry) ? archived : days, date, slot->second, entry);
    if (const std::string invoice = textOf(entry, "invoice"); !invoice.empty()) ++invoices[invoice];
    // Dates written YYYY-MM-DD sort as text in calendar order.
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
  // A rewritten volume gets a fresh entry, so a size recorded earlier is gone until setSealedSize
  // is called again.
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
  // A static empty list gives the reference something lasting to point to when the document has no
  // index.
  static const Json none = Json::array();
  if (live.is_object())
    if (auto it = live.find("volumes"); it != live.end() && it->is_array()) return *it;
  return none;
}

void setVolumeIndex(Json& live, Json index) {
  std::vector<Json> list;
  for (auto& v : index) {
    // Days written as arrays of cells (as the index once was) are written as texts.
    for (const char* field : {"days", "archivedDays"})
      if (auto days = v.find(field); days != v.end() && days->is_object())
        for (auto& [key, day] : days->items())
          if (day.is_array())
            if (auto cells = readDay(day)) day = dayText(*cells);
    list.push_back(std::move(v));
  }
  // Key order is also date order for years of four digits: "2019.01-06" comes before "2019.07-12",
  // and that before "2020". checkVolumeIndex refuses a list in another order.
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
    // The months of a valid index do not overlap, so the first match is the only one. With
    // 2019.01-06 and 2019.07-12, the date 2019-07-03 gives "2019.07-12". A malformed entry throws.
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
      // Changes just this field; meta.rev of the live document is not raised here.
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
      // Restates a bad name as a failure of the index, so callers see one message for it.
      name = VolumeName::fromJson(v);
    } catch (const VaultError&) {
      badIndex();
    }
    const Json* key = v.contains("key") ? &v["key"] : nullptr;
    if (!key || !key->is_string() || *key != name.key()) badIndex();
    // Keys must rise and months must not meet: after 2019.01-06, which ends on 2019-06-30, a
    // volume starting on 2019-07-01 passes and one starting on 2019-06-01 fails. Gaps are allowed,
    // as a span without entries gets no volume.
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
        // The key must be a day within the volume's own months: "07-01" is refused in 2019.01-06.
        if (key.size() != 5 || !name.covers(cellDate(name.year, key))) badIndex();
        const auto day = readDay(cells);
        if (!day) badIndex();
        // A cell's project is used as a position, so it must lie below the list's length.
        for (const auto& cell : *day)
          if (cell.project >= projects) badIndex();
      }
    }
    previousKey = name.key();
    previousLast = name.lastDate();
  }
}

const Json& validateLiveDocument(const Json& live) {
  // Runs first, so its message is the one reported when both checks would fail.
  validateVault(live);
  checkVolumeIndex(live);
  return live;
}

}  // namespace sarn::volumes
