// Contact lists and checked fields of people and organisations, and
// relations between people.
#include <gtest/gtest.h>

#include "../ops/op_checks.h"

namespace sarn::ops {
namespace {

using testing::actor;
using testing::expectRefusals;
using testing::runThenUndo;
using testing::Vault;

// Checks the ops that write contact lists, checked fields and relations, by running them and
// reading back the stored record, the activity and the toast. people.field.set takes the whole
// value of one key, prop.set reaches the same lists through the single keys phone and email, and
// relation.set adds an entry or edits one by its index. A field left with nothing in it is removed
// from the record. The refusal tables give op, arguments, error code, message and field, in that
// order. Records have to exist before they are edited, and this helper creates the people.
void addPerson(Vault& v, const std::string& key, const std::string& title) {
  v.run("page.create", {{"id", "person:" + key}, {"type", "person"}, {"title", title}});
}

TEST(PeopleFieldSet, SetsTrimmedListsAndCheckedValues) {
  Vault v;
  addPerson(v, "ana", "Ana Novak");
  v.run("page.create", {{"id", "org:acme"}, {"type", "org"}, {"title", "Acme"}});
  // The first entry shows that outer spaces go while the double space inside the number stays. The
  // second has an empty label, which is dropped from the stored entry, and no pref, which is not
  // filled in.
  const Json phones = Json::array({{{"value", " +386 40  000 000 "}, {"label", " mobile "}, {"pref", true}},
                                   {{"value", "(01) 234-56.78"}, {"label", ""}}});
  ExecResult r = runThenUndo(v, "people.field.set",
                             {{"id", "person:ana"}, {"key", "phones"}, {"value", phones}, {"toast", std::string(90, 'p')}});
  // The caller's own toast text is used, cut from 90 characters to 80.
  EXPECT_EQ(r.result["toast"], Json({{"text", std::string(80, 'p')}, {"undo", true}}));
  EXPECT_EQ(r.result["activity"][0]["verb"], "edited");
  EXPECT_EQ(r.result["activity"][0]["text"], "Changed phones");
  // runThenUndo has taken the change back, so it is made again to check what is stored.
  v.run("people.field.set", {{"id", "person:ana"}, {"key", "phones"}, {"value", phones}});
  EXPECT_EQ(v.rec("person:ana")["phones"], Json::parse(R"([{"value":"+386 40  000 000","label":"mobile","pref":true},
      {"value":"(01) 234-56.78"}])"));

  // The rows share one vault and run in order. The last two clear phones and birthday, which
  // earlier steps filled; with the birthday row moved up there would be nothing to clear. Groups
  // lose the second family because it equals the first once trimmed. --02-29 is a date without a
  // year, so the 29th is accepted.
  struct Case {
    std::string id, key;
    Json value;
    Json stored;  // null: removed
  } cases[] = {
      {"person:ana", "emails", Json::array({{{"value", "ana@example.com"}}}), Json::array({{{"value", "ana@example.com"}}})},
      {"person:ana", "birthday", "--02-29", "--02-29"},
      {"person:ana", "metOn", " 2024-05-01 ", "2024-05-01"},
      {"person:ana", "howWeMet", std::string(500, 'h'), std::string(500, 'h')},
      {"person:ana", "urls", Json::array({{{"value", "https://ana.example"}}}), Json::array({{{"value", "https://ana.example"}}})},
      {"person:ana", "groups", Json::array({"family", " family ", "school"}), Json::array({"family", "school"})},
      {"org:acme", "addresses", Json::array({{{"value", "Main street 1,  Ljubljana"}}}),
       Json::array({{{"value", "Main street 1,  Ljubljana"}}})},
      {"person:ana", "phones", Json::array(), Json()},
      {"person:ana", "birthday", "", Json()},
  };
  for (const auto& c : cases) {
    v.run("people.field.set", {{"id", c.id}, {"key", c.key}, {"value", c.value}});
    const Json rec = v.rec(c.id);
    // Removal means that the key is gone, not that it holds null.
    if (c.stored.is_null())
      EXPECT_FALSE(rec.contains(c.key)) << c.key;
    else
      EXPECT_EQ(rec[c.key], c.stored) << c.key;
  }
  // The loop has just cleared the birthday, so clearing it again succeeds with no changes.
  EXPECT_TRUE(v.run("people.field.set", {{"id", "person:ana"}, {"key", "birthday"}, {"value", ""}}).result["changes"].empty());
}

TEST(PeopleFieldSet, Refusals) {
  Vault v;
  addPerson(v, "ana", "Ana Novak");
  v.run("page.create", {{"id", "org:acme"}, {"type", "org"}, {"title", "Acme"}});
  // Builds the arguments for one call, on Ana unless another id is given.
  auto set = [](const std::string& key, Json value, const std::string& id = "person:ana") {
    return Json{{"id", id}, {"key", key}, {"value", value}};
  };
  Json many = Json::array();
  // 21 entries, one over the limit of 20. The addresses are all different and well formed, so only
  // the count can be at fault.
  for (int i = 0; i < 21; ++i) many.push_back({{"value", "a" + std::to_string(i) + "@x.si"}});
  // Each entry would do on its own; the rule of one primary entry is about the list as a whole.
  const Json twoPrimary = Json::array({{{"value", "a@x.si"}, {"pref", true}}, {{"value", "b@x.si"}, {"pref", true}}});
  // Some rows sit just past a limit that the test above reaches: 501 characters of howWeMet
  // against 500, and --02-30 against --02-29. The first row passes a plain string where a list
  // belongs, yet the error is about the record, so the type of record is judged before the value.
  // The org rows show that the allowed keys depend on that type: urls and birthday work for a
  // person but are unknown for an organisation.
  expectRefusals(
      v, {
             {"people.field.set", set("emails", "x", "folder:notes-ideas"), "invalid",
              "Only people and organizations have these fields", ""},
             {"people.field.set", set("emails", many), "invalid", "Up to 20 emails", "emails"},
             {"people.field.set", set("emails", twoPrimary), "invalid", "Only one entry can be primary", "emails"},
             {"people.field.set", set("phones", Json::array({{{"value", "  "}}})), "invalid",
              "Type a value or remove the entry", "phones"},
             {"people.field.set", set("emails", Json::array({{{"value", "a@x.si"}, {"label", std::string(41, 'l')}}})),
              "invalid", "A label is up to 40 characters", "emails"},
             {"people.field.set", set("emails", Json::array({{{"value", "a@b@c"}}})), "invalid",
              "Type an address like ana@example.com", "emails"},
             {"people.field.set", set("emails", Json::array({{{"value", "ana@ "}}})), "invalid",
              "Type an address like ana@example.com", "emails"},
             {"people.field.set", set("phones", Json::array({{{"value", "call me"}}})), "invalid",
              "Type a phone number like +386 40 000 000", "phones"},
             {"people.field.set", set("phones", Json::array({{{"value", "12"}}})), "invalid",
              "Type a phone number like +386 40 000 000", "phones"},
             {"people.field.set", set("birthday", "--02-30"), "invalid", "--02-30 isn't a date", "birthday"},
             {"people.field.set", set("metOn", "2026-13-01"), "invalid", "2026-13-01 isn't a date", "metOn"},
             {"people.field.set", set("howWeMet", std::string(501, 'h')), "invalid", "Up to 500 characters", "howWeMet"},
             {"people.field.set", set("urls", Json::array({{{"value", "https://acme.example"}}}), "org:acme"), "invalid",
              "Unknown property urls", "urls"},
             {"people.field.set", set("birthday", "2000-01-01", "org:acme"), "invalid", "Unknown property birthday",
              "birthday"},
             {"people.field.set", set("nickname", "Ani"), "invalid", "Unknown property nickname", "nickname"},
         });
  // The default actor could store groups in the test above, so it is the actor and not the value
  // that is refused here.
  expectRefusals(v,
                 {{"people.field.set", set("groups", Json::array({"family"})), "forbidden", "Groups are the owner\u2019s",
                   "groups"}},
                 actor("agent/claude"));
}

TEST(PeopleFieldSet, PropSetOfAPhoneGoesThroughTheListAndKeepsInnerSpaces) {
  Vault v;
  addPerson(v, "ana", "Ana Novak");
  // The single key phone is not stored under its own name: the value becomes an entry of phones
  // marked as primary.
  ExecResult r = v.run("prop.set", {{"id", "person:ana"}, {"key", "phone"}, {"value", "  +386 40  123 456 "}});
  // The result names the op that was called, even though the value lands in the list.
  EXPECT_EQ(r.result["op"], "prop.set");
  EXPECT_EQ(v.rec("person:ana")["phones"], Json::parse(R"([{"value":"+386 40  123 456","pref":true}])"));
  // A second value replaces the primary entry instead of adding another one.
  v.run("prop.set", {{"id", "person:ana"}, {"key", "phone"}, {"value", "+386 41 000 000"}});
  EXPECT_EQ(v.rec("person:ana")["phones"], Json::parse(R"([{"value":"+386 41 000 000","pref":true}])"));
  // The single key email gets the same check and message as an entry of emails.
  EXPECT_EQ(v.fail("prop.set", {{"id", "person:ana"}, {"key", "email"}, {"value", "nope"}}).message,
            "Type an address like ana@example.com");
  // A blank value clears the entry, and with the only entry gone the list goes too.
  // people.field.set differs: it refuses a blank value inside a list.
  v.run("prop.set", {{"id", "person:ana"}, {"key", "phone"}, {"value", " "}});
  EXPECT_FALSE(v.rec("person:ana").contains("phones"));
}

TEST(RelationSet, AddsReplacesAndRemoves) {
  Vault v;
  addPerson(v, "ana", "Ana Novak");
  addPerson(v, "bor", "Bor Kos");
  ExecResult r = runThenUndo(v, "relation.set",
                             {{"id", "person:ana"}, {"kind", "friend"}, {"to", "person:bor"}, {"label", " school "}});
  EXPECT_FALSE(r.result.contains("toast"));
  EXPECT_EQ(r.result["activity"][0]["text"], "Changed relations");
  // Adds again what runThenUndo took back, so this entry has index 0 and the next one index 1.
  v.run("relation.set", {{"id", "person:ana"}, {"kind", "friend"}, {"to", "person:bor"}, {"label", " school "}});
  // A relation of kind other can carry a plain name in place of a link to a person. Long texts are
  // cut here, the name from 130 to 120 and the label from 50 to 40, whereas people.field.set
  // refuses a label of 41.
  v.run("relation.set", {{"id", "person:ana"}, {"kind", "other"}, {"name", std::string(130, 'n')}, {"label", std::string(50, 'l')}});
  EXPECT_EQ(v.rec("person:ana")["relations"],
            Json::parse(R"([{"kind":"friend","to":"person:bor","label":"school"},{"kind":"other","name":")" +
                        std::string(120, 'n') + R"(","label":")" + std::string(40, 'l') + R"("}])"));
  // With an index the entry is replaced as a whole, so the label school is lost because it is not
  // sent again.
  v.run("relation.set", {{"id", "person:ana"}, {"index", 0}, {"kind", "colleague"}, {"to", "person:bor"}});
  EXPECT_EQ(v.rec("person:ana")["relations"][0], Json::parse(R"({"kind":"colleague","to":"person:bor"})"));
  // The higher index goes first. Removing 0 first would move the other entry down to 0 and leave
  // index 1 past the end. Once no entry is left, the field goes as well.
  v.run("relation.set", {{"id", "person:ana"}, {"index", 1}, {"remove", true}});
  v.run("relation.set", {{"id", "person:ana"}, {"index", 0}, {"remove", true}});
  EXPECT_FALSE(v.rec("person:ana").contains("relations"));
}

TEST(RelationSet, Refusals) {
  Vault v;
  addPerson(v, "ana", "Ana Novak");
  addPerson(v, "bor", "Bor Kos");
  addPerson(v, "cene", "Cene Vrh");
  // Bor and Cene each point at Ana, which blocks links from her back to them. Her own entry links
  // to nobody and gives her a single relation, so index 3 below is past the end.
  v.run("relation.set", {{"id", "person:bor"}, {"kind", "child"}, {"to", "person:ana"}});
  v.run("relation.set", {{"id", "person:cene"}, {"kind", "friend"}, {"to", "person:ana"}});
  v.run("relation.set", {{"id", "person:ana"}, {"kind", "other"}, {"name", "Teta"}});
  // Remove without an index is refused rather than guessed at. A friend with a blank name counts
  // as nobody picked, and so does a link to a folder, so both get the same message.
  expectRefusals(
      v, {
             {"relation.set", {{"id", "org:none"}, {"kind", "friend"}, {"to", "person:bor"}}, "not-found",
              "person not found", ""},
             {"relation.set", {{"id", "person:ana"}, {"index", 3}, {"kind", "friend"}}, "not-found", "Relation not found",
              "index"},
             {"relation.set", {{"id", "person:ana"}, {"remove", true}}, "invalid", "Which relation?", "index"},
             {"relation.set", {{"id", "person:ana"}, {"kind", "enemy"}, {"to", "person:bor"}}, "invalid",
              "Pick a kind of relation", "kind"},
             {"relation.set", {{"id", "person:ana"}, {"kind", "friend"}, {"name", "  "}}, "invalid", "Pick a person", "to"},
             {"relation.set", {{"id", "person:ana"}, {"kind", "friend"}, {"to", "folder:notes-ideas"}}, "invalid",
              "Pick a person", "to"},
             {"relation.set", {{"id", "person:ana"}, {"kind", "friend"}, {"to", "person:ana"}}, "invalid",
              "A person can't be related to themselves", "to"},
             // Bor keeps Ana as his child: the message names what Bor's entry says,
             // whatever kind Ana asked for.
             {"relation.set", {{"id", "person:ana"}, {"kind", "parent"}, {"to", "person:bor"}}, "invalid",
              "Bor Kos already lists you as their child", "to"},
             {"relation.set", {{"id", "person:ana"}, {"kind", "partner"}, {"to", "person:bor"}}, "invalid",
              "Bor Kos already lists you as their child", "to"},
             {"relation.set", {{"id", "person:ana"}, {"kind", "parent"}, {"to", "person:cene"}}, "invalid",
              "Cene Vrh already lists you as their friend", "to"},
         });
  // Kind other gives no noun to put after their, so the message falls back to a relation. The link
  // back is still refused.
  v.run("relation.set", {{"id", "person:cene"}, {"index", 0}, {"kind", "other"}, {"to", "person:ana"}});
  EXPECT_EQ(v.fail("relation.set", {{"id", "person:ana"}, {"kind", "friend"}, {"to", "person:cene"}}).message,
            "Cene Vrh already lists you as a relation");
}

}  // namespace
}  // namespace sarn::ops
