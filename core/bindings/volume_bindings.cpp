// Volumes in the function table: the index the live document keeps, the move
// of a closed year and its inverse, edits of sealed entries, and the totals
// that read closed years from the index. Functions take the live document in
// the vault's place; the driver's whole-vault form (the live document with
// every volume's entries added and `volumesIncluded` true) is read too.
#include "bindings/now_arg.h"
#include "bindings/state_arg.h"
#include "bindings/table.h"
#include "time/instant.h"
#include "vault/vault_error.h"
#include "volumes/volume_edit.h"
#include "volumes/volume_index.h"
#include "volumes/volume_move.h"
#include "volumes/volume_totals.h"

namespace sarn::bindings {

namespace {

using namespace sarn::volumes;

// The index the totals read: none when the document already holds every
// volume's entries.
Json sealedIndex(const Json& document) {
  if (document.value("volumesIncluded", false)) return Json::array();
  return vaultVolumes(document);
}

std::vector<Json> documentsArg(const Json& args, size_t index) {
  std::vector<Json> out;
  for (const auto& v : argArray(args, index)) {
    if (!v.is_object()) throw ArgumentError("argument " + std::to_string(index + 1) + " must be a list of volumes");
    out.push_back(v);
  }
  return out;
}

Json writeJson(VolumeWrite w) {
  Json out = Json::object();
  out["live"] = std::move(w.live);
  Json volumes = Json::array();
  for (auto& v : w.volumes) volumes.push_back(std::move(v));
  out["volumes"] = std::move(volumes);
  out["removed"] = w.removed;
  return out;
}

Json usageJson(const LiveUsage& u) {
  Json years = Json::array();
  for (const auto& y : u.years)
    years.push_back(Json{{"year", y.year}, {"entries", y.entries}, {"bytes", y.bytes}, {"running", y.running}});
  return Json{{"records", u.records}, {"bytes", u.bytes}, {"years", std::move(years)}};
}

}  // namespace

void bindVolumes(Table& t) {
  t.add("vaultVolumes", 1, 1, [](const Json& a) { return vaultVolumes(argObject(a, 0)); });
  t.add("validateVolume", 2, 2, [](const Json& a) {
    return validateVolume(argObject(a, 0), projectsOf(argObject(a, 1)));
  });
  t.add("validateLiveDocument", 1, 1, [](const Json& a) { return validateLiveDocument(arg(a, 0)); });
  t.add("volumeForDate", 2, 2, [](const Json& a) {
    auto key = volumeForDate(argObject(a, 0), argString(a, 1));
    return key ? Json(*key) : Json(nullptr);
  });
  t.add("volumeUsage", 1, 1, [](const Json& a) { return usageJson(liveUsage(argObject(a, 0))); });
  // planVolumeMoves(live, currentYear) → {years, urgent}
  t.add("planVolumeMoves", 2, 2, [](const Json& a) {
    MovePlan plan = planMoves(argObject(a, 0), static_cast<int>(argInt(a, 1)));
    return Json{{"years", plan.years}, {"urgent", plan.urgent}};
  });
  // moveYear(live, year, [volumes of that year]?, [new entries]?) → {live, volumes, removed}
  t.add("moveYear", 2, 4, [](const Json& a) {
    std::vector<Json> existing = a.size() > 2 ? documentsArg(a, 2) : std::vector<Json>{};
    std::vector<Json> extra = a.size() > 3 ? documentsArg(a, 3) : std::vector<Json>{};
    return writeJson(moveYear(argObject(a, 0), static_cast<int>(argInt(a, 1)), existing, std::move(extra)));
  });
  t.add("returnVolumes", 2, 2,
        [](const Json& a) { return writeJson(returnVolumes(argObject(a, 0), documentsArg(a, 1))); });
  // applyVolumeChanges(live, volume, [{kind, id, before, after}…]) → {live, volumes, removed}
  t.add("applyVolumeChanges", 3, 3, [](const Json& a) {
    std::vector<Change> changes;
    for (const auto& c : argArray(a, 2)) {
      try {
        changes.push_back(Change::fromJson(c));
      } catch (const std::invalid_argument& e) {
        throw ArgumentError(std::string("argument 3: ") + e.what());
      }
    }
    return writeJson(applyVolumeChanges(argObject(a, 0), argObject(a, 1), changes));
  });
  t.add("documentWithVolume", 2, 2,
        [](const Json& a) { return documentWithVolume(argObject(a, 0), argObject(a, 1)); });

  t.add("weekSheetAcross", 2, 3, [](const Json& a) {
    return toJson(weekSheetAcross(*stateArg(a, 0), sealedIndex(argObject(a, 0)), argString(a, 1), nowArg(a, 2)));
  });
  t.add("yearTotals", 1, 2, [](const Json& a) {
    return toJson(yearTotals(*stateArg(a, 0), sealedIndex(argObject(a, 0)), nowArg(a, 1)));
  });
  t.add("projectTotals", 3, 4, [](const Json& a) {
    return toJson(projectTotals(*stateArg(a, 0), sealedIndex(argObject(a, 0)), argString(a, 1), argString(a, 2),
                                nowArg(a, 3)));
  });
}

}  // namespace sarn::bindings
