#pragma once
// Checks shared by the op family tests: a request followed by its undo leaves
// every record and body as it was (only the stamps the undo writes differ); a
// table of refusals, each with its code, message and field.
#include <gtest/gtest.h>

#include "ops/support.h"
#include "ops_fixture.h"

namespace sarn::ops::testing {

// Records by identifier and bodies; without the `updated` stamps when asked.
inline Json snapshot(const VaultState& state, bool stamps = true) {
  Json recs = Json::object(), bodies = Json::object();
  for (const auto& [id, rec] : state.recs()) {
    recs[id] = *rec;
    if (!stamps) recs[id].erase("updated"), recs[id].erase("updatedBy");
  }
  for (const auto& [id, text] : state.bodies()) bodies[id] = *text;
  return Json{{"recs", recs}, {"bodies", bodies}};
}

// The op's result; the vault is left as the undo made it.
inline ExecResult runThenUndo(Vault& v, const std::string& op, Json args, Json who = owner()) {
  const Json before = snapshot(*v.state, false);
  ExecResult r = v.run(op, std::move(args), std::move(who));
  EXPECT_FALSE(r.result["changes"].empty()) << op;
  v.run("undo", {{"txId", r.result["txId"]}});
  const Json after = snapshot(*v.state, false);
  EXPECT_TRUE(util::deepEqual(after, before)) << op << "\nbefore " << before.dump() << "\nafter  " << after.dump();
  return r;
}

struct Refusal {
  std::string op;
  Json args;
  std::string code, message, field;
};

inline void expectRefusals(Vault& v, const std::vector<Refusal>& cases, Json who = owner()) {
  for (const auto& c : cases) {
    OpError e = v.fail(c.op, c.args, who);
    EXPECT_EQ(e.code, c.code) << c.op << " " << c.args.dump();
    EXPECT_EQ(e.message, c.message) << c.op << " " << c.args.dump();
    EXPECT_EQ(e.field.value_or(""), c.field) << c.op << " " << c.args.dump();
  }
}

}  // namespace sarn::ops::testing
