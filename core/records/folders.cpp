/*
 * Resolves folders by role, walks from a folder up to its root and groups records under their
 * parent folder. Role and child lookups each build one index over the whole state and keep it in
 * the state's memo under their own key, so later calls are only a map lookup. Ancestor chains are
 * walked afresh on each call, following one parent id at a time.
 */
#include "records/folders.h"

#include <map>
#include <unordered_map>
#include <unordered_set>

#include "records/facets.h"
#include "records/registry.h"

namespace sarn {

const Json* folderByRole(const VaultState& state, std::string_view role) {
  using ByRole = std::unordered_map<std::string, RecordPtr>;
  const ByRole& byRole = state.memo<ByRole>("records.folderByRole", [&state] {
    ByRole out;
    for (const auto& folder : recordsOfType(state, "folder")) {
      std::string r = stringField(*folder, "role");
      // emplace leaves an existing entry alone, which is what keeps the first folder of a role.
      if (!r.empty()) out.emplace(std::move(r), folder);  // the first one wins
    }
    return out;
  });
  const auto it = byRole.find(std::string(role));
  return it == byRole.end() ? nullptr : it->second.get();
}

const Json* homeFolder(const VaultState& state, std::string_view type) {
  const TypeDef* t = typeDef(type);
  if (!t || !t->homeRole) return nullptr;
  return folderByRole(state, *t->homeRole);
}

std::vector<const Json*> folderChain(const VaultState& state, std::string_view folderId) {
  std::vector<const Json*> chain;
  std::unordered_set<std::string> seen;
  std::string id(folderId);
  // insert reports false for an id already visited. If A has parent B and B has parent A, starting
  // at A collects A and B, then stops; the result is B, A.
  while (!id.empty() && seen.insert(id).second) {
    const Json* folder = state.record(id);
    if (!folder) break;
    chain.push_back(folder);
    id = stringField(*folder, "parent");
  }
  // The walk runs from the folder upwards, so the chain is reversed to put the root first.
  return {chain.rbegin(), chain.rend()};
}

std::vector<std::string> folderPath(const VaultState& state, std::string_view folderId) {
  std::vector<std::string> out;
  for (const Json* folder : folderChain(state, folderId)) {
    std::string title = stringField(*folder, "title");
    out.push_back(title.empty() ? stringField(*folder, "dir") : title);
  }
  return out;
}

const std::vector<RecordPtr>& folderChildren(const VaultState& state, std::string_view parentId) {
  using ByParent = std::unordered_map<std::string, std::vector<RecordPtr>>;
  const ByParent& byParent = state.memo<ByParent>("records.folderChildren", [&state] {
    ByParent out;
    for (const auto& [id, rec] : state.recs()) {
      const std::string type = typeOf(*rec);
      // Folders are tested first, so they are filed by parent even if they also carry a folder
      // member. One without a parent gets the empty key, which is the root.
      if (type == "folder") {
        out[stringField(*rec, "parent")].push_back(rec);
      } else if (rec->contains("folder") && (*rec)["folder"].is_string()) {
        out[stringField(*rec, "folder")].push_back(rec);
      } else if (hasFacet(*rec, Facet::Body) && (*rec)["body"].is_object() && (*rec)["body"].contains("folder")) {
        // A body folder that is not a string reads as empty and files the item under the root. A
        // record matching no branch appears in no list.
        out[stringField((*rec)["body"], "folder")].push_back(rec);
      }
    }
    return out;
  });
  // Gives an unknown or childless parent a lasting empty list, as the function returns a
  // reference.
  static const std::vector<RecordPtr> none;
  const auto it = byParent.find(std::string(parentId));
  return it == byParent.end() ? none : it->second;
}

std::optional<std::string> lockedFolderReason(const Json& folder) {
  static const std::map<std::string, std::string, std::less<>> messages{
      {"daily", "Daily notes live here."},
      {"inbox", "Captures land here."},
      {"meetings", "Meeting notes land here."},
      {"places", "Place notes live here."},
      {"projects", "Project notes live here."},
      {"people", "Person pages live here."},
      {"orgs", "Organization pages live here."},
      {"wiki-places", "Place pages live here."},
      {"wiki-projects", "Project pages live here."},
      {"topics", "New wiki pages land here."},
      {"corrections", "Your corrections to the wiki live here."},
  };
  const auto locked = folder.find("locked");
  // Only a boolean true locks a folder; a text such as "true" does not.
  if (locked == folder.end() || !locked->is_boolean() || !locked->get<bool>()) return std::nullopt;
  const auto role = folder.find("role");
  if (role != folder.end() && role->is_string()) {
    auto it = messages.find(role->get<std::string>());
    if (it != messages.end()) return it->second;
  }
  // Covers a locked folder without a role as well as one whose role has no message in the table.
  return std::string("This folder is locked.");
}

}  // namespace sarn
