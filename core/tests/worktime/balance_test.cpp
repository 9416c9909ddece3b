// The balance: targets from the schedule in force, worked time as the
// reports count it, credits of absences and holidays, and the running
// balance carried from the first schedule on.
#include <gtest/gtest.h>

#include "worktime/balance.h"
#include "worktime/months.h"
#include "worktime/work_fixtures.h"

namespace sarn::worktest {
namespace {

using work::workBalance;

// The figures one case expects, in minutes. Where every day in the range is measured and not after
// today, diff is worked plus absence minus target: the vacation case gives 2400 + 1920 - 4800 =
// -480. Days after today, or before the first schedule, can show in target, worked or absence
// without entering diff, so the identity does not hold for every row.
struct Expect {
  // balance also holds what was carried into the range, so it can differ from diff. In the year
  // boundary case five days of 540 against 480 bring in 300, and the range's own -60 leaves 240.
  double target, worked, absence, diff, balance;
};

// One row of the table. The records are in the vault before the ops run, so schedules, absences
// and starting balances are applied to a state that already holds the time entries.
struct BalanceCase {
  const char* name;
  std::vector<Json> records;
  std::vector<OpCall> ops;
  // Both ends of the range are inclusive; a case with from equal to to measures a single day.
  const char* from;
  const char* to;
  // The last day that counts towards diff and balance. With today on 2027-01-05, the 60 minutes
  // entered for the 8th are in worked (480 + 450 + 60 = 990), while diff stays at 450 - 480 = -30.
  const char* today;
  Expect expect;
};

// With yearly set, the year in the date does not bind the holiday: one dated 2020-12-26 also falls
// on 2027-12-26. That is a Sunday with a target of 0, so it credits nothing.
Json holiday(const std::string& key, const std::string& date, const std::string& name, bool yearly = false) {
  return Json::object({{"id", "holiday:" + key}, {"date", date}, {"name", name}, {"yearly", yearly}});
}

// from and to are both part of the absence, so a single day has the same date twice. half credits
// half of the day's target, 240 of 480 in the dentist case.
Json absence(const std::string& key, const std::string& kind, const std::string& from, const std::string& to,
             bool half = false) {
  return Json::object({{"id", "absence:" + key}, {"kind", kind}, {"from", from}, {"to", to}, {"half", half}});
}

// A project whose entries are left out of worked time. Entries refer to it as "project:garden", so
// the name given here and the id in the case that uses it have to match.
Json privateProject() {
  Json p = project("garden");
  p["notWorkTime"] = true;
  return p;
}

// Rows are given as name, records, ops, from, to, today and expected figures. A schedule without
// its own array has 480 minutes from Monday to Friday and 0 at the weekend. An explicit array
// starts with Monday, which is why the clock change case, on a Sunday, puts its 180 in the last
// place. That night runs from 01:30 at +01:00 to 04:30 at +02:00, which is 120 real minutes and
// not 180.
const std::vector<BalanceCase>& cases() {
  static const std::vector<BalanceCase> list = {
      {"schedule change in the middle of the year",
       {duration("a", "2027-06-28", 480), duration("b", "2027-06-29", 480), duration("c", "2027-06-30", 480),
        duration("d", "2027-07-01", 480), duration("e", "2027-07-02", 240)},
       {{"work.schedule.set", schedule("2027-06-28")},
        {"work.schedule.set", schedule("2027-07-01", Json::array({240, 240, 240, 240, 240, 0, 0}))}},
       "2027-06-28", "2027-07-04", "2027-07-04",
       // Three days of 8 h, then two of 4 h; Thursday's extra 4 h is the balance.
       {1920, 2160, 0, 240, 240}},
      {"vacation over a weekend credits the working days only",
       {duration("a", "2027-01-04", 480), duration("b", "2027-01-06", 480), duration("c", "2027-01-13", 480),
        duration("d", "2027-01-14", 480), duration("e", "2027-01-15", 480)},
       {{"work.schedule.set", schedule("2027-01-04")},
        {"work.absence.add", absence("ski", "vacation", "2027-01-07", "2027-01-12")}},
       "2027-01-04", "2027-01-17", "2027-01-17",
       // Thu, Fri, Mon, Tue credited; Saturday and Sunday nothing; Tuesday the 5th not worked.
       {4800, 2400, 1920, -480, -480}},
      {"a half day credits half the day",
       {duration("a", "2027-01-06", 300)},
       {{"work.schedule.set", schedule("2027-01-06")},
        {"work.absence.add", absence("dentist", "other", "2027-01-06", "2027-01-06", true)}},
       "2027-01-06", "2027-01-06", "2027-01-06", {480, 300, 240, 60, 60}},
      {"a holiday on a working day credits it, on a Sunday nothing",
       {duration("a", "2027-12-20", 480), duration("b", "2027-12-21", 480), duration("c", "2027-12-22", 480),
        duration("d", "2027-12-23", 480)},
       {{"work.schedule.set", schedule("2027-12-20")},
        {"work.holiday.add", holiday("eve", "2027-12-24", "Christmas Eve")},
        {"work.holiday.add", holiday("stephen", "2020-12-26", "St Stephen's Day", true)}},
       "2027-12-20", "2027-12-26", "2027-12-26", {2400, 1920, 480, 0, 0}},
      {"time tracked on a holiday counts as worked beside the credit",
       {duration("a", "2027-12-24", 120)},
       {{"work.schedule.set", schedule("2027-12-24")},
        {"work.holiday.add", holiday("eve", "2027-12-24", "Christmas Eve")}},
       "2027-12-24", "2027-12-24", "2027-12-24", {480, 120, 480, 120, 120}},
      {"the night the clocks go forward counts the real minutes",
       {timed("night", "2027-03-28T01:30:00+01:00", "2027-03-28T04:30:00+02:00")},
       {{"work.schedule.set", schedule("2027-03-28", Json::array({0, 0, 0, 0, 0, 0, 180}))}},
       "2027-03-28", "2027-03-28", "2027-03-28", {180, 120, 0, -60, -60}},
      {"the balance carries across the year boundary",
       {duration("a", "2027-12-27", 540), duration("b", "2027-12-28", 540), duration("c", "2027-12-29", 540),
        duration("d", "2027-12-30", 540), duration("e", "2027-12-31", 540), duration("f", "2028-01-03", 480),
        duration("g", "2028-01-04", 420)},
       {{"work.schedule.set", schedule("2027-12-27")}},
       "2028-01-03", "2028-01-04", "2028-01-04", {960, 900, 0, -60, 240}},
      {"a starting balance is carried",
       {duration("a", "2027-01-04", 480)},
       {{"work.schedule.set", schedule("2027-01-04")},
        {"work.balance.start", Json::object({{"date", "2027-01-04"}, {"minutes", 750}})}},
       "2027-01-04", "2027-01-04", "2027-01-04", {480, 480, 0, 0, 750}},
      {"a starting balance later than the schedule stands for the days before it",
       {duration("a", "2027-01-04", 480)},
       {{"work.schedule.set", schedule("2026-01-01")},
        {"work.balance.start", Json::object({{"date", "2027-01-04"}, {"minutes", -90}})}},
       "2027-01-04", "2027-01-04", "2027-01-04", {480, 480, 0, 0, -90}},
      {"future days show their target and add nothing",
       {duration("a", "2027-01-04", 480), duration("b", "2027-01-05", 450), duration("c", "2027-01-08", 60)},
       {{"work.schedule.set", schedule("2027-01-04")},
        {"work.absence.add", absence("trip", "vacation", "2027-01-07", "2027-01-07")}},
       "2027-01-04", "2027-01-08", "2027-01-05", {2400, 990, 480, -30, -30}},
      {"entries of a project that does not count are not worked time",
       {privateProject(), duration("a", "2027-01-04", 480, "Digging", "project:garden"),
        duration("b", "2027-01-04", 240)},
       {{"work.schedule.set", schedule("2027-01-04")}},
       "2027-01-04", "2027-01-04", "2027-01-04", {480, 240, 0, -240, -240}},
      {"days before the first schedule are not measured",
       {duration("a", "2027-01-01", 300)},
       {{"work.schedule.set", schedule("2027-01-04")}},
       "2027-01-01", "2027-01-04", "2027-01-04", {480, 300, 0, -480, -480}},
  };
  return list;
}

// Runs each row in a vault of its own, so no case sees the records or schedules of another.
TEST(WorkBalance, Cases) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    WorkVault v(c.records);
    v.runAll(c.ops);
    const auto b = v.balance(c.from, c.to, c.today);
    // Exact comparison of doubles is sound here because the expected figures are whole minutes,
    // which a double holds exactly.
    EXPECT_EQ(b.total.target, c.expect.target);
    EXPECT_EQ(b.total.worked, c.expect.worked);
    EXPECT_EQ(b.total.absence, c.expect.absence);
    EXPECT_EQ(b.total.diff, c.expect.diff);
    EXPECT_EQ(b.balance, c.expect.balance);
    // The total has to agree with the days it is made of, so a day left out of the total's diff
    // must show a diff of 0 itself.
    double sum = 0;
    for (const auto& d : b.days) sum += d.diff;
    EXPECT_EQ(sum, b.total.diff);
  }
}

// Today is the Monday, so the targets of Tuesday to Friday do not pull the balance down: it stays
// at 500 - 480 = 20 although the range covers the whole week.
TEST(WorkBalance, DaysOfAWeekInJson) {
  WorkVault v(std::vector<Json>{duration("a", "2027-01-04", 500)});
  v.run("work.schedule.set", schedule("2027-01-04"));
  const Json j = work::toJson(v.balance("2027-01-04", "2027-01-10", "2027-01-04"));
  // An assertion that ends the test, since the checks below index fixed days.
  ASSERT_EQ(j["days"].size(), 7u);
  EXPECT_EQ(j["days"][0], Json::parse(R"({"date":"2027-01-04","target":480,"worked":500,"absence":0,"diff":20})"));
  EXPECT_EQ(j["days"][6], Json::parse(R"({"date":"2027-01-10","target":0,"worked":0,"absence":0,"diff":0})"));
  EXPECT_EQ(j["balance"], 20);
}

// The null end marks the entry as still running. Its length depends on the now passed in: 09:00 to
// 11:30 gives 150 minutes, and with no now given it adds nothing.
TEST(WorkBalance, RunningEntryCountsToNow) {
  WorkVault v(std::vector<Json>{timed("run", "2027-01-04T09:00:00+01:00", nullptr)});
  v.run("work.schedule.set", schedule("2027-01-04"));
  const auto now = timetest::at("2027-01-04T11:30:00+01:00");
  EXPECT_EQ(workBalance(v.state(), "2027-01-04", "2027-01-04", "2027-01-04", now).total.worked, 150);
  EXPECT_EQ(workBalance(v.state(), "2027-01-04", "2027-01-04", "2027-01-04").total.worked, 0);
}

// The minutes per day follow each op from the state before it; after any
// mix of ops they are what a fresh count of the same records gives.
TEST(WorkBalance, AfterOpsTheCarriedCountIsAFreshCount) {
  WorkVault v(std::vector<Json>{project("acme"), duration("a", "2027-01-04", 60), duration("b", "2027-01-05", 90)});
  v.run("work.schedule.set", schedule("2027-01-04"));
  // Copies the records out of the current state and builds a new state from them, so the count
  // cannot lean on anything the ops carried along. v is captured by reference, so each call sees
  // the state after the latest step.
  const auto fresh = [&v] {
    std::vector<Json> recs;
    for (const auto& [id, rec] : v.state().recs()) recs.push_back(*rec);
    return workBalance(*makeState(recs, {}, 1), "2027-01-04", "2027-01-10", "2027-01-10").total.worked;
  };
  const auto carried = [&v] { return v.balance("2027-01-04", "2027-01-10", "2027-01-10").total.worked; };
  EXPECT_EQ(carried(), 150);
  // The worked total goes 150, 195 after the add, 195 after the move to the 7th, 205, 160 after
  // the removal, 160 and 60. The move must take the minutes off the old day as well as add them to
  // the new one, or the week would show 255. The project is flagged before any entry is on it, so
  // the last edit has to look at the flag of the project it moves to.
  const std::vector<OpCall> steps = {
      {"time.add", Json::object({{"id", "timeentry:c"},
                                 {"fields", Json::object({{"date", "2027-01-06"}, {"minutes", 45}, {"desc", "Call"},
                                                          {"tags", Json::array()}, {"billable", false}})}})},
      {"time.edit", Json::object({{"id", "timeentry:a"}, {"fields", Json::object({{"date", "2027-01-07"}}) }})},
      {"time.edit", Json::object({{"id", "timeentry:b"}, {"fields", Json::object({{"minutes", 100}})}})},
      {"time.remove", Json::object({{"ids", Json::array({"timeentry:c"})}})},
      {"prop.set", Json::object({{"id", "project:acme"}, {"key", "notWorkTime"}, {"value", true}})},
      {"time.edit", Json::object({{"id", "timeentry:b"}, {"fields", Json::object({{"project", "project:acme"}})}})},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.op);
    v.run(step.op, step.args);
    EXPECT_EQ(carried(), fresh());
  }
  EXPECT_EQ(carried(), 60);  // b is on a project that does not count now
}

// The 2027-02 row shows the whole month's target, 20 working days of 480 = 9600, but its
// difference stops at today, the 2nd. January's target is 480 because the schedule starts on
// Friday the 29th and the days left are a weekend.
TEST(WorkYear, MonthsCarryTheBalanceAndExportAsCsv) {
  WorkVault v(std::vector<Json>{duration("a", "2027-01-29", 540), duration("b", "2027-02-01", 480)});
  v.runAll({{"work.schedule.set", schedule("2027-01-29")},
            {"work.balance.start", Json::object({{"date", "2027-01-29"}, {"minutes", 30}})}});
  const auto y = work::yearBalance(v.state(), 2027, "2027-02-02");
  ASSERT_EQ(y.months.size(), 12u);
  EXPECT_EQ(y.months[0].total.diff, 60);   // Friday the 29th: an hour over
  EXPECT_EQ(y.months[0].balance, 90);      // with the starting balance
  EXPECT_EQ(y.months[1].total.diff, -480); // Tuesday the 2nd not tracked
  EXPECT_EQ(y.months[1].balance, -390);
  EXPECT_EQ(y.months[11].balance, -390);   // later months add nothing yet
  EXPECT_EQ(y.balance, -390);
  const std::string csv = work::yearBalanceCsv(y);
  // Cuts the text just before the March row, so the header and two months are compared without the
  // line end after February.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n2027-03")),
            "Month,Target minutes,Worked minutes,Absence minutes,Difference minutes,Balance minutes\r\n"
            "2027-01,480,540,0,60,90\r\n"
            "2027-02,9600,480,0,-480,-390");
}

// In turn: an end before its start, a date that does not exist, and a range of real dates in the
// right order that spans 27 years. The vault is empty, so a missing schedule alone is no reason to
// throw, as each call must fail on its range.
TEST(WorkBalance, RefusesBadRanges) {
  WorkVault v;
  EXPECT_THROW(workBalance(v.state(), "2027-01-05", "2027-01-04", "2027-01-04"), OpError);
  EXPECT_THROW(workBalance(v.state(), "2027-02-30", "2027-03-04", "2027-01-04"), OpError);
  EXPECT_THROW(workBalance(v.state(), "2000-01-01", "2027-01-04", "2027-01-04"), OpError);
}

// One absence crosses the year end and its days are counted in the year they fall in. The sick
// days, Monday to Friday, take nothing from the allowance: 25 - 1.5 = 23.5.
TEST(WorkVacation, TakenAndLeftPerYear) {
  WorkVault v;
  v.runAll({{"work.schedule.set", schedule("2027-01-01")},
            {"work.allowance.set", Json::object({{"days", 25}})},
            {"work.holiday.add", holiday("new-year", "2027-01-01", "New Year", true)},
            {"work.holiday.add", holiday("eve", "2027-12-31", "New Year's Eve")},
            // Over a weekend, New Year's Eve and New Year's Day (a Saturday).
            {"work.absence.add", absence("winter", "vacation", "2027-12-30", "2028-01-04")},
            {"work.absence.add", absence("half", "vacation", "2027-07-05", "2027-07-05", true)},
            {"work.absence.add", absence("flu", "sick", "2027-03-01", "2027-03-05")}});
  const auto y2027 = work::vacationYear(v.state(), 2027);
  EXPECT_EQ(y2027.taken, 1.5);  // Thursday the 30th and the half day; the 31st is a holiday
  EXPECT_EQ(y2027.left, 23.5);
  const auto y2028 = work::vacationYear(v.state(), 2028);
  EXPECT_EQ(y2028.taken, 2);  // Monday the 3rd and Tuesday the 4th
  // The allowance was set once without a year and holds for 2028 too.
  EXPECT_EQ(y2028.allowance, 25);
}

}  // namespace
}  // namespace sarn::worktest
