// Proposals: creating, classifying, approving (the proposed ops run in the
// approving request) and rejecting.
#include <gtest/gtest.h>

#include "../ops/op_checks.h"

namespace sarn::ops {
namespace {

using testing::actor;
using testing::expectRefusals;
using testing::runThenUndo;
using testing::Vault;

// Follows a proposal from its creation to the decision on it. An agent or an import stores ops
// without running them; approving runs all of them or a chosen few in the approver's own request,
// and rejecting only closes the proposal. A bank line may start without ops and then has to be
// classified before it can be approved. A decision can be undone, which sets the status back to
// open. The helpers build the stored ops, here the creation of a one-hour event, and the tests
// read the vault after each step.
Json eventOp(const std::string& key, const std::string& title) {
  return {{"op", "event.create"},
          {"args", {{"id", "event:" + key},
                    {"fields", {{"title", title}, {"start", "2026-10-21T09:00"}, {"end", "2026-10-21T10:00"}}}}}};
}

// Overwrites the body of note:plan, which withAgentProposal creates first so that approval finds
// it.
Json noteOp() {
  return {{"op", "body.set"}, {"args", {{"id", "note:plan"}, {"body", "# Plan\n\nAgent text\n"}}}};
}

// Leaves an open proposal from an agent, with the event at index 0 and the note at index 1; the
// only argument of an approval refers to these positions. Two ops have run by then, so the next
// one gets the transaction id tx1000000003.
Vault withAgentProposal() {
  Vault v;
  v.run("page.create", {{"id", "note:plan"}, {"type", "note"}, {"title", "Plan"}});
  v.run("proposal.create",
        {{"id", "proposal:p1"}, {"summary", " Plan the week "}, {"ops", Json::array({eventOp("a", "Standup"), noteOp()})},
         {"rationale", "You asked"}},
        actor("agent/claude"));
  return v;
}

TEST(ProposalCreate, StoresTheChangeAndRefuses) {
  Vault v;
  // No summary is given, so the text falls back to Proposed change, inside the toast as well.
  ExecResult r = runThenUndo(v, "proposal.create",
                             {{"id", "proposal:p1"}, {"ops", Json::array({eventOp("a", "Standup")})}}, actor("agent/claude"));
  EXPECT_EQ(r.result["toast"]["text"], "Proposed: Proposed change");
  EXPECT_EQ(r.result["activity"][0]["verb"], "proposed");
  EXPECT_EQ(r.result["activity"][0]["text"], "Proposed change");

  // An import may store a bank line with no ops at all. The amount is read with a dot for
  // thousands and a comma for decimals and kept in hundredths, so 1.234,56 becomes 123456. The
  // summary is cut from 310 characters to 300 and the payee from 170 to 160.
  v.run("proposal.create", {{"id", "proposal:bank"},
                            {"source", "import"},
                            {"summary", std::string(310, 's')},
                            {"line", {{"date", "2026-10-18"}, {"amount", "1.234,56"}, {"payee", std::string(170, 'p')}}},
                            {"file", "statement.csv"}},
        actor("import"));
  const Json bank = v.rec("proposal:bank");
  EXPECT_EQ(bank["source"], "import");
  EXPECT_EQ(bank["status"], "open");
  EXPECT_TRUE(bank["title"].is_null());
  EXPECT_EQ(bank["summary"], std::string(300, 's'));
  EXPECT_EQ(bank["ops"], Json::array());
  EXPECT_EQ(bank["line"], Json({{"date", "2026-10-18"}, {"amount", 123456}, {"payee", std::string(160, 'p')}}));
  EXPECT_EQ(bank["file"], "statement.csv");

  // These are caught at creation, before anyone can approve. Without a line the ops may not be
  // empty. A line needs an amount other than 0 and a full date: 18. 10. is refused although 500
  // would do as an amount. Op names have to be known, and approval itself can't be proposed, or
  // one approval could set off another.
  expectRefusals(
      v, {
             {"proposal.create", {{"id", "note:x"}, {"ops", Json::array({eventOp("a", "A")})}}, "invalid",
              "Bad proposal id", "id"},
             {"proposal.create", {{"id", "proposal:x"}, {"ops", Json::array()}}, "invalid",
              "A proposal needs at least one change", "ops"},
             {"proposal.create", {{"id", "proposal:x"}, {"ops", Json::array({{{"op", "nope.op"}}})}}, "invalid",
              "Unknown op nope.op", "ops"},
             {"proposal.create", {{"id", "proposal:x"}, {"source", "import"}, {"line", {{"date", "2026-10-18"}, {"amount", 0}}}},
              "invalid", "A bank line needs a date and an amount", "line"},
             {"proposal.create", {{"id", "proposal:x"}, {"source", "import"}, {"line", {{"date", "18. 10."}, {"amount", 500}}}},
              "invalid", "A bank line needs a date and an amount", "line"},
             {"proposal.create",
              {{"id", "proposal:x"}, {"ops", Json::array({{{"op", "proposal.approve"}, {"args", {{"id", "proposal:p1"}}}}})}},
              "invalid", "A proposal can't approve proposals", "ops"},
         });
}

TEST(ProposalApprove, RunsAllOpsInOneUndoableRequest) {
  Vault v = withAgentProposal();
  // Runs as the default actor, shown as ollen/cli in the activity below, and not as the agent that
  // made the proposal.
  ExecResult r = v.run("proposal.approve", {{"id", "proposal:p1"}});
  EXPECT_EQ(r.result["op"], "proposal.approve");
  EXPECT_EQ(r.result["toast"], Json::parse(R"({"text":"Approved: Plan the week","undo":true})"));
  EXPECT_EQ(v.rec("event:a")["title"], "Standup");
  EXPECT_EQ(v.body("note:plan"), "# Plan\n\nAgent text\n");
  // The text came from an agent, so the body is marked as outside even though a different actor
  // approved it.
  EXPECT_EQ(v.rec("note:plan")["body"]["outside"], true);
  EXPECT_EQ(v.rec("proposal:p1")["status"], "approved");
  EXPECT_EQ(v.rec("proposal:p1")["decided"], "2026-10-20T10:00:00");
  const Json& activity = r.result["activity"];
  // The ops log their own activity first and the approval comes last.
  EXPECT_EQ(activity[0]["text"], "Created Standup");
  EXPECT_EQ(activity[activity.size() - 1], Json::parse(R"({"verb":"approved","subject":"proposal:p1",
      "text":"Approved: Plan the week","tx":"tx1000000003","at":"2026-10-20T10:00:00","actor":"ollen/cli"})"));
  EXPECT_EQ(v.fail("proposal.approve", {{"id", "proposal:p1"}}).message, "Already approved");
  EXPECT_EQ(v.fail("proposal.classify", {{"id", "proposal:p1"}, {"ops", Json::array({noteOp()})}}).message,
            "Already approved");

  // One undo takes back every step; the note keeps its outside mark, which
  // nothing takes back.
  v.run("undo", {{"txId", r.result["txId"]}});
  EXPECT_TRUE(v.rec("event:a").is_null());
  // Back to the text that page.create gave the note, which is not empty.
  EXPECT_EQ(v.body("note:plan"), "# Plan\n\n");
  EXPECT_EQ(v.rec("proposal:p1")["status"], "open");
  // The approval added this field, so undo removes the key instead of setting it to null.
  EXPECT_FALSE(v.rec("proposal:p1").contains("decided"));
  EXPECT_EQ(v.rec("note:plan")["body"]["outside"], true);
}

TEST(ProposalApprove, OnlyTheSelectedOps) {
  Vault v = withAgentProposal();
  // Indexes count from 0, so 1 is the note. The proposal becomes approved although the event was
  // left out, and an approved proposal can't be approved again for the rest.
  v.run("proposal.approve", {{"id", "proposal:p1"}, {"only", Json::array({1})}});
  EXPECT_TRUE(v.rec("event:a").is_null());
  EXPECT_EQ(v.body("note:plan"), "# Plan\n\nAgent text\n");
  EXPECT_EQ(v.rec("proposal:p1")["status"], "approved");

  // A second vault is needed because the proposal in the first is already approved and would be
  // refused for that reason.
  Vault w = withAgentProposal();
  // An empty list means none of the ops, while leaving the argument out means all of them. Index 7
  // is past the two ops and picks nothing either.
  EXPECT_EQ(w.fail("proposal.approve", {{"id", "proposal:p1"}, {"only", Json::array()}}).message, "Nothing to approve");
  EXPECT_EQ(w.fail("proposal.approve", {{"id", "proposal:p1"}, {"only", Json::array({7})}}).message, "Nothing to approve");
}

TEST(ProposalApprove, AFailingOpFailsTheWholeRequest) {
  Vault v;
  // The blank title of the second event passes here. Creation checks the op names, but this
  // argument is not refused until approval runs the op.
  v.run("proposal.create", {{"id", "proposal:p"}, {"ops", Json::array({eventOp("a", "Fine"), eventOp("b", "  ")})}},
        actor("agent/claude"));
  OpError e = v.fail("proposal.approve", {{"id", "proposal:p"}});  // checks the vault is unchanged
  EXPECT_EQ(e.message, "An event needs a title");
  // The first event is valid and comes before the failing one, so this shows that its creation is
  // dropped as well. The proposal stays open.
  EXPECT_TRUE(v.rec("event:a").is_null());
  EXPECT_EQ(v.rec("proposal:p")["status"], "open");
}

TEST(ProposalApprove, ProtectedOnlineAndRefusedOnSomeoneElsesBehalf) {
  const OpDef* def = opDef("proposal.approve");
  // Ends the test on a null pointer, since the checks below read through it.
  ASSERT_TRUE(def);
  EXPECT_TRUE(def->isProtected);
  EXPECT_EQ(def->mode, Mode::Online);
  Vault v = withAgentProposal();
  // Neither bulk op accepts approval as a step, even for the default actor who may approve
  // directly, so each proposal takes a call of its own.
  expectRefusals(v, {{"view.bulk", {{"steps", Json::array({{{"op", "proposal.approve"}, {"args", {{"id", "proposal:p1"}}}}})}},
                      "forbidden", "Approve can't run on several at once", ""},
                     {"view.bulkOnline",
                      {{"steps", Json::array({{{"op", "proposal.approve"}, {"args", {{"id", "proposal:p1"}}}}})}},
                      "forbidden", "Approve can't run on several at once", ""}});
  // An agent is stopped by agent.apply with a message about agents.
  expectRefusals(v,
                 {{"agent.apply", {{"calls", Json::array({{{"op", "proposal.approve"}, {"args", {{"id", "proposal:p1"}}}}})}},
                   "forbidden", "Agents can't run proposal.approve", ""}},
                 actor("agent/claude"));
}

TEST(ProposalClassifyAndReject, BankLines) {
  Vault v;
  // No source is passed this time; the line alone is enough for a proposal without ops.
  v.run("proposal.create",
        {{"id", "proposal:bank"}, {"summary", "Card payment"}, {"line", {{"date", "2026-10-18"}, {"amount", 4200}}}},
        actor("import"));
  // Nothing is there to run yet, so approval asks for the classification first.
  EXPECT_EQ(v.fail("proposal.approve", {{"id", "proposal:bank"}}).message, "Classify the line first: choose what it pays");
  ExecResult r = runThenUndo(v, "proposal.classify", {{"id", "proposal:bank"}, {"ops", Json::array({eventOp("c", "Dentist")})}});
  EXPECT_FALSE(r.result.contains("toast"));
  EXPECT_EQ(r.result["activity"][0]["text"], "Classified: Card payment");
  v.run("proposal.create", {{"id", "proposal:plain"}, {"ops", Json::array({eventOp("a", "A")})}}, actor("agent/claude"));
  // proposal:plain came with ops and has no bank line, so there is nothing to classify. For the
  // bank line, an empty list of ops does not count as a choice.
  expectRefusals(v, {
                        {"proposal.classify", {{"id", "proposal:bank"}, {"ops", Json::array()}}, "invalid",
                         "Choose what it pays", "ops"},
                        {"proposal.classify", {{"id", "proposal:plain"}, {"ops", Json::array({eventOp("b", "B")})}},
                         "invalid", "Only an unmatched bank line is classified", ""},
                        {"proposal.reject", {{"id", "event:none"}}, "not-found", "proposal not found", ""},
                    });
  r = runThenUndo(v, "proposal.reject", {{"id", "proposal:bank"}});
  EXPECT_EQ(r.result["toast"]["text"], "Rejected: Card payment");
  EXPECT_EQ(r.result["activity"][0]["verb"], "rejected");
  // runThenUndo opened the proposal again, so it is rejected once more for the checks that follow.
  v.run("proposal.reject", {{"id", "proposal:bank"}});
  EXPECT_EQ(v.rec("proposal:bank")["status"], "rejected");
  // A second rejection succeeds and changes nothing, while approving after a rejection is an
  // error.
  EXPECT_TRUE(v.run("proposal.reject", {{"id", "proposal:bank"}}).result["changes"].empty());
  EXPECT_EQ(v.fail("proposal.approve", {{"id", "proposal:bank"}}).message, "Already rejected");
}

}  // namespace
}  // namespace sarn::ops
