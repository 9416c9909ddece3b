#pragma once
// Small records and vaults for the vault and schema tests.
#include <functional>
#include <string>
#include <vector>

#include "json/json.h"
#include "vault/document.h"

namespace sarn::testing {

// A record with every common field, stamped like a new one.
inline Json baseRecord(const std::string& id, const std::string& type, Json title = nullptr) {
  Json r = Json::object();
  r["id"] = id;
  r["type"] = type;
  r["slug"] = id.substr(id.find(':') + 1);
  r["title"] = std::move(title);
  r["aliases"] = Json::array();
  r["archived"] = nullptr;
  r["created"] = "2026-10-19T09:00:00";
  r["createdBy"] = "manual";
  r["updated"] = "2026-10-19T09:00:00";
  r["updatedBy"] = "manual";
  return r;
}

inline Json project(const std::string& key) {
  Json p = baseRecord("project:" + key, "project", "Project " + key);
  p["folder"] = "folder:wiki-projects";
  p["tag"] = key;
  p["status"] = "Active";
  return p;
}

// A completed timed entry of one hour, not billable.
inline Json timeEntry(const std::string& key) {
  Json e = baseRecord("timeentry:" + key, "timeentry");
  e["desc"] = "Work";
  e["date"] = "2026-10-19";
  e["start"] = "2026-10-19T09:00:00+02:00";
  e["end"] = "2026-10-19T10:00:00+02:00";
  e["tags"] = Json::array();
  e["billable"] = false;
  return e;
}

inline Json taskItem(const std::string& key) {
  Json i = baseRecord("item:" + key, "item", "Task " + key);
  i["task"] = Json{{"status", "todo"}, {"done", nullptr}};
  return i;
}

// The seed vault with more records appended.
inline Json vaultWith(const std::vector<Json>& records) {
  Json doc = seedVault();
  for (const auto& r : records) doc["recs"].push_back(r);
  return doc;
}

// The message validateVault throws, or "" when the document passes.
inline std::string vaultError(const Json& doc) {
  try {
    validateVault(doc);
    return "";
  } catch (const VaultError& e) {
    return e.what();
  }
}

// The same document after `edit`.
inline Json edited(Json doc, const std::function<void(Json&)>& edit) {
  edit(doc);
  return doc;
}

}  // namespace sarn::testing
