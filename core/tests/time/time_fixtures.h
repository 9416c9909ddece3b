/*
 * Builds project and time entry records as JSON and puts them where a test can use them. Rule
 * tests pass the records to stateOf and call the rules on that state directly. Operation tests use
 * Vault, which adds the records to a seeded document, opens a session on it and sends each op
 * through prepare and then adopt. Each Vault owns its session and op counter, so tests share
 * nothing.
 */
#pragma once
// Small vaults of projects and time entries for the time tests.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json.h"
#include "ops/engine.h"
#include "records/op_error.h"
#include "session/session.h"
#include "time/instant.h"
#include "time/time_ops.h"
#include "vault/document.h"
#include "vault/state.h"

namespace sarn::timetest {

// Epoch milliseconds of an instant text the test knows to be good.
inline std::int64_t at(const std::string& instant) { return *time::momentOf(instant); }

// Overwrites the bookkeeping fields, archived among them, so a test that wants an archived record
// has to set that after this call.
inline Json stamped(Json r) {
  r["aliases"] = Json::array();
  r["archived"] = nullptr;
  r["created"] = "2026-10-19T08:00:00";
  r["createdBy"] = "manual";
  r["updated"] = "2026-10-19T08:00:00";
  r["updatedBy"] = "manual";
  return r;
}

inline Json project(const std::string& key, Json rate = nullptr, const std::string& title = "") {
  Json p = Json::object();
  p["id"] = "project:" + key;
  p["type"] = "project";
  p["slug"] = key;
  p["title"] = title.empty() ? "Project " + key : title;
  p["folder"] = "folder:wiki-projects";
  p["tag"] = key;
  p["status"] = "Active";
  if (!rate.is_null()) p["rate"] = rate;
  p["color"] = "blue";
  return stamped(p);
}

// A completed timed entry; `end` null makes it run.
inline Json timed(const std::string& key, const std::string& start, Json end, const std::string& desc = "Work",
                  const std::string& project = "", bool billable = false) {
  Json e = Json::object();
  e["id"] = "timeentry:" + key;
  e["type"] = "timeentry";
  e["slug"] = key;
  e["title"] = nullptr;
  if (!project.empty()) e["project"] = project;
  e["desc"] = desc;
  // The day as written in the start's own offset, not the UTC day.
  e["date"] = start.substr(0, 10);
  e["start"] = start;
  e["end"] = std::move(end);
  e["tags"] = Json::array();
  e["billable"] = billable;
  return stamped(e);
}

// Has neither start nor end, which is how it differs from a timed entry; runningCount relies on
// that.
inline Json duration(const std::string& key, const std::string& date, double minutes,
                     const std::string& desc = "Work", const std::string& project = "") {
  Json e = Json::object();
  e["id"] = "timeentry:" + key;
  e["type"] = "timeentry";
  e["slug"] = key;
  e["title"] = nullptr;
  if (!project.empty()) e["project"] = project;
  e["desc"] = desc;
  e["date"] = date;
  e["minutes"] = minutes;
  e["tags"] = Json::array();
  e["billable"] = false;
  return stamped(e);
}

inline StatePtr stateOf(const std::vector<Json>& records) { return makeState(records, {}, 1); }


inline Json vaultOf(const std::vector<Json>& records) {
  Json doc = seedVault();
  for (const auto& r : records) doc["recs"].push_back(r);
  return doc;
}

// An open vault that commits each op as the product does (validation included).
class Vault {
 public:
  Vault(std::initializer_list<Json> records) {
    session_.open(vaultOf(records), "time");
  }
  // This also rules out moving, so helpers take a Vault by reference.
  Vault(const Vault&) = delete;

  // Runs and adopts one op; returns the result. Throws the op's OpError.
  Json run(const std::string& op, const Json& args, const std::string& device = "laptop",
           const std::string& at = "2026-10-19T12:00:00") {
    ops::Request r;
    // The counter goes up before the op runs, so a failed op uses up its id too and no two ops in
    // a vault share one.
    r.opId = "op-" + std::to_string(++count_) + "-0123456789";
    r.op = op;
    r.args = args;
    r.at = at;
    r.actor = device.empty() ? Json::object({{"who", "ollen"}}) : Json::object({{"who", "ollen"}, {"device", device}});
    // If prepare throws, adopt is not reached.
    session_.prepare(r);
    return session_.adopt();
  }
  // Takes the result of an earlier run, which must hold a txId. The undo is an op of its own with
  // a new id.
  Json undo(const Json& result) { return run("undo", Json::object({{"txId", result["txId"]}})); }

  const VaultState& state() const { return *session_.state(); }
  const Json* rec(const std::string& id) const { return state().record(id); }
  // Counts them all, where runningEntry gives just one, so a test can see a second timer left
  // running. Testing start first keeps duration entries away from the end lookup.
  std::size_t runningCount() const {
    std::size_t n = 0;
    for (const auto& e : recordsOfType(state(), "timeentry"))
      if (e->contains("start") && (*e)["end"].is_null()) ++n;
    return n;
  }

 private:
  session::Session session_;
  int count_ = 0;
};

// Going through object_t makes even an empty list an object.
inline Json args(std::initializer_list<std::pair<const std::string, Json>> list) {
  return Json(Json::object_t(list));
}

// Runs an op that must fail; returns its error.
inline OpError failure(Vault& v, const std::string& op, const Json& a) {
  try {
    v.run(op, a);
  } catch (const OpError& e) {
    return e;
  }
  // Marks the test as failed but lets it go on, so an empty error is returned for the caller to
  // compare.
  ADD_FAILURE() << op << " succeeded";
  return OpError("", "");
}

}  // namespace sarn::timetest
