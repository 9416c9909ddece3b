#pragma once
// A vault of several years of time entries, the same every run: a few
// projects (one with a rate), timed and duration-only entries, billable and
// not, an archived one and one on an invoice.
#include <algorithm>
#include <string>
#include <vector>

#include "json/json.h"
#include "ops/engine.h"
#include "vault/document.h"
#include "vault/state.h"

namespace sarn::volumetest {

inline Json stamped(Json r) {
  r["aliases"] = Json::array();
  r["archived"] = nullptr;
  r["created"] = "2026-10-19T08:00:00";
  r["createdBy"] = "manual";
  r["updated"] = "2026-10-19T08:00:00";
  r["updatedBy"] = "manual";
  return r;
}

inline Json project(const std::string& key, Json rate = nullptr) {
  Json p = Json::object();
  p["id"] = "project:" + key;
  p["type"] = "project";
  p["slug"] = key;
  p["title"] = "Project " + key;
  p["folder"] = "folder:wiki-projects";
  p["tag"] = key;
  p["status"] = "Active";
  if (!rate.is_null()) p["rate"] = rate;
  p["color"] = "blue";
  return stamped(p);
}

inline std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Entry `n` of a history: about one every two days from 2021 to early 2027.
inline Json historyEntry(int n) {
  const int year = 2021 + n / 170;
  const int month = 1 + (n * 7) % 12;
  const int day = 1 + (n * 11) % 28;
  const std::string date = std::to_string(year) + "-" + two(month) + "-" + two(day);
  Json e = Json::object();
  e["id"] = "timeentry:h" + std::to_string(n);
  e["type"] = "timeentry";
  e["slug"] = "h" + std::to_string(n);
  e["title"] = nullptr;
  const int p = n % 5;  // 4: no project
  if (p < 4) e["project"] = "project:p" + std::to_string(p);
  e["desc"] = "Session " + std::to_string(n);
  e["date"] = date;
  if (n % 3 == 0) {
    e["minutes"] = 15 + n % 90;
  } else {
    const int hour = 8 + n % 8;
    e["start"] = date + "T" + two(hour) + ":00:00+01:00";
    e["end"] = date + "T" + two(hour + 1) + ":" + two(n % 60) + ":00+01:00";
  }
  e["tags"] = n % 4 == 0 ? Json::array({"deep"}) : Json::array();
  e["billable"] = p < 4 && n % 2 == 0;
  Json r = stamped(e);
  if (n % 97 == 5) r["archived"] = "2026-10-19T08:00:00";
  if (n % 50 == 8 && r["billable"] == true) r["invoice"] = "invoice:i" + std::to_string(year);
  return r;
}

// The seed, four projects and `count` history entries (2021 … 2027 for 1100).
inline Json history(int count = 1100) {
  Json doc = seedVault();
  doc["recs"].push_back(project("p0", 6000));
  for (int p = 1; p < 4; ++p) doc["recs"].push_back(project("p" + std::to_string(p)));
  for (int n = 0; n < count; ++n) doc["recs"].push_back(historyEntry(n));
  return doc;
}

// Identifiers of the time entries of a document, dated in `year` (0: any).
inline std::vector<std::string> entryIds(const Json& doc, int year = 0) {
  std::vector<std::string> out;
  for (const auto& r : doc["recs"])
    if (r["type"] == "timeentry" && (year == 0 || r["date"].get<std::string>().substr(0, 4) == std::to_string(year)))
      out.push_back(r["id"].get<std::string>());
  std::sort(out.begin(), out.end());
  return out;
}

inline ops::ExecResult runOp(const StatePtr& state, const std::string& op, const Json& args,
                             ops::JournalLookup journal = [](const std::string&) { return std::optional<Json>(); }) {
  ops::Request r;
  r.opId = "op-volume-" + op + "-0123456789";
  r.op = op;
  r.args = args;
  r.at = "2027-01-04T12:00:00";
  r.actor = Json{{"who", "ollen"}, {"device", "laptop"}};
  return ops::execOp(state, r, ops::Env{r.at, r.actor, std::move(journal)});
}

}  // namespace sarn::volumetest
