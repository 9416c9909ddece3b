// The session and op functions as the web layer calls them.
#include <gtest/gtest.h>

#include "bindings/table.h"
#include "vault/document.h"

namespace sarn::bindings {
namespace {

// Drives the session through call, which takes a function's name and an array of arguments and
// answers with "ok" or "error". A prepare call works out the next document and holds it pending;
// sessionAdopt then makes it current, or sessionDiscard drops it. The session outlives a single
// call, so the tests that open a vault close it at the end, and the next one can start from a
// locked state.
TEST(SessionBindings, TwoPhaseSubmitThroughTheTable) {
  Json request = Json::parse(R"({"opId":"tx-0000000001","op":"page.create",
    "args":{"id":"project:p","type":"project","title":"Boat","boundFolderId":"folder:b"},
    "at":"2026-10-20T10:00:00","actor":{"who":"ollen","device":"web"}})");
  EXPECT_EQ(call("sessionPrepare", Json::array({request}))["error"]["message"], "Vault is locked");
  EXPECT_EQ(call("sessionOpen", Json::array({seedVault()}))["ok"], Json::parse(R"({"rev":0})"));
  Json prepared = call("sessionPrepare", Json::array({request}))["ok"];
  EXPECT_EQ(prepared["result"]["toast"]["text"], "Created project Boat");
  ASSERT_TRUE(prepared["document"].is_string());
  // The document can't be read while a prepared change waits; it has to be adopted or discarded
  // first.
  EXPECT_TRUE(call("sessionDocument", Json::array()).contains("error"));
  // Adopting hands back the same result that the prepare call gave.
  EXPECT_EQ(call("sessionAdopt", Json::array())["ok"], prepared["result"]);
  EXPECT_EQ(call("sessionRev", Json::array())["ok"], 1);
  // The text given out at prepare time must equal the adopted document exactly, so a copy stored
  // from it matches what the session holds.
  EXPECT_EQ(stringify(call("sessionDocument", Json::array())["ok"]), prepared["document"].get<std::string>());
  EXPECT_EQ(call("sessionJournal", Json::array({"tx-0000000001"}))["ok"]["op"], "page.create");
  // An unknown opId answers null, not an error.
  EXPECT_TRUE(call("sessionJournal", Json::array({"tx-none"}))["ok"].is_null());

  // A rejected request leaves nothing pending.
  request["opId"] = "tx-0000000002";
  // With a new opId and a new id, the title Boat is the only thing left to clash.
  request["args"]["id"] = "project:q";
  EXPECT_EQ(call("sessionPrepare", Json::array({request}))["error"]["code"], "duplicate-title");
  EXPECT_EQ(call("sessionAdopt", Json::array())["error"]["message"], "Nothing prepared");
  EXPECT_TRUE(call("sessionClose", Json::array())["ok"].is_null());
}

TEST(SessionBindings, AReopenKeepsTheJournalAndAFailedOneKeepsTheVault) {
  Json request = Json::parse(R"({"opId":"tx-0000000003","op":"page.create",
    "args":{"id":"project:p","type":"project","title":"Boat","boundFolderId":"folder:b"},
    "at":"2026-10-20T10:00:00","actor":{"who":"ollen","device":"web"}})");
  call("sessionOpen", Json::array({seedVault()}));
  call("sessionPrepare", Json::array({request}));
  call("sessionAdopt", Json::array());
  // The document at rev 1, with the project in it, used below for both kinds of opening.
  Json held = call("sessionDocument", Json::array())["ok"];

  // An empty object is no vault, so the reopen fails, and the document and journal held before
  // must both survive.
  EXPECT_TRUE(call("sessionReopen", Json::array({Json::object()}))["error"].is_object());
  EXPECT_EQ(call("sessionDocument", Json::array())["ok"], held);
  EXPECT_EQ(call("sessionJournal", Json::array({"tx-0000000003"}))["ok"]["op"], "page.create");

  EXPECT_EQ(call("sessionReopen", Json::array({held}))["ok"], Json::parse(R"({"rev":1})"));
  EXPECT_EQ(call("sessionJournal", Json::array({"tx-0000000003"}))["ok"]["op"], "page.create");
  // Opening the same document anew starts an empty journal, where reopening it kept the entry. The
  // journal therefore belongs to the session and can't be read back from the document.
  call("sessionOpen", Json::array({held}));
  EXPECT_TRUE(call("sessionJournal", Json::array({"tx-0000000003"}))["ok"].is_null());
  call("sessionClose", Json::array());
}

TEST(SessionBindings, CommitBatchAndPreferencesThroughTheTable) {
  Json batch = Json::parse(R"({"meta":{"lastBackup":"2026-10-20"}})");
  EXPECT_EQ(call("sessionPrepareCommit", Json::array({batch}))["error"]["code"], "locked");
  call("sessionOpen", Json::array({seedVault()}));
  Json text = call("sessionPrepareCommit", Json::array({batch}))["ok"];
  ASSERT_TRUE(text.is_string());
  // A commit batch has no op result, so adopting it answers null where an adopted op answers its
  // result.
  EXPECT_TRUE(call("sessionAdopt", Json::array())["ok"].is_null());
  EXPECT_EQ(stringify(call("sessionDocument", Json::array())["ok"]), text.get<std::string>());

  text = call("sessionPreparePrefs", Json::array({Json{{"theme", "dark"}}}))["ok"];
  EXPECT_EQ(parseJson(text.get<std::string>())["prefs"], Json::parse(R"({"theme":"dark"})"));
  // The dark theme was only in the pending text, so after the discard the document still has its
  // empty prefs.
  EXPECT_TRUE(call("sessionDiscard", Json::array())["ok"].is_null());
  EXPECT_EQ(call("sessionDocument", Json::array())["ok"]["prefs"], Json::object());
  // Preferences must be an object; a bare string is refused.
  EXPECT_EQ(call("sessionPreparePrefs", Json::array({"dark"}))["error"]["message"], "Invalid Orra vault");
  call("sessionClose", Json::array());
}

TEST(SessionBindings, ACheckedDocumentOpensByItsToken) {
  // A check keeps its document only while no vault is open, so the session is closed first to be
  // sure of a token.
  call("sessionClose", Json::array());
  Json token = call("sessionCheck", Json::array({seedVault(), "time"}))["ok"];
  ASSERT_TRUE(token.is_number_integer());
  EXPECT_EQ(call("sessionOpenChecked", Json::array({token}))["ok"], Json::parse(R"({"rev":0})"));
  EXPECT_EQ(call("sessionDocument", Json::array())["ok"], seedVault());
  // A token works once: opening by it uses up the checked document.
  EXPECT_EQ(call("sessionOpenChecked", Json::array({token}))["error"]["message"], "Nothing checked");
  // While a vault is open a check keeps nothing; a failed one answers the vault's message.
  EXPECT_TRUE(call("sessionCheck", Json::array({seedVault(), "time"}))["ok"].is_null());
  EXPECT_EQ(call("sessionCheck", Json::array({Json::object(), "time"}))["error"]["message"], "Invalid vault");
  call("sessionClose", Json::array());
}

// These functions take the document as an argument and need no open session.
TEST(OpBindings, CatalogueDefinitionsAndExecOp) {
  Json catalogue = call("opCatalogue", Json::array())["ok"];
  ASSERT_TRUE(catalogue.is_array());
  EXPECT_EQ(catalogue[0]["name"], "item.create");
  EXPECT_EQ(call("opDef", Json::array({"redo"}))["ok"]["undoable"], false);
  // An op name that isn't in the catalogue answers null, not an error.
  EXPECT_TRUE(call("opDef", Json::array({"widget.add"}))["ok"].is_null());
  Json out = call("execOp", Json::array({seedVault(), Json::parse(R"({"opId":"tx-1","op":"folder.create",
    "args":{"id":"folder:f","tree":"notes","title":"Trips"},"at":"2026-10-20T10:00:00","actor":{"who":"ollen"}})")}))["ok"];
  EXPECT_EQ(out["rev"], 1);
  // The actor names no device, and the stamp is filled in with mac.
  EXPECT_EQ(out["result"]["changes"][0]["after"]["createdBy"], "ollen@mac");
  EXPECT_EQ(call("impactOf", Json::array({seedVault(), "person:me"}))["ok"]["total"], 0);
}

}  // namespace
}  // namespace sarn::bindings
