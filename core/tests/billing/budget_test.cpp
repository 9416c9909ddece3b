// Project budgets: what is used and left in their period, the thresholds
// crossed, and the refusals of bad budgets.
#include <gtest/gtest.h>

#include "billing/budget.h"
#include "billing_fixtures.h"

namespace sarn::billing {
namespace {

using namespace sarn::billingtest;

// Budgets are stored with project.budget.set and read back with budgetStatus, so the tests run the
// op against a small vault and then check the status JSON for a given day. This helper builds the
// op's arguments for project:acme. It leaves thresholds out when none are given, and the op then
// falls back to 80 and 100, as the first test shows. An hours budget is counted in minutes and an
// amount budget in cents. Tests without a running timer pass nullopt as the current time.
Json budget(const char* kind, Json value, const char* period, Json thresholds = nullptr) {
  Json a = args({{"project", "project:acme"}, {"kind", kind}, {"value", std::move(value)}, {"period", period}});
  if (!thresholds.is_null()) a["thresholds"] = std::move(thresholds);
  return a;
}

// A month budget of 40 hours, with January's logged minutes as given and a
// long December day that must not count.
TEST(Budget, AMonthCrossesEightyThenAHundredPercent) {
  // The rows sit on both sides of the thresholds. 80 % of 2400 is 1920, so 1920 itself crosses
  // while 1900 does not, and 2399 is still short of the full budget that 2400 reaches.
  struct Case {
    double january;
    Json crossed;
    const char* text;
  } cases[] = {
      {1900, Json::array(), "8:20 left of 40:00"},
      {1920, Json::array({80}), "8:00 left of 40:00"},
      {2399, Json::array({80}), "0:01 left of 40:00"},
      {2400, Json::array({80, 100}), "0:00 left of 40:00"},
      {2550, Json::array({80, 100}), "2:30 over 40:00"},
  };
  for (const auto& c : cases) {
    // If December's 600 minutes were counted, the first row would come to 2500 and go over its
    // limit instead of crossing nothing. January is made of 60 + 1200 + the rest, so the sum is
    // the row's figure.
    Vault v({acme(), duration("dec", "2026-12-31", 600, "Late", "project:acme"),
             duration("jan1", "2027-01-02", 60, "Design", "project:acme"),
             duration("jan2", "2027-01-03", 1200, "Design", "project:acme"),
             duration("jan3", "2027-01-04", c.january - 1260, "Design", "project:acme")});
    v.run("project.budget.set", budget("hours", 2400, "month"));
    const Json s = budgetStatus(v.state(), "project:acme", "2027-01-04", std::nullopt);
    EXPECT_EQ(s["used"], c.january);
    EXPECT_EQ(s["limit"], 2400);
    // What is left goes below zero once the budget is passed: 2400 - 2550 is -150, which the text
    // shows as 2:30 over.
    EXPECT_EQ(s["left"], 2400 - c.january);
    EXPECT_EQ(s["period"], "month");
    EXPECT_EQ(s["from"], "2027-01-01");
    EXPECT_EQ(s["to"], "2027-01-31");
    EXPECT_EQ(s["crossed"], c.crossed) << c.january;
    EXPECT_EQ(s["text"], c.text) << c.january;
    ASSERT_EQ(s["notices"].size(), c.crossed.size());
    // The first row has no notices to index. In the others the first notice is for 80, and its key
    // joins the project, the month and the threshold.
    if (!c.crossed.empty())
      EXPECT_EQ(s["notices"][0]["key"], "project:acme|2027-01|80");
  }
}

TEST(Budget, ATotalBudgetCountsEveryDateAndTheRunningTimer) {
  // The 300 minutes without a project must stay out of the sum, while the entry from 2025 counts
  // because a total budget has no date range.
  Vault v({acme(), duration("old", "2025-06-01", 600, "Design", "project:acme"),
           timed("now", "2027-01-04T09:00:00+01:00", nullptr, "Design", "project:acme"),
           duration("other", "2027-01-04", 300, "Elsewhere")});
  // The repeated 50 is dropped when the thresholds are stored, so one crossing gives one entry
  // below.
  v.run("project.budget.set", budget("hours", 1200, "total", Json::array({50, 100, 50})));
  // The timer has run from 9:00 to 10:30 at this moment. 600 + 90 is 690 of 1200, or 57.5 %, and
  // 510 minutes are left.
  const Json s = budgetStatus(v.state(), "project:acme", "2027-01-04", timetest::at("2027-01-04T10:30:00+01:00"));
  EXPECT_EQ(s["used"], 690);
  EXPECT_EQ(s["thresholds"], Json::array({50, 100}));
  EXPECT_EQ(s["crossed"], Json::array({50}));
  EXPECT_EQ(s["text"], "8:30 left of 20:00");
  // A total budget has the word total in the key where a month budget has its month.
  EXPECT_EQ(s["notices"][0]["key"], "project:acme|total|50");
  EXPECT_FALSE(s.contains("from"));
}

// An amount budget counts billed minutes at each entry's rate: an entry with
// its own rate keeps it when the project's rate changes, the others follow.
TEST(Budget, AnAmountFollowsTheBilledTimeAndTheRate) {
  // Both billable entries track 50 minutes, which the 30-minute rule below lifts to 60. The
  // 600-minute entry is not marked billable and adds nothing to the amount.
  Json own = billable(duration("own", "2027-01-04", 50, "Design", "project:acme"));
  own["rate"] = 9000;
  Vault v({acme(), own, billable(duration("std", "2027-01-04", 50, "Design", "project:acme")),
           duration("free", "2027-01-04", 600, "Chat", "project:acme")});
  v.run("time.rounding.set", onProject(rounding(30, "up"), "project:acme"));
  v.run("project.budget.set", budget("amount", 50000, "total"));
  Json s = budgetStatus(v.state(), "project:acme", "2027-01-04", std::nullopt);
  EXPECT_EQ(s["used"], 9000 + 6000);  // an hour each
  EXPECT_EQ(s["text"], "350,00 € left of 500,00 €");
  // 9000 + 24000 is 33000 of 50000, or 66 %, so nothing is crossed yet.
  v.run("prop.set", args({{"id", "project:acme"}, {"key", "rate"}, {"value", 24000}}));
  s = budgetStatus(v.state(), "project:acme", "2027-01-04", std::nullopt);
  EXPECT_EQ(s["used"], 9000 + 24000);
  EXPECT_EQ(s["crossed"], Json::array());
  // 9000 + 48000 is 57000, which passes both default thresholds and ends 7000 cents over.
  v.run("prop.set", args({{"id", "project:acme"}, {"key", "rate"}, {"value", 48000}}));
  s = budgetStatus(v.state(), "project:acme", "2027-01-04", std::nullopt);
  EXPECT_EQ(s["crossed"], Json::array({80, 100}));
  EXPECT_EQ(s["text"], "70,00 € over 500,00 €");
}

TEST(Budget, BadBudgetsAreRefusedAndChangeNothing) {
  Vault v({acme()});
  // A good budget is in place first, so a refused op that cleared or half replaced it would show
  // in the comparison.
  v.run("project.budget.set", budget("hours", 600, "month"));
  const Json before = *v.rec("project:acme");
  // The last row mixes a good threshold with a bad one: a single value out of range refuses the
  // whole list.
  struct Case {
    Json args;
    const char* field;
    const char* message;
  } cases[] = {
      {budget("hours", -60, "month"), "value", "A budget can't be negative"},
      {budget("hours", 1.5, "month"), "value", "Give the budget in whole minutes or cents"},
      {budget("days", 60, "month"), "kind", "A budget is hours or an amount"},
      {budget("hours", 60, "week"), "period", "A budget is for the whole project or for each month"},
      {budget("hours", 60, "month", Json::array({0})), "thresholds", "Set thresholds from 1 to 1000 %"},
      {budget("hours", 60, "month", Json::array({80, 1001})), "thresholds", "Set thresholds from 1 to 1000 %"},
  };
  for (const auto& c : cases) {
    const OpError e = failure(v, "project.budget.set", c.args);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.field, c.field) << c.message;
    EXPECT_EQ(*v.rec("project:acme"), before) << c.message;
  }
}

TEST(Budget, AValueOfZeroRemovesItAndUndoBringsItBack) {
  Vault v({acme()});
  v.run("project.budget.set", budget("amount", 100000, "month", Json::array({90})));
  EXPECT_EQ((*v.rec("project:acme"))["budget"],
            Json::object({{"kind", "amount"}, {"value", 100000}, {"period", "month"}, {"thresholds", Json::array({90})}}));
  // The kind and period are still sent along with the zero, but the value alone makes this a
  // removal.
  const Json removed = v.run("project.budget.set", budget("amount", 0, "month"));
  EXPECT_EQ(removed["activity"][0]["text"], "Removed the budget of Acme website");
  // A project without a budget has a null status, not one with a limit of zero.
  EXPECT_TRUE(budgetStatus(v.state(), "project:acme", "2027-01-04", std::nullopt).is_null());
  v.undo(removed);
  EXPECT_EQ(budgetStatus(v.state(), "project:acme", "2027-01-04", std::nullopt)["limit"], 100000);
}

}  // namespace
}  // namespace sarn::billing
