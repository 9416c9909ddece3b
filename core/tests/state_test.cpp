#include <gtest/gtest.h>

#include "records/content_hash.h"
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

}  // namespace
}  // namespace sarn
