#pragma once
// An open vault for the working-time tests: records given up front, ops run
// and adopted as the product commits them (the whole vault validated).
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "json/json.h"
#include "ops/engine.h"
#include "records/op_error.h"
#include "session/session.h"
#include "time/time_fixtures.h"
#include "vault/state.h"
#include "worktime/balance.h"

namespace sarn::worktest {

using timetest::duration;
using timetest::project;
using timetest::timed;

// Monday to Friday eight hours.
inline Json fullTime() { return Json::array({480, 480, 480, 480, 480, 0, 0}); }

struct OpCall {
  std::string op;
  Json args;
};

class WorkVault {
 public:
  explicit WorkVault(const std::vector<Json>& records = {}) { session_.open(timetest::vaultOf(records), "time"); }

  Json run(const std::string& op, const Json& args) {
    ops::Request r;
    r.opId = "op-" + std::to_string(++count_) + "-0123456789";
    r.op = op;
    r.args = args;
    r.at = "2027-01-04T12:00:00";
    r.actor = Json::object({{"who", "ollen"}, {"device", "laptop"}});
    session_.prepare(r);
    return session_.adopt();
  }
  void runAll(const std::vector<OpCall>& calls) {
    for (const auto& c : calls) run(c.op, c.args);
  }
  Json undo(const Json& result) { return run("undo", Json::object({{"txId", result["txId"]}})); }

  // The op's error; a failure of the test when it succeeds.
  OpError failure(const std::string& op, const Json& args) {
    try {
      run(op, args);
    } catch (const OpError& e) {
      return e;
    }
    ADD_FAILURE() << op << " succeeded";
    return OpError("", "");
  }

  const VaultState& state() const { return *session_.state(); }
  work::WorkBalance balance(const std::string& from, const std::string& to, const std::string& today) const {
    return work::workBalance(state(), from, to, today);
  }

 private:
  session::Session session_;
  int count_ = 0;
};

inline Json schedule(const std::string& from, Json minutes = fullTime(), Json window = nullptr) {
  return Json::object({{"from", from}, {"minutes", std::move(minutes)}, {"window", std::move(window)}});
}

}  // namespace sarn::worktest
