/*
 * Checks the vault functions that are called by name with a JSON array of arguments. An answer
 * comes back under "ok" and a refused document under "error" with a code and a message, while a
 * malformed argument is thrown as ArgumentError. The tests pass the whole document into each call
 * and read any new one from the answer.
 */
#include <gtest/gtest.h>

#include "bindings/table.h"
#include "fixtures.h"
#include "vault/state.h"

namespace sarn {
namespace {

using namespace sarn::testing;

Json call(const char* name, Json args) { return bindings::call(name, args); }

TEST(VaultBindings, DocumentFunctionsAnswerInJson) {
  Json seed = call("seedVault", Json::array())["ok"];
  EXPECT_EQ(seed["recs"].size(), 16u);
  EXPECT_EQ(call("validateVault", Json::array({seed}))["ok"], seed);

  Json broken = seed;
  broken["meta"]["schemaVersion"] = 3;
  EXPECT_EQ(stringify(call("validateVault", Json::array({broken}))),
            R"({"error":{"code":"invalid","message":"Invalid Orra vault"}})");
  EXPECT_EQ(stringify(call("openVault", Json::array({Json::array(), "time"}))),
            R"({"error":{"code":"invalid","message":"Invalid vault"}})");
  EXPECT_EQ(stringify(call("settingsOf", Json::array({broken}))),
            R"({"error":{"code":"invalid","message":"Invalid Orra vault"}})");

  Json bad = timeEntry("a");
  bad["desc"] = "a\nb";
  // A bad record is a normal answer here, not an error: the outer "ok" holds a result whose own
  // "ok" is false.
  EXPECT_EQ(stringify(call("validateRecord", Json::array({bad}))["ok"]),
            R"({"ok":false,"reason":"desc: Must be one line"})");
  EXPECT_EQ(stringify(call("validateRecord", Json::array({timeEntry("a")}))["ok"]), R"({"ok":true})");

  Json running = timeEntry("b");
  running["end"] = nullptr;
  // Copied after the end is set to null, so both entries are running; the new id keeps them from
  // being the same record.
  Json other = running;
  other["id"] = "timeentry:c";
  EXPECT_EQ(stringify(call("checkTimeEntries", Json::array({Json::array({running, other})}))),
            R"({"error":{"code":"invalid","message":"Only one timer can run"}})");
  EXPECT_EQ(call("fieldDescriptor", Json::array({"project", "status"}))["ok"]["options"].size(), 3u);
}

TEST(VaultBindings, StateFunctionsWorkOnDocuments) {
  Json doc = vaultWith({project("p"), timeEntry("a")});
  doc["meta"]["rev"] = 4;
  Json changes = Json::array({
      Change::rec("timeentry:a", nullptr, nullptr).toJson(),
      Change::body("project:p", nullptr, "Notes").toJson(),
  });
  Json next = call("applyChanges", Json::array({doc, changes}))["ok"];
  // The 16 seed records and the two added make 18, and deleting the time entry leaves 17.
  EXPECT_EQ(next["recs"].size(), 17u);
  EXPECT_EQ(next["meta"]["rev"], 5);
  EXPECT_EQ(stringify(next["bodies"]), R"([["project:p","Notes"]])");
  // A third argument sets the revision outright, so 4 becomes 9 and not 5, even with no changes.
  EXPECT_EQ(call("applyChanges", Json::array({doc, Json::array(), 9}))["ok"]["meta"]["rev"], 9);

  Json projects = call("recordsOfType", Json::array({doc, "project"}))["ok"];
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0]["id"], "project:p");

  Json state = call("makeState", Json::array({Json::array({project("p")}), Json::array({Json::array({"project:p", ""})}), 3}))["ok"];
  EXPECT_EQ(state["rev"], 3);
  EXPECT_EQ(state["etags"]["project:p"], "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");

  // A malformed change is the caller's mistake, not the vault's.
  EXPECT_THROW(call("applyChanges", Json::array({doc, Json::array({Json{{"kind", "x"}}})})),
               bindings::ArgumentError);
}

}  // namespace
}  // namespace sarn
