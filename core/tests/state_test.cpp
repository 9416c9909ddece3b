#include <gtest/gtest.h>

#include <random>

#include "records/content_hash.h"
#include "time/page_model.h"
#include "vault/state.h"

namespace sarn {
namespace {

TEST(ContentHash, EqualsGitBlobIds) {
  struct Case { const char* text; const char* hash; };
  const Case cases[] = {
      {"", "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"},
      {"hello\n", "ce013625030ba8dba906f756967f9e9ca394464a"},
  };
  EXPECT_EQ(contentHash(cases[0].text), cases[0].hash);
  EXPECT_EQ(contentHash(cases[1].text), cases[1].hash);
  // The header counts UTF-8 bytes, not characters.
  std::string withHeader = std::string("blob 2") + '\0' + "\xc4\x8d";
  EXPECT_EQ(contentHash("\xc4\x8d"), sha1Hex(withHeader));
  EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

Json rec(const std::string& id, const std::string& type) {
  return Json{{"id", id}, {"type", type}, {"slug", id.substr(id.find(':') + 1)}};
}

TEST(VaultState, ApplyChangesSharesWhatItDoesNotTouch) {
  StatePtr s = makeState({rec("project:a", "project"), rec("timeentry:b", "timeentry")},
                         {{"project:a", "text"}}, 7);
  EXPECT_EQ(applyChanges(s, {}), s);

  StatePtr bodyOnly = applyChanges(s, {Change::body("project:a", "text", "new")});
  EXPECT_EQ(bodyOnly->recsPtr(), s->recsPtr());
  EXPECT_NE(bodyOnly->bodiesPtr(), s->bodiesPtr());
  EXPECT_EQ(bodyOnly->etags().at("project:a"), contentHash("new"));
  EXPECT_EQ(s->etags().at("project:a"), contentHash("text"));
  EXPECT_EQ(bodyOnly->rev(), 8);

  StatePtr recOnly = applyChanges(s, {Change::rec("project:c", nullptr, rec("project:c", "project"))}, 42);
  EXPECT_EQ(recOnly->bodiesPtr(), s->bodiesPtr());
  EXPECT_EQ(recOnly->rev(), 42);
  EXPECT_EQ(s->recs().size(), 2u);
}

TEST(VaultState, KeepsVaultOrderThroughUpdatesAndDeletes) {
  StatePtr s = makeState({rec("project:a", "project"), rec("project:b", "project"), rec("project:c", "project")}, {}, 0);
  Json changedB = rec("project:b", "project");
  changedB["title"] = "B";
  s = applyChanges(s, {Change::rec("project:b", nullptr, changedB), Change::rec("project:a", nullptr, nullptr),
                       Change::rec("project:d", nullptr, rec("project:d", "project"))});
  std::vector<std::string> order;
  for (const auto& r : recordsOfType(*s, "project")) order.push_back(r->at("id"));
  EXPECT_EQ(order, (std::vector<std::string>{"project:b", "project:c", "project:d"}));
  EXPECT_EQ(s->record("project:b")->at("title"), "B");
}

TEST(VaultState, SettingsOfNeedsTheSettingsRecord) {
  StatePtr s = makeState({}, {}, 0);
  EXPECT_THROW(
      {
        try { settingsOf(*s); } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "settings record missing");
          throw;
        }
      },
      std::runtime_error);
}

// A state made by applyChanges carries its indexes over from the state
// before (records by type, entries by date) instead of building them from
// every record; what it carries must be what building them gives. A random
// walk of edits, additions, deletions and type changes, one change at a time
// and several at once, compares the time page of each carried state with the
// page of a state built afresh from the same records.
TEST(VaultState, CarriedIndexesEqualFreshOnes) {
  std::mt19937 rng(20261215);
  auto entry = [&rng](int n) {
    Json e = rec("timeentry:e" + std::to_string(n), "timeentry");
    const std::string date = "2026-06-" + std::to_string(10 + static_cast<int>(rng() % 14));
    e["title"] = nullptr;
    e["desc"] = "Work " + std::to_string(n);
    e["date"] = date;
    e["minutes"] = 15 + static_cast<int>(rng() % 100);
    e["tags"] = Json::array();
    e["billable"] = false;
    return e;
  };
  std::vector<Json> recs = {rec("project:p", "project")};
  for (int i = 0; i < 60; ++i) recs.push_back(entry(i));
  StatePtr state = makeState(recs, {}, 1);
  const auto page = [](const VaultState& s) {
    Json out = Json::array();
    for (const char* view : {"timesheet", "reports"}) {
      time::PageParams p = time::PageParams::fromJson({{"view", view}, {"today", "2026-06-17"}, {"from", "2026-06-01"}, {"to", "2026-06-30"}});
      out.push_back(time::timePage(s, p, std::nullopt));
    }
    for (const auto& type : {"timeentry", "project", "note"}) {
      Json ids = Json::array();
      for (const auto& r : recordsOfType(s, type)) ids.push_back((*r)["id"]);
      out.push_back(ids);
    }
    return out;
  };
  int made = 60;
  for (int step = 0; step < 300; ++step) {
    page(*state);  // the indexes of the state before exist, so the next one carries them
    std::vector<Change> changes;
    const int count = step % 5 == 0 ? 3 : 1;
    std::vector<std::string> ids;
    for (const auto& [id, r] : state->recs())
      if (id.rfind("timeentry:", 0) == 0) ids.push_back(id);
    for (int k = 0; k < count && !ids.empty(); ++k) {
      const std::string id = ids[rng() % ids.size()];
      switch (rng() % 6) {
        case 0: case 1: {
          Json e = entry(0);
          e["id"] = id;
          changes.push_back(Change::rec(id, Json(), e));
          break;
        }
        case 2: case 3: {
          ++made;
          changes.push_back(Change::rec("timeentry:e" + std::to_string(made), Json(), entry(made)));
          break;
        }
        case 4:
          changes.push_back(Change::rec(id, Json(), Json()));
          break;
        default:
          changes.push_back(Change::rec(id, Json(), rec(id, "note")));
      }
    }
    // Sometimes in steps, as an op applies its changes one state at a time.
    if (step % 3 == 0) {
      for (const auto& c : changes) state = applyChanges(state, {c}, state->rev());
      state = applyChanges(state, {}, state->rev() + 1);
    } else {
      state = applyChanges(state, changes);
    }
    std::vector<Json> now;
    for (const auto& [id, r] : state->recs()) now.push_back(*r);
    const StatePtr fresh = makeState(now, {}, state->rev());
    std::string said;
    for (const auto& c : changes) said += c.id + (c.after.is_null() ? " deleted; " : " -> " + c.after["type"].get<std::string>() + "; ");
    ASSERT_EQ(page(*state), page(*fresh)) << "step " << step << ": " << said;
  }
}

}  // namespace
}  // namespace sarn
