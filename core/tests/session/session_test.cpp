// The core session: two-phase submission, the committed document, the
// journal; and a seeded random walk of ops with undo and redo.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "ops/support.h"
#include "session/session.h"
#include "vault/document.h"

namespace sarn::session {
namespace {

// Drives a Session through its two phases: a request, a commit batch or a set of preferences is
// prepared, giving the text of the next document, and is then adopted or discarded. Between those
// calls document() throws, so the tests copy the document beforehand and compare afterwards.
// Directed tests run fixed sequences on the seeded vault, while two property tests draw requests
// from RandomWalk, which picks its targets from the state the session holds at that moment.
// Requests share one actor and, by default, one fixed time, so a result depends on the held vault
// and the arguments rather than on the clock.
ops::Request request(const std::string& opId, const std::string& op, Json args,
                     const std::string& at = "2026-10-20T10:00:00") {
  ops::Request r;
  r.opId = opId;
  r.op = op;
  r.args = std::move(args);
  r.at = at;
  r.actor = Json{{"who", "ollen"}, {"device", "cli"}};
  return r;
}

TEST(Session, PrepareLeavesTheHeldVaultAloneUntilAdopt) {
  Session s;
  // EXPECT_THROW looks only at the exception's type, so the inner try checks code and message
  // first and then rethrows to satisfy it.
  EXPECT_THROW(
      {
        try {
          s.prepare(request("tx-0000000001", "undo", Json::object()));
        } catch (const OpError& e) {
          EXPECT_EQ(e.code, "locked");
          EXPECT_EQ(e.message, "Vault is locked");
          throw;
        }
      },
      OpError);
  s.open(seedVault(), "time");
  // A copy, not a reference: the held document is rebuilt in place by later calls, and the sizes
  // at the end of the test are measured against this one.
  const Json before = s.document();
  StatePtr state = s.state();
  Prepared p = s.prepare(request("tx-0000000001", "page.create",
                                 {{"id", "project:p"}, {"type", "project"}, {"title", "Boat"}, {"boundFolderId", "folder:b"}}));
  ASSERT_TRUE(p.documentText);
  EXPECT_THROW(s.document(), std::logic_error);  // built in place until adopted or discarded
  // This compares pointers, so it shows that the very same state object is still served while the
  // new document is pending.
  EXPECT_EQ(s.state(), state);
  EXPECT_FALSE(s.journal("tx-0000000001"));

  Json adopted = s.adopt();
  EXPECT_EQ(adopted, p.result);
  EXPECT_EQ(stringify(s.document()), *p.documentText);
  // A reference into the session, to be read only until the next prepare starts building in place.
  // The later snapshot, adoptedDoc, is a copy for that reason.
  const Json& doc = s.document();
  EXPECT_EQ(doc["meta"]["rev"], 1);
  EXPECT_EQ(doc["meta"]["writes"], 1);
  // One request adds two records, the project and its bound folder, yet counts as a single
  // revision, a single write and a single activity entry.
  EXPECT_EQ(doc["recs"].size(), before["recs"].size() + 2);
  // New records go to the end of the list, so this index depends on how many records the seed has
  // and moves when the seed grows.
  EXPECT_EQ(doc["recs"][16]["id"], "project:p");
  EXPECT_EQ(doc["activity"].size(), 1u);
  EXPECT_EQ(s.state()->rev(), 1);
  EXPECT_TRUE(s.journal("tx-0000000001"));
  // Adopting uses up the preparation, so a second adopt without a new prepare is refused.
  EXPECT_THROW(s.adopt(), OpError);

  // Discarded: the document is exactly as before, removals included.
  const Json adoptedDoc = s.document();
  s.prepare(request("tx-0000000002", "prop.set", {{"id", "project:p"}, {"key", "rate"}, {"value", "5"}}));
  s.discard();
  EXPECT_EQ(s.document(), adoptedDoc);
  // The delete is neither adopted nor discarded before the rename is prepared. The rename still
  // finds project:p, so a new preparation starts from the held vault and replaces the pending one,
  // and a single discard then clears everything. The identifier can be used again because a
  // discarded request never reaches the journal.
  s.prepare(request("tx-0000000002", "delete", {{"id", "project:p"}, {"notes", "move"}}));
  s.prepare(request("tx-0000000002", "page.rename", {{"id", "project:p"}, {"title", "Ship"}}));
  s.discard();
  EXPECT_EQ(s.document(), adoptedDoc);

  // An op that changes nothing writes nothing but is journaled.
  p = s.prepare(request("tx-0000000003", "page.restore", {{"id", "project:p"}}));
  EXPECT_FALSE(p.documentText);
  s.adopt();
  EXPECT_EQ(s.document()["meta"]["writes"], 1);
  EXPECT_TRUE(s.journal("tx-0000000003"));

  // Undo through the journal, replacing in place and removing from the lists.
  s.prepare(request("tx-0000000004", "undo", {{"txId", "tx-0000000001"}}));
  s.adopt();
  EXPECT_EQ(s.document()["recs"].size(), before["recs"].size());
  EXPECT_EQ(s.document()["meta"]["rev"], 2);
  EXPECT_EQ(s.document()["activity"].size(), 2u);
}

TEST(Session, AnInvalidNewDocumentRejectsTheRequest) {
  Session s;
  s.open(seedVault(), "time");
  // The note has to exist first: a body for an unknown record is refused with the same message,
  // and here only the length of the text may be the cause.
  s.prepare(request("tx-0000000001", "page.create", {{"id", "note:n"}, {"type", "note"}, {"title", "Big"}}));
  s.adopt();
  const Json before = s.document();
  try {
    s.prepare(request("tx-0000000002", "body.set", {{"id", "note:n"}, {"body", std::string(500001, 'a')}}));
    FAIL() << "accepted";
  } catch (const OpError& e) {
    EXPECT_EQ(e.code, "invalid");
    EXPECT_EQ(e.message, "Invalid body");
  }
  EXPECT_FALSE(s.hasPrepared());
  EXPECT_EQ(s.document(), before);
}

TEST(Session, CommitDocumentKeepsPlacesAppendsAndRemoves) {
  Json doc = {{"version", 2},
              {"recs", Json::parse(R"([{"id":"a:1","v":1},{"id":"a:2","v":2},{"id":"a:3","v":3}])")},
              {"bodies", Json::parse(R"([["a:1","x"],["a:2","y"]])")},
              {"activity", Json::array()},
              {"meta", {{"rev", 4}, {"writes", 9}}}};
  // The third argument is the new value, and null there means removal. The second is null
  // throughout, even for a:2 which the document already holds, so whether a change replaces or
  // appends is decided by looking up the identifier in the document.
  std::vector<Change> changes = {Change::rec("a:2", Json(), Json{{"id", "a:2"}, {"v", 20}}),
                                 Change::rec("a:1", Json(), Json()), Change::rec("a:4", Json(), Json{{"id", "a:4"}}),
                                 Change::body("a:1", Json(), Json()), Change::body("a:3", Json(), "z")};
  // Traced through: a:1 goes, a:2 takes its new value ahead of a:3, and a:4 is added at the end.
  // The revision is the 5 passed in, whereas writes is counted up from the stored 9 to 10.
  Json out = commitDocument(doc, changes, Json::array({{{"verb", "x"}}}), 5);
  EXPECT_EQ(out["recs"], Json::parse(R"([{"id":"a:2","v":20},{"id":"a:3","v":3},{"id":"a:4"}])"));
  EXPECT_EQ(out["bodies"], Json::parse(R"([["a:2","y"],["a:3","z"]])"));
  EXPECT_EQ(out["meta"], Json::parse(R"({"rev":5,"writes":10})"));
  EXPECT_EQ(out["activity"].size(), 1u);
}

// A held vault with one journaled op, for the batch and preference preparations.
Session openedWithJournal() {
  Session s;
  s.open(seedVault(), "time");
  s.prepare(request("tx-0000000001", "page.create", {{"id", "note:n"}, {"type", "note"}, {"title", "Plan"}}));
  s.adopt();
  return s;
}

// What a caller sees of the held vault: the state's records and bodies must
// be the document's, in its order, and its revision the document's.
void expectStateMatchesDocument(const Session& s) {
  const Json& doc = s.document();
  EXPECT_EQ(recordsToJson(*s.state()), doc["recs"]);
  EXPECT_EQ(bodiesToJson(*s.state()), doc["bodies"]);
  EXPECT_EQ(s.state()->rev(), revisionOf(doc["meta"]));
}

// Starts from a held folder so that the remaining fields are already valid. With the source's own
// key the identifier stays the same and a put replaces that folder; with another key it adds one.
// The record named by from must exist, since the pointer is dereferenced directly.
Json folderCopy(const Session& s, const std::string& from, const std::string& key, const std::string& title) {
  Json rec = *s.state()->record(from);
  rec["id"] = "folder:" + key;
  rec["slug"] = key;
  rec["title"] = title;
  return rec;
}

TEST(SessionCommitBatch, AppliesByIdentifierAndAdoptsWithoutJournaling) {
  Session s = openedWithJournal();
  const Json before = s.document();
  const StatePtr state = s.state();
  Json renamed = folderCopy(s, "folder:notes-ideas", "notes-ideas", "Thoughts");
  Json added = folderCopy(s, "folder:notes-ideas", "extra", "Extra");
  // Each list mixes two situations: put has a held folder and a new one, and del and delBodies
  // name folder:none, which the batch passes over without being rejected.
  Json batch = {
      {"put", Json::array({renamed, added})},
      {"del", Json::array({"folder:notes-business", "folder:none"})},
      {"bodies", Json::array({Json::array({"note:n", "new text"}), Json::array({"person:me", "About me"})})},
      {"delBodies", Json::array({"folder:none"})},
      {"activity", Json::array({{{"verb", "edited"}, {"subject", "folder:notes-ideas"}, {"text", ""},
                                 {"tx", "t"}, {"at", "2026-10-20T10:00:00"}, {"actor", "ollen"}}})},
      {"meta", {{"rev", 7}, {"lastBackup", "2026-10-20"}, {"12", true}, {"3", false}}}};

  // Unlike prepare, this returns the document text itself, as a batch has no op result to go with
  // it.
  const std::string text = s.prepareCommit(batch);
  EXPECT_THROW(s.document(), std::logic_error);
  EXPECT_EQ(s.state(), state);

  const Json doc = parseJson(text);
  std::vector<std::string> ids;
  for (const auto& rec : doc["recs"]) ids.push_back(rec["id"]);
  std::vector<std::string> want;
  // The expected order is the old list without the deleted folder, then the new one at the end.
  // The renamed folder needs no special handling because a replacement keeps its place.
  for (const auto& rec : before["recs"])
    if (rec["id"] != "folder:notes-business") want.push_back(rec["id"]);
  want.push_back("folder:extra");
  EXPECT_EQ(ids, want);
  // The place of notes-ideas after the deletion, so this also shows that the new title went to the
  // existing entry.
  EXPECT_EQ(doc["recs"][3]["title"], "Thoughts");
  EXPECT_EQ(doc["bodies"].back(), Json::array({"person:me", "About me"}));
  EXPECT_EQ(doc["activity"].size(), before["activity"].size() + 1);
  // Merged key by key; array-index keys come first, as in a JavaScript object.
  EXPECT_EQ(stringify(doc["meta"]),
            R"({"3":false,"12":true,"schemaVersion":4,"seedVersion":0,"rev":7,"origin":"baseline","writes":1,"lastBackup":"2026-10-20"})");

  // Null because no op ran. Nothing is added to the journal, but the entry made before the batch
  // has to survive it.
  EXPECT_TRUE(s.adopt().is_null());
  EXPECT_EQ(stringify(s.document()), text);
  EXPECT_TRUE(s.journal("tx-0000000001"));
  expectStateMatchesDocument(s);
  EXPECT_EQ(s.state()->rev(), 7);
  EXPECT_EQ(*s.state()->body("note:n"), "new text");

  // Ops go on from the adopted batch.
  s.prepare(request("tx-0000000002", "page.rename", {{"id", "note:n"}, {"title", "Plans"}}));
  s.adopt();
  EXPECT_EQ(s.state()->record("note:n")->at("title"), "Plans");
  // The next revision follows from the batch's 7, not from the session's own earlier count of 1.
  EXPECT_EQ(s.document()["meta"]["rev"], 8);
  expectStateMatchesDocument(s);
}

TEST(SessionCommitBatch, StateFollowsTheDocumentInEdgeCases) {
  struct Case {
    const char* name;
    Json batch;
  };
  // Serves only as a source of records to copy; the cases themselves run on sessions of their own.
  Session probe;
  probe.open(seedVault(), "time");
  const Json extra = folderCopy(probe, "folder:notes-ideas", "extra", "Extra");
  const Json other = folderCopy(probe, "folder:notes-ideas", "other", "Other");
  // The null body in the third case is accepted because a later pair for person:me replaces it
  // within the same batch. A null that remains as the final value is refused, as the rejection
  // test below shows, so it is the outcome of the batch that counts and not each pair in turn.
  const Case cases[] = {
      {"put twice keeps the first place and the last value",
       {{"put", Json::array({extra, other, folderCopy(probe, "folder:notes-ideas", "extra", "Again")})}}},
      {"put then delete removes", {{"put", Json::array({extra})}, {"del", Json::array({"folder:extra"})}}},
      {"a body replaced by a later pair keeps its first place",
       {{"bodies", Json::array({Json::array({"person:me", nullptr}), Json::array({"folder:notes-inbox", "b"}),
                                Json::array({"person:me", "a"})})}}},
      {"a body put and deleted", {{"bodies", Json::array({Json::array({"person:me", "a"})})},
                                  {"delBodies", Json::array({"person:me"})}}},
      {"meta only", {{"meta", {{"lastBackup", "x"}}}}},
      {"nothing", Json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh session for each case, since an adopted batch would otherwise change the starting
    // point of the next one.
    Session s = openedWithJournal();
    const std::string text = s.prepareCommit(c.batch);
    s.adopt();
    EXPECT_EQ(stringify(s.document()), text);
    // State and document are compared with each other, so duplicates and put-then-delete must be
    // settled the same way on both sides. If one kept the first value and the other the last, this
    // would fail.
    expectStateMatchesDocument(s);
  }
}

TEST(SessionCommitBatch, ARejectedBatchLeavesNothingPending) {
  struct Case {
    const char* name;
    Json batch;
    const char* message;
  };
  // A valid seed record with one field of the wrong kind, so the refusal can come from nothing
  // else.
  Json badRecord = seedVault()["recs"][0];
  badRecord["locked"] = "yes";
  const Case cases[] = {
      {"invalid record", {{"put", Json::array({badRecord})}}, "Invalid record: "},
      {"record without identifier", {{"put", Json::array({{{"type", "note"}}})}}, "Invalid record"},
      {"body text that is not a string", {{"bodies", Json::array({Json::array({"person:me", nullptr})})}}, "Invalid body"},
      {"body of no record", {{"bodies", Json::array({Json::array({"note:none", "x"})})}}, "Invalid body"},
      {"meta without its schema version", {{"meta", {{"schemaVersion", 3}}}}, "Invalid Orra vault"},
      {"put that is not a list", {{"put", Json::object()}}, "A commit batch's put must be a list"},
      {"meta that is not an object", {{"meta", "x"}}, "A commit batch's meta must be an object"},
      {"not an object", Json::array(), "A commit batch must be an object"},
  };
  // One session serves all the cases on purpose of the check below: each rejection must leave it
  // exactly as it was, or the following case would start from a changed vault.
  Session s = openedWithJournal();
  const Json before = s.document();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      s.prepareCommit(c.batch);
      // Records the failure and goes on, where FAIL would return and leave the remaining cases
      // unrun.
      ADD_FAILURE() << "accepted";
    } catch (const OpError& e) {
      EXPECT_EQ(e.code, "invalid");
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The table can then leave out the detail that follows "Invalid record: ".
      EXPECT_EQ(e.message.rfind(c.message, 0), 0u) << e.message;
    }
    EXPECT_FALSE(s.hasPrepared());
    EXPECT_EQ(s.document(), before);
  }
  // An empty batch is accepted while a vault is open, so after the close the locked state is the
  // only possible reason for the refusal.
  s.close();
  try {
    s.prepareCommit(Json::object());
    FAIL() << "prepared without a vault";
  } catch (const OpError& e) {
    EXPECT_EQ(e.code, "locked");
  }
}

TEST(SessionCommitBatch, ABodyListedTwiceBecomesOneLikeAMap) {
  Json seed = seedVault();
  seed["bodies"] = Json::parse(R"([["person:me","a"],["settings:main","s"]])");
  Session s;
  s.open(seed, "time");
  const Json before = s.document();
  // The batch lists settings:main, person:me and settings:main again. The stored order wins over
  // the batch's order, and the last value wins for each identifier, giving b for person:me and u
  // for settings:main.
  const Json doc = parseJson(s.prepareCommit(
      {{"bodies", Json::parse(R"([["settings:main","t"],["person:me","b"],["settings:main","u"]])")}}));
  EXPECT_EQ(doc["bodies"], Json::parse(R"([["person:me","b"],["settings:main","u"]])"));
  s.discard();
  EXPECT_EQ(s.document(), before);

  // A stored vault that lists a body twice is refused when opened.
  Json twice = seedVault();
  twice["bodies"] = Json::parse(R"([["person:me","a"],["person:me","b"]])");
  Session other;
  EXPECT_THROW(other.open(twice, "time"), std::exception);
}

TEST(SessionPrefs, ReplacesPrefsInPlaceAndKeepsTheState) {
  Session s = openedWithJournal();
  const Json before = s.document();
  const StatePtr state = s.state();
  const Json prefs = {{"theme", "dark"}, {"velto.timeDraft", {{"desc", "a \"quoted\" draft"}}}};
  const std::string text = s.preparePrefs(prefs);
  // Only prefs differs from the old document. Revision, writes and activity must stay as they
  // were, so saving preferences does not look like a change to the records.
  Json expected = before;
  expected["prefs"] = prefs;
  EXPECT_EQ(text, stringify(expected));
  EXPECT_TRUE(s.adopt().is_null());
  // The same state object, not just an equal one: preferences are no part of the state, so nothing
  // in it needs rebuilding.
  EXPECT_EQ(s.state(), state);
  EXPECT_EQ(s.document(), expected);
  EXPECT_TRUE(s.journal("tx-0000000001"));

  // Later commits keep them.
  Prepared p = s.prepare(request("tx-0000000002", "page.rename", {{"id", "note:n"}, {"title", "Plans"}}));
  EXPECT_EQ(parseJson(*p.documentText)["prefs"], prefs);
  s.adopt();

  const Json held = s.document();
  // Preferences must be an object. Null is refused too and does not mean clearing them; the empty
  // object prepared after the loop is the accepted way to do that.
  for (const Json& bad : {Json("dark"), Json(nullptr), Json::array()}) {
    try {
      s.preparePrefs(bad);
      FAIL() << "accepted " << bad.dump();
    } catch (const OpError& e) {
      EXPECT_EQ(e.code, "invalid");
      EXPECT_EQ(e.message, "Invalid Orra vault");
    }
    EXPECT_FALSE(s.hasPrepared());
    EXPECT_EQ(s.document(), held);
  }
  s.preparePrefs(Json::object());
  s.discard();
  EXPECT_EQ(s.document(), held);
}

TEST(SessionCheck, AKeptDocumentOpensWithoutBeingReadAgain) {
  Session s;
  Json seed = seedVault();
  seed["prefs"]["theme"] = "dark";
  // Checking validates the document and keeps it aside under a token without opening it, so the
  // session stays closed until openChecked is called with that token.
  auto token = s.check(seed, "time");
  ASSERT_TRUE(token);
  EXPECT_FALSE(s.isOpen());
  s.openChecked(*token);
  EXPECT_TRUE(s.isOpen());
  EXPECT_EQ(s.document(), seed);
  EXPECT_EQ(s.state()->rev(), 0);
  EXPECT_EQ(recordsToJson(*s.state()), seed["recs"]);
  // Opened once only.
  EXPECT_THROW(s.openChecked(*token), OpError);
  // Nothing is kept while a vault is open.
  EXPECT_FALSE(s.check(seedVault(), "time"));
}

// The open vault holds each record once: the state's records are the very
// objects the document is built from, in the same order, whatever happened.
TEST(SessionRecords, TheStateAndTheDocumentShareEveryRecord) {
  struct Step {
    const char* name;
    std::function<void(Session&)> run;
  };
  const Json project = {{"id", "project:p"}, {"type", "project"}, {"title", "Boat"}, {"boundFolderId", "folder:b"}};
  // Written out with all its fields because a batch puts records as they are given, whereas
  // page.create above starts from a few arguments.
  Json imported = Json::parse(R"({"id":"project:q","type":"project","slug":"q","title":"Quay","folder":"folder:wiki-projects","tag":"q","status":"Active",
    "aliases":[],"archived":null,"created":"2026-10-19T00:00:00","createdBy":"manual","updated":"2026-10-19T00:00:00","updatedBy":"manual"})");
  // The steps run in order on one session and lean on each other: the rename needs project:p from
  // the first op, the undo names the rename's identifier, and the last batch deletes what the one
  // before it put.
  const std::vector<Step> steps = {
      {"opened", [](Session&) {}},
      {"an op adopted", [&](Session& s) { s.prepare(request("tx-0000000001", "page.create", project)); s.adopt(); }},
      {"an op discarded",
       [](Session& s) {
         s.prepare(request("tx-0000000002", "page.rename", {{"id", "project:p"}, {"title", "Ship"}}));
         s.discard();
       }},
      {"a record renamed", [](Session& s) { s.prepare(request("tx-0000000003", "page.rename", {{"id", "project:p"}, {"title", "Ship"}})); s.adopt(); }},
      {"undone", [](Session& s) { s.prepare(request("tx-0000000004", "undo", {{"txId", "tx-0000000003"}})); s.adopt(); }},
      {"a commit batch adopted", [&](Session& s) { s.prepareCommit(Json{{"put", Json::array({imported})}}); s.adopt(); }},
      {"a commit batch removing one", [](Session& s) { s.prepareCommit(Json{{"del", Json::array({"project:q"})}}); s.adopt(); }},
  };
  Session s;
  s.open(seedVault(), "time");
  for (const auto& step : steps) {
    step.run(s);
    const auto& recs = s.records();
    const RecordMap& state = s.state()->recs();
    // Has to be fatal, since the loop below indexes recs by its position in the state.
    ASSERT_EQ(recs.size(), state.size()) << step.name;
    std::size_t i = 0;
    for (const auto& [id, rec] : state) {
      // Compares addresses. Two equal copies of a record would pass a comparison by value but fail
      // here.
      EXPECT_EQ(rec.get(), recs[i].get()) << step.name << ": " << id << " is held twice";
      ++i;
    }
    EXPECT_EQ(s.document()["recs"], recordsToJson(*s.state())) << step.name;
  }
}

TEST(SessionCheck, OnlyTheLastCheckedDocumentIsKept) {
  struct Case {
    const char* name;
    std::function<void(Session&)> between;  // what happens between the check and the open
  };
  Json invalid = seedVault();
  invalid["meta"]["schemaVersion"] = 3;
  const Json legacy = Json::parse(R"({"version":1,"items":[]})");
  // Each action must make the earlier token worthless, even a check that throws or one that keeps
  // nothing. The open case closes its vault again, so that openChecked fails for want of a kept
  // document and not because a vault is already open.
  const Case cases[] = {
      {"another check", [](Session& s) { s.check(seedVault(), "time"); }},
      {"a failed check",
       [&invalid](Session& s) { EXPECT_THROW(s.check(invalid, "time"), VaultError); }},
      {"a legacy document checked", [&legacy](Session& s) { EXPECT_FALSE(s.check(legacy, "time")); }},
      {"an open", [](Session& s) { s.open(seedVault(), "time"); s.close(); }},
      {"a close", [](Session& s) { s.close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    auto token = s.check(seedVault(), "time");
    ASSERT_TRUE(token);
    c.between(s);
    try {
      s.openChecked(*token);
      ADD_FAILURE() << "opened";
    } catch (const OpError& e) {
      EXPECT_EQ(e.message, "Nothing checked");
    }
    EXPECT_FALSE(s.isOpen());
  }
}

// Random requests over a seeded vault: every applied document is valid, and for
// each result with changes, undo followed by redo gives back its records.
class RandomWalk {
 public:
  explicit RandomWalk(unsigned seed) : rng_(seed) { session_.open(seedVault(), "time"); }

  // Picks among the identifiers held now. When there are none it returns one such as person:none,
  // which stands for no record, so the request goes ahead and can be rejected.
  std::string pick(const std::string& type) {
    std::vector<std::string> ids;
    for (const auto& [id, rec] : session_.state()->recs())
      if (ops::util::recType(*rec) == type) ids.push_back(id);
    if (ids.empty()) return type + ":none";
    return ids[rng_() % ids.size()];
  }
  // Chooses by the body facet and not by type, so any record that can carry a body may come back.
  std::string pickNote() {
    std::vector<std::string> ids;
    for (const auto& [id, rec] : session_.state()->recs())
      if (ops::util::hasFacet(*rec, "body")) ids.push_back(id);
    if (ids.empty()) return "note:none";
    return ids[rng_() % ids.size()];
  }

  std::string firstReminderKey(const std::string& id) {
    const Json* rec = session_.state()->record(id);
    // One branch is a temporary, so the conditional yields a value of its own, and binding it to a
    // const reference keeps it alive until the function returns. A record without reminders falls
    // back to r1 below.
    const Json& list = rec ? ops::util::member(*rec, "reminders") : Json();
    return list.is_array() && !list.empty() ? ops::util::stringMember(list[0], "key") : "r1";
  }

  std::string pickTodo() {
    std::vector<std::string> ids;
    for (const auto& [id, rec] : session_.state()->recs())
      if (ops::util::hasFacet(*rec, "task")) ids.push_back(id);
    if (ids.empty()) return "todo:none";
    return ids[rng_() % ids.size()];
  }

  std::pair<std::string, Json> next() {
    static const char* words[] = {"Boat", "Garden", "Trip", "Ana", "Kos", "Ledger", "Plan", "Roof"};
    std::string title = std::string(words[rng_() % 8]) + " " + std::string(words[rng_() % 8]);
    // Counted up on each call, even when the request is later rejected, so identifiers built from
    // it do not repeat within a walk.
    std::string key = std::to_string(++made_);
    const std::string day = "2026-10-2" + std::to_string(rng_() % 8);
    const Json slot = {{"start", day + "T09:00"}, {"end", day + "T10:00"}};
    // Draws run from 0 to 30 and 20 has no case of its own, so the default handles exactly that
    // one.
    switch (rng_() % 31) {
      case 0:
        return {"page.create", {{"id", "project:" + key}, {"type", "project"}, {"title", title}, {"boundFolderId", "folder:b" + key}}};
      case 1:
        return {"page.create", {{"id", "note:" + key}, {"type", "note"}, {"title", title}}};
      case 2:
        return {"page.create", {{"id", "person:" + key}, {"type", "person"}, {"title", title}}};
      case 3:
        // Key and value are drawn separately, so a rate may be given Paused and a status a number.
        // Such requests keep the refusal path in play.
        return {"prop.set", {{"id", pick("project")}, {"key", rng_() % 2 ? "rate" : "status"},
                             {"value", rng_() % 2 ? Json(std::to_string(rng_() % 200)) : Json("Paused")}}};
      case 4:
        return {"page.rename", {{"id", rng_() % 2 ? pick("project") : pickNote()}, {"title", title}}};
      case 5:
        return {rng_() % 2 ? "page.archive" : "page.restore", {{"id", pick("project")}}};
      case 6:
        return {"body.set", {{"id", pickNote()}, {"body", "text " + key}}};
      case 7:
        return {"item.create", {{"id", "todo:" + key}, {"title", title}, {"facets", {{"task", {{"status", "todo"}, {"done", nullptr}}}}}}};
      case 8:
        return {"link.set", {{"id", pick("item")}, {"context", pick("project")}}};
      case 9:
        return {"delete", {{"id", rng_() % 2 ? pickNote() : pick("project")}, {"notes", "move"}}};
      case 10:
        return {"folder.create", {{"id", "folder:f" + key}, {"tree", "notes"}, {"title", title}}};
      case 11:
        return {"key.change", {{"id", pick("person")}, {"key", "h" + key}}};
      // Todos and their planning.
      case 12: {
        static const char* lines[] = {"Call Ana tomorrow 14:00", "Pay rent every month", "Review for 45m fri",
                                      "Water plants every day", "Email remind 1h"};
        return {"todo.add", {{"id", "todo:" + key}, {"text", lines[rng_() % 5]}}};
      }
      case 13:
        return {"todo.toggle", {{"id", pickTodo()}, {"nextId", "todo:n" + key}}};
      case 14: {
        Json args = {{"id", pickTodo()}, {"day", "2026-10-2" + std::to_string(rng_() % 10)}};
        // The hour runs from 10 to 19, so it has two digits without padding; 13 gives 13:30.
        if (rng_() % 2) args["time"] = std::to_string(10 + rng_() % 10) + ":30";
        return {"todo.plan", args};
      }
      case 15:
        return {rng_() % 2 ? "todo.unplan" : "todo.snooze",
                {{"id", pickTodo()}, {"until", "2026-10-21T0" + std::to_string(rng_() % 10) + ":00"}}};
      case 16: {
        static const char* statuses[] = {"todo", "doing", "waiting", "done"};
        return {"todo.move", {{"id", pickTodo()}, {"status", statuses[rng_() % 4]}, {"project", pick("project")},
                              {"nextId", "todo:m" + key}}};
      }
      case 17:
        // The same independent draws as for projects: a deadline gets either a day from 2026-11-01
        // to 2026-11-09 or the text 45, and so does a duration.
        return {"prop.set", {{"id", pickTodo()}, {"key", rng_() % 2 ? "deadline" : "duration"},
                             {"value", rng_() % 2 ? Json("2026-11-0" + std::to_string(1 + rng_() % 9)) : Json("45")}}};
      case 18:
        return {"velto.bucket", {{"id", pickTodo()}, {"target", rng_() % 2 ? "someday" : "evening"}}};
      case 19:
        return {"velto.dependency", {{"id", pickTodo()}, {"prerequisite", pickTodo()}}};
      // Events, notes, people, reminders and proposals.
      case 21:
        return {"event.create", {{"id", "event:" + key}, {"fields", {{"title", title}, {"start", slot["start"]}, {"end", slot["end"]}}}}};
      case 22:
        return {"time.set", {{"id", pick("item")}, {"start", slot["start"]}, {"end", slot["end"]}}};
      case 23:
        return {"time.clear", {{"id", pick("item")}}};
      case 24:
        return {"reminder.add", {{"id", pick("item")}, {"key", "r" + key}, {"entry", {{"offset", -15}}}}};
      case 25: {
        // Drawn once and kept, because the reminder key has to be looked up on the same record the
        // request names.
        const std::string id = pick("item");
        return {rng_() % 2 ? "reminder.snooze" : "reminder.handle",
                {{"id", id}, {"key", firstReminderKey(id)}, {"until", day + "T08:00"}}};
      }
      case 26:
        return {"note.meeting", {{"eventId", pick("item")}, {"id", "note:m" + key}}};
      case 27:
        return {"people.field.set", {{"id", pick("person")}, {"key", "phones"}, {"value", Json::array({{{"value", "+386 40 " + key}}})}}};
      case 28:
        return {"relation.set", {{"id", pick("person")}, {"kind", "friend"}, {"to", pick("person")}}};
      case 29:
        return {"proposal.create", {{"id", "proposal:" + key}, {"ops", Json::array({{{"op", "event.create"},
                {"args", {{"id", "event:p" + key}, {"fields", {{"title", title}, {"start", slot["start"]}, {"end", slot["end"]}}}}}}})}}};
      case 30:
        return {"proposal.approve", {{"id", pick("proposal")}}};
      default:
        // The generator's numbers are unsigned, so the cast must come before the minus; negating
        // first would wrap to a huge value. Offsets run from 0 down to -59.
        return {"todo.remind", {{"id", pickTodo()}, {"reminder", {{"offset", -static_cast<int>(rng_() % 60)}}}}};
    }
  }

  // Submits and adopts; false when rejected.
  bool submit(const std::string& op, const Json& args, Json* result = nullptr) {
    try {
      // Starting from 1000000001 keeps the number at ten digits. The counter moves on even when
      // the request is rejected, so identifiers are not reused.
      session_.prepare(request("tx-" + std::to_string(1000000000 + ++tx_), op, args));
    } catch (const OpError&) {
      return false;
    }
    Json r = session_.adopt();
    if (result) *result = r;
    return true;
  }

  Session session_;
  std::mt19937 rng_;
  int made_ = 0, tx_ = 0;
};

// Records as listed, bodies by identifier (a body set again is appended).
Json recordsAndBodies(const Session& s) {
  Json bodies = Json::object();
  for (const auto& pair : s.document()["bodies"]) bodies[pair[0].get<std::string>()] = pair[1];
  return Json{{"recs", s.document()["recs"]}, {"bodies", bodies}};
}

TEST(SessionProperty, UndoThenRedoGivesBackTheSameRecords) {
  // The fixed seed makes the walk repeatable, so a failing step can be reached again.
  RandomWalk walk(20261020);
  int applied = 0;
  for (int step = 0; step < 500; ++step) {
    auto [op, args] = walk.next();
    Json before = recordsAndBodies(walk.session_);
    Json result;
    // Rejected requests and those without changes leave nothing to undo, so they are skipped and
    // not counted.
    if (!walk.submit(op, args, &result) || result["changes"].empty()) continue;
    ++applied;
    Json after = recordsAndBodies(walk.session_);
    const std::string tx = result["txId"];
    ASSERT_TRUE(walk.submit("undo", {{"txId", tx}})) << op << " " << args.dump();
    Json undone = recordsAndBodies(walk.session_);
    ASSERT_EQ(undone["recs"].size(), before["recs"].size()) << op;
    ASSERT_TRUE(ops::util::deepEqual(undone["bodies"], before["bodies"])) << op;
    // Records are looked up by identifier, so a record that undo brings back may stand at another
    // place in the list. Together with the equal counts above, finding each old record also rules
    // out extra ones.
    for (const auto& rec : before["recs"]) {
      const Json* now = walk.session_.state()->record(rec["id"].get<std::string>());
      ASSERT_TRUE(now) << op << " lost " << rec["id"];
      Json a = *now, b = rec;
      // Undo may stamp a record as updated again, so these two fields are left out on both sides
      // and the rest has to match.
      for (const char* k : {"updated", "updatedBy"}) a.erase(k), b.erase(k);
      ASSERT_TRUE(ops::util::deepEqual(a, b)) << op << " " << a.dump() << " vs " << b.dump();
    }
    // Redo names the original op's identifier, not that of the undo. The walk then continues from
    // the redone document, so later steps build on it.
    ASSERT_TRUE(walk.submit("redo", {{"txId", tx}})) << op;
    Json redone = recordsAndBodies(walk.session_);
    ASSERT_EQ(redone["recs"].size(), after["recs"].size()) << op;
    for (const auto& rec : after["recs"]) {
      const Json* now = walk.session_.state()->record(rec["id"].get<std::string>());
      // Compared in full this time, stamps included.
      ASSERT_TRUE(now && ops::util::deepEqual(*now, rec)) << op << " " << args.dump() << "\n" << rec.dump() << "\n" << (now ? now->dump() : "");
    }
    ASSERT_TRUE(ops::util::deepEqual(redone["bodies"], after["bodies"])) << op;
    // Every stored document is a valid vault.
    ASSERT_NO_THROW(validateVault(walk.session_.document()));
  }
  // Guards against a walk that passes only because nearly all its requests were refused.
  EXPECT_GT(applied, 100);
}

// The session writes each document from the kept texts of what did not
// change; whatever happened before (ops, undo, discarded and rejected
// preparations, commit batches, preferences), the text is the whole
// document's, and a document adopted then holds exactly that text.
TEST(SessionProperty, PreparedTextsAreTheWholeDocumentsText) {
  RandomWalk walk(20261215);
  // The walk's own session, so that next() picks its targets from what the batches and undos here
  // have left behind.
  Session& s = walk.session_;
  Json badRecord = seedVault()["recs"][0];
  badRecord["locked"] = "yes";
  int checked = 0;
  std::optional<std::string> lastTx;
  for (int step = 0; step < 400; ++step) {
    std::optional<std::string> text;
    // Kinds 0 to 3 are the special cases and the other six are ordinary ops. Kind 3 also becomes
    // an ordinary op until there is something to undo.
    const int kind = static_cast<int>(walk.rng_() % 10);
    try {
      if (kind == 0) {
        // A batch of metadata, an activity entry and a body on a record.
        text = s.prepareCommit({{"meta", {{"lastBackup", "2026-12-" + std::to_string(step)}}},
                                {"activity", Json::array({{{"verb", "note"}, {"subject", "person:me"},
                                                           {"text", "a \"quoted\" line\n\u00e9 \u2028"}}})},
                                {"bodies", Json::array({Json::array({"person:me", "body " + std::to_string(step)})})}});
      } else if (kind == 1) {
        // Odd steps give a fraction and even ones a whole-valued double, such as 1.5 at step 3 and
        // 2.0 at step 4, which covers both ways of writing a number.
        text = s.preparePrefs({{"theme", step % 2 ? "dark" : "light"}, {"n", step * 0.5}});
      } else if (kind == 2) {
        s.prepareCommit({{"put", Json::array({badRecord})}});  // rejected
        ADD_FAILURE() << "an invalid record was accepted";
      } else if (kind == 3 && lastTx) {
        text = s.prepare(request("tx-u" + std::to_string(step), "undo", {{"txId", *lastTx}})).documentText;
      } else {
        auto [op, args] = walk.next();
        Prepared p = s.prepare(request("tx-t" + std::to_string(step), op, args));
        text = p.documentText;
        // Set at preparation, before the draw that may discard the op. A later undo can therefore
        // name an op that was never journaled, or one already undone, and a refusal then ends in
        // the catch below.
        if (text && !p.result["txId"].is_null()) lastTx = p.result["txId"].get<std::string>();
      }
    } catch (const OpError&) {
      ASSERT_FALSE(s.hasPrepared());
      continue;
    }
    // Nothing changed, so there is no text to compare, but the preparation is still pending and
    // has to be cleared.
    if (!text) {
      s.discard();
      continue;
    }
    // About one in four is thrown away, so that a following text shows whether the kept texts
    // really went back to the held document.
    if (walk.rng_() % 4 == 0) {
      s.discard();
      continue;
    }
    s.adopt();
    // Can only be compared after adopting, since document() throws while a preparation is pending.
    // The right side is written afresh from the whole document, so a stale kept text would show up
    // here.
    ASSERT_EQ(*text, stringify(s.document())) << "step " << step;
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace sarn::session
