#pragma once
// Devices for the sync tests: each holds its own vault state, stamp table,
// clock and log, runs real ops locally, and takes in the others' logs the
// way the host does (read, merge, apply, stamp what the repairs wrote).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/json.h"
#include "ops/engine.h"
#include "sync/changes.h"
#include "sync/clock.h"
#include "sync/log_format.h"
#include "sync/merge.h"
#include "sync/stamps.h"
#include "vault/state.h"

namespace sarn::synctest {

// A document in a form that does not depend on the order records were
// inserted or keys were written: records sorted by id, keys sorted.
inline std::string canonical(const VaultState& state) {
  nlohmann::json recs = nlohmann::json::object();
  for (const auto& [id, r] : state.recs()) recs[id] = nlohmann::json::parse(stringify(*r));
  nlohmann::json bodies = nlohmann::json::object();
  for (const auto& [id, b] : state.bodies()) bodies[id] = *b;
  return nlohmann::json{{"recs", recs}, {"bodies", bodies}}.dump();
}

struct Device {
  std::string name;
  StatePtr state;
  sync::StampTable stamps;
  sync::Clock clock;
  std::string log = sync::logHeader();
  std::int64_t wall;  // this device's wall clock, ms
  std::vector<std::string> notices;
  std::size_t opCount = 0;

  Device(std::string id, StatePtr base, std::int64_t wallStart)
      : name(id), state(std::move(base)), clock(id), wall(wallStart) {}

  Json actor() const { return Json{{"who", "ollen"}, {"device", name}}; }

  ops::ExecResult run(const std::string& op, const Json& args, const std::string& at) {
    ops::Request req{name + "-op-" + std::to_string(++opCount) + "-padding", op, args, at, actor()};
    ops::Env env{at, actor(), nullptr};
    return ops::execOp(state, req, env);
  }

  // A local op: stored, then its changes stamped and appended to the log.
  Json local(const std::string& op, const Json& args, const std::string& at = "2027-01-04T09:00:00") {
    ops::ExecResult r = run(op, args, at);
    state = r.state;
    wall += 1000;
    auto changes = sync::syncChangesOf(r.result, clock, wall);
    stamps.recordOwn(changes);
    for (const auto& c : changes) sync::appendRecord(log, c);
    return r.result;
  }

  // Takes in changes read from another device's log.
  void receive(const std::vector<sync::FieldChange>& incoming) {
    wall += 1000;
    sync::MergePlan plan = sync::planMerge(*state, std::move(stamps), incoming);
    if (plan.latest) clock.receive(*plan.latest, wall);
    stamps = plan.stamps;
    Json request = sync::mergeRequest(plan);
    if (request.is_null()) return;
    ops::ExecResult r = run("sync.apply", request["args"], "2027-01-04T12:00:00");
    state = r.state;
    if (r.result.contains("toast")) notices.push_back(r.result["toast"]["text"].get<std::string>());
    auto repairs = sync::syncChangesOf(r.result, clock, wall, plan.apply);
    stamps.recordOwn(repairs);
    for (const auto& c : repairs) sync::appendRecord(log, c);
  }

  void readLogOf(const Device& other) { receive(sync::readLog(other.log).changes); }
};

// Both devices take in each other's logs until neither has anything new.
inline void exchange(Device& a, Device& b) {
  for (int round = 0; round < 4; ++round) {
    const std::string la = a.log, lb = b.log;
    a.readLogOf(b);
    b.readLogOf(a);
    if (a.log == la && b.log == lb) return;
  }
}

}  // namespace sarn::synctest
