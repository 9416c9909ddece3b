/*
 * Checks the lookups made over a state: folders by role, chain and children, records by facet,
 * former identifiers, note slugs and the index of inbound links. Small states are built with
 * makeState and the results are compared as lists of ids, so the order of results is part of what
 * is tested. Applying a change gives a new state with answers of its own, while the old one goes
 * on answering as before.
 */
#include <gtest/gtest.h>

#include "records/facets.h"
#include "records/folders.h"
#include "records/relations.h"
#include "records/resolve.h"

namespace sarn {
namespace {

Json record(const char* text) { return parseJson(text); }

// Reduces records to their ids, so that a failed comparison prints names instead of whole records.
// The pointers must not be null, and a record without an id makes at() throw.
std::vector<std::string> ids(const std::vector<const Json*>& recs) {
  std::vector<std::string> out;
  for (const Json* r : recs) out.push_back(r->at("id"));
  return out;
}

// The same for lookups that return RecordPtr, so the tests can write ids(...) around either kind
// of result.
std::vector<std::string> ids(const std::vector<RecordPtr>& recs) {
  std::vector<std::string> out;
  for (const auto& r : recs) out.push_back(r->at("id"));
  return out;
}

// Two folders claim the role people, to show which one is found. folder:wiki-people has a null
// title, which makes its path fall back to dir. Folders a, b and c form a ring of parents: a is in
// b, b in c and c in a.
StatePtr folders() {
  return makeState(
      {
          record(R"({"id":"folder:wiki","type":"folder","title":"Wiki","dir":"wiki","parent":null,"tree":"wiki"})"),
          record(R"({"id":"folder:wiki-people","type":"folder","title":null,"dir":"people","parent":"folder:wiki","role":"people","tree":"wiki"})"),
          record(R"({"id":"folder:other-people","type":"folder","title":"Also people","dir":"p2","parent":null,"role":"people","tree":"wiki"})"),
          record(R"({"id":"folder:a","type":"folder","title":"A","dir":"a","parent":"folder:b","tree":"notes"})"),
          record(R"({"id":"folder:b","type":"folder","title":"B","dir":"b","parent":"folder:c","tree":"notes"})"),
          record(R"({"id":"folder:c","type":"folder","title":"C","dir":"c","parent":"folder:a","tree":"notes"})"),
          record(R"({"id":"person:me","type":"person","slug":"me","title":"Me","folder":"folder:wiki-people"})"),
          record(R"({"id":"item:n","type":"item","slug":"n","title":"N","body":{"folder":"folder:wiki-people"}})"),
          record(R"({"id":"item:t","type":"item","slug":"t","title":"T","task":{"status":"todo"}})"),
      },
      {}, 0);
}

TEST(Folders, RolesChainsAndChildren) {
  StatePtr s = folders();
  ASSERT_NE(folderByRole(*s, "people"), nullptr);
  EXPECT_EQ(folderByRole(*s, "people")->at("id"), "folder:wiki-people");  // the first one wins
  EXPECT_EQ(folderByRole(*s, "daily"), nullptr);
  // The home of a type is found through a folder's role, so a person lands in the same folder that
  // the role people gives. A type without a home yields null, not a default folder.
  EXPECT_EQ(homeFolder(*s, "person")->at("id"), "folder:wiki-people");
  EXPECT_EQ(homeFolder(*s, "timeentry"), nullptr);

  // The chain runs from the root down and ends with the folder asked for. In the ring below, the
  // walk upwards meets a, b and c, stops because c leads back to a, and is then read from the top
  // as c, b, a.
  EXPECT_EQ(ids(folderChain(*s, "folder:wiki-people")),
            (std::vector<std::string>{"folder:wiki", "folder:wiki-people"}));
  EXPECT_EQ(folderPath(*s, "folder:wiki-people"), (std::vector<std::string>{"Wiki", "people"}));
  // A parent cycle ends once every folder has appeared.
  EXPECT_EQ(ids(folderChain(*s, "folder:a")), (std::vector<std::string>{"folder:c", "folder:b", "folder:a"}));
  EXPECT_TRUE(folderChain(*s, "folder:missing").empty());

  // Membership comes from the record's own folder field or from body.folder, which is how item:n
  // gets in. An empty id asks for folders whose parent is null: the ring of a, b and c has none,
  // and item:t, which has no folder at all, is not listed either.
  EXPECT_EQ(ids(folderChildren(*s, "folder:wiki-people")), (std::vector<std::string>{"person:me", "item:n"}));
  EXPECT_EQ(ids(folderChildren(*s, "")), (std::vector<std::string>{"folder:wiki", "folder:other-people"}));
  EXPECT_EQ(ids(recordsWithFacet(*s, Facet::Task)), (std::vector<std::string>{"item:t"}));
}

TEST(Folders, IndexesFollowTheState) {
  StatePtr s = folders();
  // Asking the old state before the change matters: if the new state took over an answer already
  // worked out, it would still report no daily folder.
  const Json* before = folderByRole(*s, "daily");
  EXPECT_EQ(before, nullptr);
  StatePtr next = applyChanges(
      s, {Change::rec("folder:daily", nullptr,
                      record(R"({"id":"folder:daily","type":"folder","title":"Daily","dir":"daily","parent":null,"role":"daily"})"))});
  ASSERT_NE(folderByRole(*next, "daily"), nullptr);
  EXPECT_EQ(folderByRole(*s, "daily"), nullptr);
  // The same state answers from its memo: the very same object.
  EXPECT_EQ(&inboundLinks(*next), &inboundLinks(*next));
}

// The ids field lists names a record used to have. project:live is both such a former name and a
// record of its own, and the record wins.
TEST(Resolve, FormerIdentifiersAndNoteSlugs) {
  StatePtr s = makeState(
      {
          record(R"({"id":"project:new","type":"project","slug":"site","ids":["project:old","project:live"]})"),
          record(R"({"id":"project:live","type":"project","slug":"live"})"),
          record(R"({"id":"item:a","type":"item","slug":"a","body":{"folder":"f","slug":"standup"}})"),
          record(R"({"id":"item:b","type":"item","slug":"standup","body":{"folder":"f"}})"),
          record(R"({"id":"item:c","type":"item","slug":"plain","task":{"status":"todo"}})"),
      },
      {}, 0);
  EXPECT_EQ(resolveId(*s, "project:old"), "project:new");
  EXPECT_EQ(resolveId(*s, "project:live"), "project:live");  // a live record is never shadowed
  EXPECT_EQ(resolveId(*s, "project:nothing"), std::nullopt);
  EXPECT_EQ(resolve(*s, "standup"), nullptr);                // slugs are not identifiers
  // item:a has standup as the slug of its body, item:b merely as its record slug; the body's slug
  // is the one that is found.
  EXPECT_EQ(itemByNoteSlug(*s, "standup")->at("id"), "item:a");
  EXPECT_EQ(itemByNoteSlug(*s, "plain"), nullptr);          // no body, no note slug
}

// Links are filed under the id they resolve to, so a reference to org:acme-old counts for org:acme
// and nothing is filed under the old name. Naming person:ana twice in one field gives one link. A
// target needs no record, as person:bor shows, and a field that is no relation of its type, like
// org on a note, is ignored.
TEST(InboundLinks, ResolvedOncePerSourceAndRelation) {
  StatePtr s = makeState(
      {
          record(R"({"id":"org:acme","type":"org","slug":"acme","ids":["org:acme-old"]})"),
          record(R"({"id":"person:ana","type":"person","slug":"ana","org":"org:acme-old"})"),
          record(R"({"id":"project:site","type":"project","slug":"site","client":"org:acme"})"),
          record(R"({"id":"item:m","type":"item","slug":"m","task":{},"links":{"people":["person:ana","person:ana"],"about":"org:acme"}})"),
          record(R"({"id":"bill:b","type":"bill","slug":"b","shares":[{"person":"person:ana"},{"person":"person:bor"}]})"),
          record(R"({"id":"topic:t","type":"topic","slug":"t","sources":"person:ana"})"),
          record(R"({"id":"note:x","type":"note","slug":"x","org":"org:acme"})"),
      },
      {}, 0);
  const InboundIndex& links = inboundLinks(*s);
  // Writes a link as source, relation and field path. An id that isn't in the index gives an empty
  // list, so the last check below can't tell a missing entry from an empty one.
  auto rels = [&](const std::string& id) {
    std::vector<std::string> out;
    auto it = links.find(id);
    if (it != links.end())
      for (const auto& l : it->second) out.push_back(l.from + " " + l.rel + " " + l.field);
    return out;
  };
  EXPECT_EQ(rels("org:acme"), (std::vector<std::string>{"person:ana person.org org",
                                                        "project:site project.client client",
                                                        "item:m item.about links.about"}));
  // Positions in a list are left out of the path, hence shares.person, and the single string in
  // sources is treated like a list of one.
  EXPECT_EQ(rels("person:ana"), (std::vector<std::string>{"item:m item.people links.people",
                                                          "bill:b bill.shares.person shares.person",
                                                          "topic:t topic.sources sources"}));
  EXPECT_EQ(rels("person:bor"), (std::vector<std::string>{"bill:b bill.shares.person shares.person"}));
  EXPECT_EQ(rels("org:acme-old"), std::vector<std::string>{});
}

}  // namespace
}  // namespace sarn
