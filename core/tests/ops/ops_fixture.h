/*
 * Gives the op tests an in-memory vault and small builders for actors and items. A call to run
 * builds a request, executes it against the current state, then swaps in the new state and files
 * the result under the request's id, where a later undo can look it up. A call to fail wraps run
 * and hands back the error, while put writes a record directly, without an op or a journal entry.
 */
#pragma once
// A seeded vault that requests run against one after another, with the
// journal undo and redo read, as the backend keeps them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "json/json.h"
#include "ops/engine.h"
#include "vault/document.h"
#include "vault/state.h"

namespace sarn::ops::testing {

inline Json owner() { return Json{{"who", "ollen"}, {"device", "cli"}}; }
inline Json actor(const std::string& who) { return Json{{"who", who}}; }

struct Vault {
  StatePtr state = stateFromDocument(seedVault());
  std::map<std::string, Json> journal;
  int count = 0;
  // Every request carries this time until a test changes it, so stamps can be compared exactly.
  std::string at = "2026-10-20T10:00:00";

  Request request(const std::string& op, Json args, Json who) {
    Request r;
    // The counter goes up before use, so the first id is tx1000000001. Refused requests use up an
    // id as well.
    r.opId = "tx" + std::to_string(1000000000 + ++count);
    r.op = op;
    r.args = std::move(args);
    r.at = at;
    r.actor = std::move(who);
    return r;
  }

  // Runs the request and keeps its state and result.
  ExecResult run(const std::string& op, Json args = Json::object(), Json who = owner()) {
    Request r = request(op, std::move(args), std::move(who));
    Env env{r.at, r.actor, [this](const std::string& tx) -> std::optional<Json> {
              auto it = journal.find(tx);
              if (it == journal.end()) return std::nullopt;
              return it->second;
            }};
    // If this throws, the lines below don't run, so state and journal stay as they were.
    ExecResult out = execOp(state, r, env);
    state = out.state;
    journal[r.opId] = out.result;
    return out;
  }

  // Runs the request expecting an OpError; returns it.
  OpError fail(const std::string& op, Json args = Json::object(), Json who = owner()) {
    StatePtr before = state;
    try {
      run(op, std::move(args), std::move(who));
    } catch (const OpError& e) {
      // Compares the pointers, so it proves that no new state was swapped in.
      EXPECT_EQ(state, before);
      return e;
    }
    ADD_FAILURE() << op << " succeeded";
    return OpError("none", "");
  }

  Json rec(const std::string& id) const {
    const Json* r = state->record(id);
    return r ? *r : Json();
  }
  std::optional<std::string> body(const std::string& id) const {
    const std::string* b = state->body(id);
    if (!b) return std::nullopt;
    return *b;
  }
  void put(Json record, std::optional<std::string> text = std::nullopt) {
    // The id is read before the record is moved away on the next line.
    std::string id = record["id"].get<std::string>();
    std::vector<Change> changes{Change::rec(id, Json(), std::move(record))};
    if (text) changes.push_back(Change::body(id, Json(), *text));
    state = applyChanges(state, changes, state->rev());
  }
};

// A minimal valid item with the given facets merged in.
inline Json item(const std::string& id, const std::string& title, const Json& facets) {
  Json r = {{"id", id},          {"type", "item"},  {"slug", id.substr(id.find(':') + 1)},
            {"title", title},    {"aliases", Json::array()}, {"archived", nullptr},
            {"created", "2026-10-19T00:00:00"}, {"updated", "2026-10-19T00:00:00"},
            {"createdBy", "manual"},            {"updatedBy", "manual"}};
  for (auto it = facets.begin(); it != facets.end(); ++it) r[it.key()] = it.value();
  return r;
}

}  // namespace sarn::ops::testing
