// Seller minutes under rounding rules: the arithmetic of one entry, the
// per-day scope, the project override, and invoices drafted from billed time.
#include <gtest/gtest.h>

#include "billing/rounding.h"
#include "invoices/invoice_rules.h"
#include "billing_fixtures.h"

namespace sarn::billing {
namespace {

using namespace sarn::billingtest;

// Rounding is checked from the arithmetic up: first billedEntryMinutes on single figures, then
// billedMinutes over entries in a vault, and last the invoices that time.invoice drafts. Rules are
// set with time.rounding.set, either for one project or, without a project, as the default for the
// rest. Tracked minutes in the entries stay as they are, and billed minutes are worked out from
// them on request. Drafting an invoice writes the billed figure into its line, where later rule
// changes don't reach it.
TEST(Rounding, OneEntryToItsInterval) {
  // Half of 15 is 7.5, so to the nearest step 7 goes to 0 and 8 to 15, while 22.5 lies exactly
  // between 15 and 30 and goes up. The minimum is applied to the rounded figure: 7 rounds down to
  // 0 and is then lifted to 10. An interval of 0 means no steps, so 45 stays 45, but the minimum
  // still lifts 10 to 30.
  struct Case {
    double tracked;
    int interval;
    Direction direction;
    int minimum;
    double billed;
  } cases[] = {
      {7, 15, Direction::Up, 0, 15},      {8, 15, Direction::Up, 0, 15},      {15, 15, Direction::Up, 0, 15},
      {7, 15, Direction::Nearest, 0, 0},  {8, 15, Direction::Nearest, 0, 15}, {15, 15, Direction::Nearest, 0, 15},
      {7, 15, Direction::Down, 0, 0},     {8, 15, Direction::Down, 0, 0},     {15, 15, Direction::Down, 0, 15},
      {0, 15, Direction::Up, 0, 0},       {0, 15, Direction::Up, 30, 0},  // no time bills nothing
      {30, 15, Direction::Up, 0, 30},     {60, 60, Direction::Up, 0, 60},     {120, 6, Direction::Down, 0, 120},
      {75, 10, Direction::Up, 0, 80},  // 1,25 h logged as hours
      {22.5, 15, Direction::Nearest, 0, 30},
      {10, 0, Direction::Up, 30, 30},     {45, 0, Direction::Up, 30, 45},     {7, 15, Direction::Down, 10, 10},
      {7, 1, Direction::Up, 0, 7},
  };
  for (const auto& c : cases) {
    // A fresh rule for each row leaves the fields not set here at their defaults, so no row
    // inherits from the one before.
    Rule rule;
    rule.interval = c.interval;
    rule.direction = c.direction;
    rule.minimum = c.minimum;
    EXPECT_DOUBLE_EQ(billedEntryMinutes(c.tracked, rule), c.billed)
        << c.tracked << " min to " << c.interval << " " << directionName(c.direction) << " min " << c.minimum;
  }
}

// Two 15-minute entries and one 30-minute entry on one day, rounded to 30
// minutes up: per entry the pair bills an hour, per day the same as the one.
// The billed amount follows the billed minutes.
TEST(Rounding, PerEntryAgainstPerDay) {
  struct Case {
    const char* scope;
    double pair, single;
  } cases[] = {{"entry", 60, 30}, {"day", 30, 30}};
  for (const auto& c : cases) {
    Vault v({project("a", 6000), project("b", 6000),
             billable(duration("a1", "2027-01-04", 15, "Call", "project:a")),
             billable(duration("a2", "2027-01-04", 15, "Call", "project:a")),
             billable(duration("b1", "2027-01-04", 30, "Call", "project:b"))});
    v.run("time.rounding.set", rounding(30, "up", c.scope));
    // Entries can be named without their timeentry: prefix, as here, or with it, as in the running
    // entry's test.
    const Json pair = billedMinutes(v.state(), Json::array({"a1", "a2"}), std::nullopt);
    const Json single = billedMinutes(v.state(), Json::array({"b1"}), std::nullopt);
    EXPECT_EQ(pair["total"]["minutes"], 30) << c.scope;
    EXPECT_EQ(pair["total"]["billed"], c.pair) << c.scope;
    EXPECT_EQ(single["total"]["billed"], c.single) << c.scope;
    // This holds for the day scope too, where 30 tracked minutes bill as 30. The flag therefore
    // tells that a rounding rule applies, not that the figure changed.
    EXPECT_TRUE(pair["rounded"]);
    // 6000 cents an hour is 100 cents a minute, so the pair costs 6000 per entry and 3000 per day.
    EXPECT_EQ(pair["total"]["amount"], c.pair * 100);  // 60 € an hour
    // The entries' own figures add up to the total.
    EXPECT_EQ(pair["entries"][0]["billed"].get<double>() + pair["entries"][1]["billed"].get<double>(), c.pair);
  }
}

// Per day, each project's day is rounded on its own, and only over the given
// entries; the day's billed time is shared out without a negative share.
TEST(Rounding, PerDayGroupsByProjectAndDate) {
  // Project a has 5 + 3 minutes on the 4th and 20 on the 5th, and project b has 20 on the 4th.
  // Pooling a's two days, or both projects on the 4th, would give 28 minutes and bill one step of
  // 15 where two are due.
  Vault v({project("a"), project("b"), duration("m1", "2027-01-04", 5, "x", "project:a"),
           duration("m2", "2027-01-04", 3, "x", "project:a"), duration("t1", "2027-01-05", 20, "x", "project:a"),
           duration("o1", "2027-01-04", 20, "x", "project:b")});
  v.run("time.rounding.set", rounding(15, "down", "day"));
  const Json down = billedMinutes(v.state(), Json::array({"m1", "m2", "t1", "o1"}), std::nullopt);
  EXPECT_EQ(down["entries"][0]["billed"], 0);  // 8 minutes on the 4th round down to nothing
  EXPECT_EQ(down["entries"][1]["billed"], 0);
  EXPECT_EQ(down["entries"][2]["billed"], 15);
  EXPECT_EQ(down["entries"][3]["billed"], 15);
  v.run("time.rounding.set", rounding(15, "up", "day"));
  // Only the two short entries are asked for, so their day is 8 minutes and goes up to one step of
  // 15.
  const Json up = billedMinutes(v.state(), Json::array({"m1", "m2"}), std::nullopt);
  // The entries are not marked billable: their minutes are still rounded and billed, but the
  // amount stays 0.
  EXPECT_EQ(up["total"], Json::object({{"minutes", 8}, {"billed", 15}, {"amount", 0}}));
  // The right total of 15 could also come from shares such as 18 and -3, so the shares are checked
  // one by one.
  for (const auto& e : up["entries"]) EXPECT_GE(e["billed"].get<double>(), 0);
}

TEST(Rounding, ARunningEntryBillsItsTimeSoFar) {
  // A null end is what makes the entry a running one.
  Vault v({project("a"), timed("run", "2027-01-04T09:00:00+01:00", nullptr, "Going", "project:a")});
  v.run("time.rounding.set", rounding(15, "up"));
  // From 9:00 to 9:20 is 20 minutes, which goes up to the second step of 15.
  const Json r = billedMinutes(v.state(), Json::array({"timeentry:run"}), timetest::at("2027-01-04T09:20:00+01:00"));
  EXPECT_EQ(r["entries"][0], Json::object({{"id", "timeentry:run"}, {"minutes", 20}, {"billed", 30}, {"amount", 0},
                                           {"running", true}}));
  // Without a current time the running entry has no minutes yet, and rounding up does not turn
  // none into a step.
  EXPECT_EQ(billedMinutes(v.state(), Json::array({"run"}), std::nullopt)["total"]["billed"], 0);
}

TEST(Rounding, AProjectOverridesTheDefault) {
  // All three entries track 7 minutes, so a difference in what they bill can come only from the
  // rule that applies to them.
  Vault v({project("a"), project("b"), duration("a1", "2027-01-04", 7, "x", "project:a"),
           duration("b1", "2027-01-04", 7, "x", "project:b"), duration("n1", "2027-01-04", 7)});
  v.run("time.rounding.set", rounding(15, "up"));
  v.run("time.rounding.set", onProject(rounding(6, "nearest"), "project:b"));
  // The default lifts 7 to 15, while project b's nearest step of 6 brings it to 6.
  const Json r = billedMinutes(v.state(), Json::array({"a1", "b1", "n1"}), std::nullopt);
  EXPECT_EQ(r["entries"][0]["billed"], 15);
  EXPECT_EQ(r["entries"][1]["billed"], 6);
  EXPECT_EQ(r["entries"][2]["billed"], 15);  // no project: the default
  // A project may bill as tracked while the default rounds; dropping its own
  // rule brings the default back.
  v.run("time.rounding.set", onProject(rounding(0), "project:b"));
  // An interval of 0 is a rule of its own and still hides the default, unlike having no rule. The
  // result is therefore 7 minutes and not marked as rounded.
  const Json asTracked = billedMinutes(v.state(), Json::array({"b1"}), std::nullopt);
  EXPECT_EQ(asTracked["total"]["billed"], 7);
  EXPECT_FALSE(asTracked["rounded"]);
  // A null interval removes the project's rule, where 0 would store one that does not round.
  v.run("time.rounding.set", args({{"project", "project:b"}, {"interval", nullptr}}));
  EXPECT_FALSE(v.rec("project:b")->contains("rounding"));
  EXPECT_EQ(billedMinutes(v.state(), Json::array({"b1"}), std::nullopt)["total"]["billed"], 15);
  // Stored entries never change.
  EXPECT_EQ((*v.rec("timeentry:b1"))["minutes"], 7);
}

TEST(Rounding, BadRulesAreRefusedAndChangeNothing) {
  Vault v({project("a")});
  // With a good rule stored first, a refused call that wrote part of its arguments would change
  // the settings record.
  v.run("time.rounding.set", rounding(15, "up"));
  const Json before = *v.rec("settings:main");
  // The two bad minimums get different messages: 61 is a whole number but over the hour, and -1 is
  // not accepted as a number of minutes at all.
  struct Case {
    Json args;
    const char* field;
    const char* message;
  } cases[] = {
      {rounding(7), "interval", "Round to 1, 5, 6, 10, 15, 30 or 60 minutes, or 0 for none"},
      {rounding(-15), "interval", "Round to 1, 5, 6, 10, 15, 30 or 60 minutes, or 0 for none"},
      {rounding(2.5), "interval", "Round to 1, 5, 6, 10, 15, 30 or 60 minutes, or 0 for none"},
      {rounding(15, "sideways"), "direction", "Round up, to the nearest or down"},
      {rounding(15, "up", "week"), "scope", "Round each entry or each day's total"},
      {rounding(15, "up", "entry", 61), "minimum", "Keep the minimum to an hour or less"},
      {rounding(15, "up", "entry", -1), "minimum", "Give the minimum in whole minutes"},
  };
  for (const auto& c : cases) {
    const OpError e = failure(v, "time.rounding.set", c.args);
    EXPECT_EQ(e.code, "invalid") << c.message;
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.field, c.field) << c.message;
    EXPECT_EQ(*v.rec("settings:main"), before) << c.message;
  }
  // The rule itself is fine here, so the missing project is what refuses the op, with a code of
  // its own.
  EXPECT_EQ(failure(v, "time.rounding.set", onProject(rounding(15), "project:gone")).code, "not-found");
}

TEST(Rounding, SettingIsUndoneAndLogged) {
  Vault v({project("a")});
  const Json r = v.run("time.rounding.set", onProject(rounding(15, "up", "day", 30), "project:a"));
  EXPECT_TRUE(r["undoable"]);
  // The four parts of the rule are stored together on the project, under one key.
  EXPECT_EQ((*v.rec("project:a"))["rounding"],
            Json::object({{"interval", 15}, {"direction", "up"}, {"scope", "day"}, {"minimum", 30}}));
  EXPECT_EQ(r["activity"][0]["text"], "Set the rounding of Project a");
  EXPECT_EQ(ruleText(ruleFor(v.state(), "project:a")),
            "Billed in 15-minute steps, rounded up, per day, at least 30 minutes an entry");
  // The project had no rule before, so undoing takes the key away instead of leaving it null or
  // empty.
  v.undo(r);
  EXPECT_FALSE(v.rec("project:a")->contains("rounding"));
}

// Drafting bills the rule's minutes and gives each line its tracked time;
// issuing keeps the lines whatever the rule becomes.
TEST(RoundedInvoice, LinesBillTheRuleAndKeepTrackedTime) {
  // From 9:00 to 11:07 is 127 minutes, which the rule below lifts to 135, or 2.25 hours.
  Seller v({client(), acme(),
            billable(timed("e1", "2027-01-04T09:00:00+01:00", "2027-01-04T11:07:00+01:00", "Design", "project:acme"))});
  v.run("time.rounding.set", onProject(rounding(15, "up"), "project:acme"));
  v.run("time.invoice", args({{"project", "project:acme"}, {"ids", Json::array({"e1"})}, {"invoice", "n"}}), "laptop",
        "2027-01-04T12:00:00");
  // This refers into the stored invoice, so it is read before the next op can rewrite the record.
  const Json& line = (*v.rec("invoice:n"))["lines"][0];
  EXPECT_EQ(line["qty"], 2.25);
  EXPECT_EQ(line["tracked"], 127);
  EXPECT_EQ(invoices::invoiceView(v.state(), "invoice:n")["lines"][0]["trackedText"], "2,25 h billed · 2:07 tracked");
  // Billing 135 minutes must not move the end of the entry to 11:15.
  EXPECT_EQ((*v.rec("timeentry:e1"))["end"], "2027-01-04T11:07:00+01:00");

  v.run("invoice.issue", args({{"id", "n"}}));
  const Json issued = invoices::invoiceView(v.state(), "invoice:n");
  // Both the project's rule and the default change after issuing. Worked out again, the line would
  // be three hours and 18000 cents instead of 13500.
  v.run("time.rounding.set", onProject(rounding(60, "up"), "project:acme"));
  v.run("time.rounding.set", rounding(30, "down"));
  const Json later = invoices::invoiceView(v.state(), "invoice:n");
  EXPECT_EQ(later["lines"], issued["lines"]);
  EXPECT_EQ(later["total"], issued["total"]);
  EXPECT_EQ(later["total"], 13500);
}

TEST(RoundedInvoice, WithoutARuleDraftsStayAsTheyWere) {
  Seller v({client(), acme(),
            billable(timed("e1", "2027-01-04T09:00:00+01:00", "2027-01-04T11:07:00+01:00", "Design", "project:acme"))});
  // Here the rounding comes from the op's own argument and not from a stored rule: 127 minutes go
  // up to 132 in steps of 6, or 2.2 hours.
  v.run("time.invoice",
        args({{"project", "project:acme"}, {"ids", Json::array({"e1"})}, {"invoice", "n"}, {"round", 6}}));
  const Json& inv = *v.rec("invoice:n");
  // Comparing the whole line also proves that it has no tracked key, which a stored rule would
  // have added.
  EXPECT_EQ(inv["lines"][0], Json::object({{"desc", "Design"}, {"sub", "4. 1. 2027"}, {"qty", 2.2}, {"unit", "h"},
                                           {"price", 6000}}));
  // The step given to the op is kept on the invoice under another name, as a plain number.
  EXPECT_EQ(inv["rounding"], 6);
  EXPECT_FALSE(inv.contains("tax"));
  v.run("invoice.issue", args({{"id", "n"}}));
  // No VAT settings were made, so issuing adds neither tax terms nor totals to the record.
  EXPECT_FALSE(v.rec("invoice:n")->contains("tax"));
  EXPECT_FALSE(v.rec("invoice:n")->contains("totals"));
  EXPECT_FALSE(invoices::invoiceView(v.state(), "invoice:n")["lines"][0].contains("trackedText"));
}

}  // namespace
}  // namespace sarn::billing
