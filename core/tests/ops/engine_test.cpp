// execOp itself: the registry, request shapes, net changes, results,
// revisions, request rewriting and the post-checks.
#include <gtest/gtest.h>

#include "ops/engine.h"
#include "ops/id_numbers.h"
#include "ops/support.h"
#include "ops_fixture.h"

namespace sarn::ops {
namespace {

using testing::actor;
using testing::item;
using testing::owner;
using testing::Vault;

// Flattens the changes to "kind id" strings in the order of the result, so one comparison checks
// both what changed and the order it is listed in.
std::vector<std::string> changeIds(const ExecResult& r) {
  std::vector<std::string> ids;
  for (const auto& c : r.result["changes"])
    ids.push_back(c["kind"].get<std::string>() + " " + c["id"].get<std::string>());
  return ids;
}

// Uses a registry of its own for the clash, so the shared one read further down is not touched.
TEST(OpRegistry, RefusesASecondDefinitionAndKeepsOrder) {
  Registry r;
  r.add({"a.b", "A", Mode::Offline, true, false, {"web"}, false, {}, nullptr});
  try {
    // The name alone makes the clash; the different label doesn't help.
    r.add({"a.b", "A again", Mode::Offline, true, false, {"web"}, false, {}, nullptr});
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "op a.b defined twice");
  }
  // An unknown name gives a null pointer, so callers must check before using the definition.
  EXPECT_EQ(opDef("nothing.here"), nullptr);
  const auto& all = registry().all();
  ASSERT_FALSE(all.empty());
  // Definitions stay in the order they were added, which makes the first one predictable.
  EXPECT_EQ(all.front().name, "item.create");
  const OpDef* undo = opDef("undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->undoable);
  EXPECT_EQ(opDef("page.create")->toJson(),
            Json::parse(R"({"name":"page.create","label":"Create","mode":"offline","undoable":true,
              "roles":["web","cli","agent-intake","import","wiki-intake"],"ids":["id","boundFolderId"]})"));
  EXPECT_TRUE(opDef("settings.set")->isProtected);
  EXPECT_TRUE(opDef("delete")->bulk);
}

// The undo case shows that null arguments get as far as the op: the refusal is Undo's own, not the
// one about objects.
TEST(ExecOp, RejectsUnknownOpsAndNonObjectArguments) {
  Vault v;
  EXPECT_EQ(v.fail("widget.add").message, "Unknown op widget.add");
  OpError e = v.fail("page.create", "x");
  EXPECT_EQ(e.code, "invalid");
  EXPECT_EQ(e.message, "Op arguments must be an object");
  // Missing arguments count as an empty object.
  EXPECT_EQ(v.fail("undo", Json()).message, "Undo is no longer available");
}

TEST(ExecOp, RequestThatChangesNothingReturnsTheGivenState) {
  Vault v;
  v.put(item("note:n1", "Plan", {{"body", {{"folder", "folder:notes-inbox"}}}}), "text");
  // Kept as a pointer, because the checks below ask for the very same state object, not for an
  // equal copy.
  StatePtr before = v.state;
  // The folder already has the title Ideas, so the rename has nothing to change.
  ExecResult r = v.run("folder.rename", {{"id", "folder:notes-ideas"}, {"title", "Ideas"}});
  EXPECT_EQ(r.state, before);
  EXPECT_EQ(r.state->rev(), before->rev());
  EXPECT_TRUE(r.result["changes"].empty());
  EXPECT_FALSE(r.result["undoable"].get<bool>());

  // An outcome that asks for Undo on a request that changed nothing does not offer it.
  r = v.run("agent.apply",
            {{"calls", Json::array({{{"op", "body.set"}, {"args", {{"id", "note:n1"}, {"body", "text"}}}}})}},
            actor("agent/claude"));
  // The agent writes the text the note already has. Nothing has changed since the start, so the
  // first pointer still serves for the comparison.
  EXPECT_EQ(r.state, before);
  EXPECT_EQ(r.result["toast"], Json::parse(R"({"text":"Agent change","undo":false})"));
}

// Creating a page touches a record and its body. They are listed as two changes, the record first,
// but raise the revision by one.
TEST(ExecOp, ResultListsNetChangesRecordsFirstAndRaisesTheRevisionOnce) {
  Vault v;
  std::int64_t rev = v.state->rev();
  ExecResult r = v.run("page.create", {{"id", "topic:t1"}, {"type", "topic"}, {"title", "Gardening"}},
                       actor("agent/wiki"));
  EXPECT_EQ(changeIds(r), (std::vector<std::string>{"rec topic:t1", "body topic:t1"}));
  EXPECT_EQ(r.state->rev(), rev + 1);
  const Json& result = r.result;
  EXPECT_EQ(result["op"], "page.create");
  EXPECT_EQ(result["txId"], "tx1000000001");
  // The result carries the whole actor, while the activity entry holds its label alone.
  EXPECT_EQ(result["actor"], actor("agent/wiki"));
  EXPECT_TRUE(result["undoable"].get<bool>());
  EXPECT_EQ(result["activity"], Json::parse(R"([{"verb":"created","subject":"topic:t1",
      "text":"Created Gardening","tx":"tx1000000001","at":"2026-10-20T10:00:00","actor":"agent/wiki"}])"));
  EXPECT_EQ(result["toast"], Json::parse(R"({"text":"Created Gardening","undo":true})"));
  EXPECT_EQ(result["nav"], "#/wiki/gardening");
  EXPECT_EQ(*v.body("topic:t1"), "# Gardening\n\n");

  // Set and then cleared again within one request: no change for that record.
  v.run("page.create", {{"id", "project:p"}, {"type", "project"}, {"title", "Boat"}, {"boundFolderId", "folder:pb"}},
        actor("agent/claude"));
  StatePtr before = v.state;
  // The rate is absent at first, set to 100 by the first call and cleared by the empty value of
  // the second. Start and end are equal, so the given state comes back.
  r = v.run("agent.apply",
            {{"calls", Json::array({{{"op", "prop.set"}, {"args", {{"id", "project:p"}, {"key", "rate"}, {"value", 100}}}},
                                    {{"op", "prop.set"}, {"args", {{"id", "project:p"}, {"key", "rate"}, {"value", ""}}}}})}},
            actor("agent/claude"));
  EXPECT_TRUE(r.result["changes"].empty());
  EXPECT_EQ(r.state, before);
  // Activity is kept per call, so both steps are reported although their changes cancel out.
  EXPECT_EQ(r.result["activity"].size(), 2u);
}

// The device joins the name after a slash for cli and after @ for the laptop, with mac as the
// default. Agents and rules are labelled without a device, even when one is given.
TEST(ExecOp, ActorLabels) {
  struct Case {
    Json actor;
    std::string label;
  } cases[] = {
      {{{"who", "ollen"}, {"device", "cli"}}, "ollen/cli"},
      {{{"who", "ollen"}, {"device", "laptop"}}, "ollen@laptop"},
      {{{"who", "ollen"}}, "ollen@mac"},
      {{{"who", "agent/claude"}, {"device", "x"}}, "agent/claude"},
      {{{"who", "rule"}}, "rule"},
  };
  for (const auto& c : cases) EXPECT_EQ(util::actorLabel(c.actor), c.label) << c.actor.dump();
  Vault v;
  v.run("folder.create", {{"id", "folder:f"}, {"tree", "notes"}, {"title", "Trips"}}, Json{{"who", "ollen"}, {"device", "pc"}});
  // The label, not the actor object, is what the record stores.
  EXPECT_EQ(v.rec("folder:f")["createdBy"], "ollen@pc");
}

TEST(RequestRewriting, ResolvesFormerIdentifiers) {
  Vault v;
  v.run("page.create", {{"id", "project:new"}, {"type", "project"}, {"title", "Atlas"}, {"boundFolderId", "folder:pa"}});
  Json p = v.rec("project:new");
  // Lists project:old as a former identifier, so a request that still uses it has to reach
  // project:new.
  p["ids"] = Json::array({"project:old"});
  v.put(p);
  v.run("prop.set", {{"id", "project:old"}, {"key", "rate"}, {"value", "12,50"}});
  // The comma is read as a decimal mark and the rate is stored in hundredths: 12,50 becomes 1250.
  EXPECT_EQ(v.rec("project:new")["rate"], 1250);
}

// General requests such as prop.set and link are turned into the op that owns the field, so that
// op's own rules apply. Keys and records without such an op pass through unchanged, as colour and
// the link from person:me do.
TEST(RequestRewriting, ItemFieldsAndLinksBecomeTheItemsOwnOps) {
  Vault v;
  // Has a day, a project and no body. The project makes the link to project:b a refusal, and the
  // missing body turns new notes into an item.addFacet step, while empty notes need no step at
  // all.
  v.put(item("todo:t", "Call", {{"task", {{"status", "todo"}, {"done", nullptr}, {"day", "2026-10-21"}}},
                                {"links", {{"project", "project:a"}}}}));
  v.put(item("event:e", "Meet", {{"time", {{"start", "2026-10-21T09:00"}, {"end", "2026-10-21T10:30"},
                                           {"allDay", false}, {"source", "orra"}}}}));
  // Like event:e but with google as its source, which alone makes its fields read-only.
  v.put(item("event:g", "Sync", {{"time", {{"start", "2026-10-21T09:00"}, {"end", "2026-10-21T10:00"},
                                           {"allDay", false}, {"source", "google"}}}}));
  // Has no day, so a time on its own can't be planned.
  v.put(item("todo:bare", "Undated", {{"task", {{"status", "todo"}, {"done", nullptr}}}}));
  struct Case {
    std::string op;
    Json args;
    std::string expected;  // steps as JSON, or the error message
  } cases[] = {
      {"prop.set", {{"id", "todo:t"}, {"key", "day"}, {"value", ""}}, R"([{"op":"todo.unplan","args":{"id":"todo:t"}}])"},
      {"prop.set", {{"id", "todo:t"}, {"key", "text"}, {"value", "Ring"}}, R"([{"op":"todo.edit","args":{"id":"todo:t","text":"Ring"}}])"},
      {"prop.set", {{"id", "event:e"}, {"key", "day"}, {"value", "2026-10-22"}},
       R"([{"op":"todo.plan","args":{"id":"event:e","day":"2026-10-22","time":"09:00","duration":90}}])"},
      {"prop.set", {{"id", "todo:bare"}, {"key", "time"}, {"value", "09:00"}}, "Set a day first"},
      {"prop.set", {{"id", "todo:t"}, {"key", "duration"}, {"value", "30"}}, R"([{"op":"task.set","args":{"id":"todo:t","duration":"30"}}])"},
      {"prop.set", {{"id", "todo:t"}, {"key", "context"}, {"value", ""}}, R"([{"op":"link.set","args":{"id":"todo:t","context":null}}])"},
      {"prop.set", {{"id", "todo:t"}, {"key", "event"}, {"value", "event:e"}},
       R"([{"op":"link.set","args":{"id":"todo:t","links":{"about":"event:e"}}}])"},
      {"prop.set", {{"id", "todo:t"}, {"key", "notes"}, {"value", "hello"}},
       R"([{"op":"item.addFacet","args":{"id":"todo:t","facet":"body","value":{"folder":"folder:notes-inbox"},"body":"hello"}}])"},
      {"prop.set", {{"id", "todo:t"}, {"key", "notes"}, {"value", ""}}, "[]"},
      {"prop.set", {{"id", "event:g"}, {"key", "title"}, {"value", "X"}}, "Events are read-only. Edit them in Google Calendar."},
      {"prop.set", {{"id", "todo:t"}, {"key", "colour"}, {"value", "x"}},
       R"([{"op":"prop.set","args":{"id":"todo:t","key":"colour","value":"x"}}])"},
      {"link", {{"from", "todo:t"}, {"rel", "people"}, {"to", "person:me"}},
       R"([{"op":"link.set","args":{"id":"todo:t","links":{"people":["person:me"]}}}])"},
      {"unlink", {{"from", "todo:t"}, {"rel", "people"}}, R"([{"op":"link.set","args":{"id":"todo:t","links":{"people":null}}}])"},
      {"link", {{"from", "todo:t"}, {"rel", "project"}, {"to", "project:b"}},
       "A todo has one project, and its context is another one. Change the context instead."},
      {"unlink", {{"from", "todo:t"}, {"rel", "event"}, {"to", "event:e"}},
       R"([{"op":"link.set","args":{"id":"todo:t","links":{"about":null}}}])"},
      {"link", {{"from", "person:me"}, {"rel", "org"}, {"to", "org:x"}},
       R"([{"op":"link","args":{"from":"person:me","rel":"org","to":"org:x"}}])"},
  };
  for (const auto& c : cases) {
    try {
      // Starts as an array rather than null, so that a request with no steps equals the expected
      // "[]".
      Json steps = Json::array();
      // Rewriting returns the steps without running them, so the rows can share one vault.
      for (const auto& s : rewriteRequest(*v.state, c.op, c.args)) steps.push_back({{"op", s.op}, {"args", s.args}});
      EXPECT_EQ(steps, Json::parse(c.expected)) << c.args.dump();
    } catch (const OpError& e) {
      // Rows that expect a refusal end here. If such a row returned steps instead, parsing its
      // message as JSON would throw and fail the test, so neither outcome can pass for the other.
      EXPECT_EQ(e.message, c.expected) << c.args.dump();
    }
  }
  // The rewritten op runs; the result still carries the requested op.
  ExecResult unplanned = v.run("prop.set", {{"id", "todo:t"}, {"key", "day"}, {"value", ""}});
  EXPECT_EQ(unplanned.result["op"], "prop.set");
  EXPECT_FALSE(v.rec("todo:t")["task"].contains("day"));
  ExecResult r = v.run("prop.set", {{"id", "todo:t"}, {"key", "event"}, {"value", "event:e"}});
  EXPECT_EQ(r.result["op"], "prop.set");
  // The request said event, but the record keeps the link under about.
  EXPECT_EQ(v.rec("todo:t")["links"]["about"], "event:e");
}

// A person has lists of addresses and numbers, while the request names a single email or phone.
// That single value stands for the preferred entry of the list.
TEST(RequestRewriting, ContactFieldsOfPeopleGoThroughTheirLists) {
  Vault v;
  Json me = v.rec("person:me");
  me["emails"] = Json::parse(R"([{"value":"a@x.si"},{"value":"b@x.si","pref":true}])");
  v.put(me);
  auto steps = rewriteRequest(*v.state, "prop.set", {{"id", "person:me"}, {"key", "email"}, {"value", ""}});
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].op, "people.field.set");
  EXPECT_EQ(steps[0].args["value"], Json::parse(R"([{"value":"a@x.si"}])"));
  steps = rewriteRequest(*v.state, "prop.set", {{"id", "person:me"}, {"key", "email"}, {"value", " c@x.si "}});
  EXPECT_EQ(steps[0].args["value"], Json::parse(R"([{"value":"a@x.si"},{"value":"c@x.si","pref":true}])"));
  v.run("prop.set", {{"id", "person:me"}, {"key", "phone"}, {"value", "041"}});
  // The first phone starts the list and is preferred at once.
  EXPECT_EQ(v.rec("person:me")["phones"], Json::parse(R"([{"value":"041","pref":true}])"));
}

// The mark says that text came from an agent. It appears with the first agent edit and stays when
// the owner later replaces the whole text.
TEST(PostChecks, OutsideMarkFollowsAgentEditsAndIsNeverLost) {
  Vault v;
  v.put(item("note:n", "Ideas", {{"body", {{"folder", "folder:notes-inbox"}}}}), "# Ideas\n");
  v.run("body.set", {{"id", "note:n"}, {"body", "owner text"}});
  EXPECT_FALSE(v.rec("note:n")["body"].contains("outside"));
  v.run("agent.apply", {{"calls", Json::array({{{"op", "body.set"}, {"args", {{"id", "note:n"}, {"body", "agent text"}}}}})}},
        actor("agent/claude"));
  EXPECT_EQ(v.rec("note:n")["body"]["outside"], true);
  v.run("body.set", {{"id", "note:n"}, {"body", "owner again"}});
  EXPECT_EQ(v.rec("note:n")["body"]["outside"], true);
}

// Links alone don't make an item, and an empty reminders list counts as no reminder. A task's day
// beside a time would give the item two answers to when it takes place.
TEST(PostChecks, ItemInvariant) {
  struct Case {
    Json rec;
    std::string message;
  } cases[] = {
      {item("todo:a", "", {{"task", {{"status", "todo"}, {"done", nullptr}}}}), "An item needs a title"},
      {item("todo:a", "A", {{"links", {{"project", "project:x"}}}}),
       "todo:a needs a body, task, time or reminder; remove it with item.delete"},
      {item("todo:a", "A", {{"reminders", Json::array()}}), "todo:a needs a body, task, time or reminder; remove it with item.delete"},
      {item("todo:a", "A", {{"task", {{"status", "todo"}, {"done", nullptr}, {"day", "2026-10-20"}}},
                            {"time", {{"start", "2026-10-20T09:00"}, {"end", "2026-10-20T10:00"}, {"allDay", false}, {"source", "orra"}}}}),
       "todo:a has a time, so its task can't also hold a day"},
  };
  for (const auto& c : cases) {
    Vault v;
    // The record is handed over whole, without an op that would build it properly, so the check
    // after the change is what has to refuse it.
    OpError e = v.fail("manual.apply", {{"changes", Json::array({{{"kind", "rec"}, {"id", "todo:a"}, {"after", c.rec}}})}},
                       actor("rule"));
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.code, "invalid");
  }
}

// A label such as passport or taxNo makes even five digits a hit. Without one, a number needs the
// prefix SI in capitals at the start of a word, or thirteen digits that pass as a personal number.
// Spaces and hyphens between the digits don't hide it, but a digit more in front does rule out a
// match.
TEST(PostChecks, IdNumberPatterns) {
  struct Case {
    std::string text;
    bool hit;
  } cases[] = {
      {"Passport no. AB 1234567", true},
      {"osebna izkaznica št. 123456", true},
      {"ID-card: 12 34 56 78", true},
      {"davčna številka: 12345678", true},
      {"DŠ 12345678", true},
      {"VAT ID SI 12345678", true},
      {"tax_id=SI-12345678", true},
      {"matična št. 1234567000", true},
      {"Reg. no 1234567", true},
      {"SI12345678", true},
      {"si12345678", false},
      {"ASI12345678", false},
      {"taxNo: 12345", true},
      {"\"regNo\": \"1 2 3 4 5\"", true},
      {"0101990500003", true},
      {"0101 990 500 003", true},
      {"0101-9-9-0-5-0-0-0-0-3", true},
      {"0101990500004", false},
      {"10101990500003", false},
      {"+386 41 123 456", false},
      {"Meet at 10:30 on 2026-10-20", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(idNumberIn(c.text), c.hit) << c.text;
  // The last digit is a check digit. With the weights 7 6 5 4 3 2 used twice over the first twelve
  // digits, the sum here is 134, and adding the 9 gives 143, a multiple of 11. The next value
  // comes to 144, and its opening 3213 is no day and month either.
  EXPECT_TRUE(personalNumberValid("1503855001239"));
  EXPECT_FALSE(personalNumberValid("3213855001239"));
}

TEST(PostChecks, IdNumberGuardNamesTheTopLevelFieldAndExemptsOrgTaxId) {
  Vault v;
  v.run("page.create", {{"id", "org:a"}, {"type", "org"}, {"title", "Acme d.o.o."},
                        {"props", {{"taxId", "SI12345678"}}}});
  // The same number is refused in short below; taxId on an org is the exempt place.
  EXPECT_EQ(v.rec("org:a")["taxId"], "SI12345678");
  // The handle leaves out the company form d.o.o.
  EXPECT_EQ(v.rec("org:a")["handle"], "acme");
  OpError e = v.fail("prop.set", {{"id", "org:a"}, {"key", "short"}, {"value", "Acme, SI12345678"}});
  EXPECT_EQ(e.message, "ID numbers aren't stored in Orra");
  EXPECT_EQ(e.field, "short");
  Json me = v.rec("person:me");
  // The number sits two levels down, in the label of a list entry, yet the error names relations,
  // the field of the record it belongs to.
  me["relations"] = Json::parse(R"([{"kind":"other","label":"passport 1234567"}])");
  e = v.fail("manual.apply", {{"changes", Json::array({{{"kind", "rec"}, {"id", "person:me"}, {"after", me}}})}}, actor("rule"));
  EXPECT_EQ(e.field, "relations");
}

// Who may write depends on where the text lives: wiki folders and the bodies of projects and
// people belong to the wiki agent, notes to the owner and other agents.
TEST(PostChecks, WikiGuard) {
  Vault v;
  OpError e = v.fail("folder.create", {{"id", "folder:w"}, {"tree", "wiki"}, {"title", "Recipes"}});
  EXPECT_EQ(e.code, "forbidden");
  EXPECT_EQ(e.message, "Wiki text is written by the wiki agent. Write a note instead.");

  // The owner may create and delete projects with their text, not rewrite it.
  v.run("page.create", {{"id", "project:p"}, {"type", "project"}, {"title", "Boat"}, {"boundFolderId", "folder:pb"},
                        {"body", "About the boat"}});
  // The project was created with its text by the same owner a moment ago; changing that text
  // afterwards is what is refused.
  EXPECT_EQ(v.fail("body.set", {{"id", "project:p"}, {"body", "new"}}).message,
            "Wiki text is written by the wiki agent. Write a note instead.");
  v.run("delete", {{"id", "project:p"}});
  EXPECT_TRUE(v.rec("project:p").is_null());

  // The wiki agent writes only the wiki.
  v.put(item("note:n", "Ideas", {{"body", {{"folder", "folder:notes-inbox"}}}}), "x");
  // The limit works the other way round as well: a note lies outside the wiki agent's reach.
  e = v.fail("agent.apply", {{"calls", Json::array({{{"op", "body.set"}, {"args", {{"id", "note:n"}, {"body", "y"}}}}})}},
             actor("agent/wiki"));
  EXPECT_EQ(e.message, "The wiki agent writes only the wiki, not note:n");
  v.run("agent.apply", {{"calls", Json::array({{{"op", "body.set"}, {"args", {{"id", "person:me"}, {"body", "About me"}}}}})}},
        actor("agent/wiki"));
  EXPECT_EQ(*v.body("person:me"), "About me");
  // Undoing a journaled wiki agent submission is allowed to the owner.
  v.run("undo", {{"txId", v.journal.rbegin()->first}});
  // There was no body before the agent's edit, so undoing it removes the body altogether, although
  // the owner could not have edited that text directly.
  EXPECT_FALSE(v.body("person:me"));
}

TEST(ImpactOf, CountsLinkingRecordsByKindAndNotesInTheBoundFolder) {
  Vault v;
  v.run("page.create", {{"id", "project:p"}, {"type", "project"}, {"title", "Boat"}, {"boundFolderId", "folder:pb"}});
  v.put(item("todo:a", "Paint", {{"task", {{"status", "todo"}, {"done", nullptr}}}, {"links", {{"project", "project:p"}}}}));
  v.put(item("note:b", "Log", {{"body", {{"folder", "folder:pb"}}}, {"links", {{"about", "project:p"}}}}), "x");
  v.put(item("note:c", "Plan", {{"body", {{"folder", "folder:pb"}}}}), "y");
  Json impact = impactOf(*v.state, "project:p");
  EXPECT_EQ(impact["todos"], Json::array({"todo:a"}));
  EXPECT_EQ(impact["notes"], 2);
  EXPECT_EQ(impact["total"], 1);
  EXPECT_EQ(impactOf(*v.state, "person:me")["total"], 0);
}

}  // namespace
}  // namespace sarn::ops
