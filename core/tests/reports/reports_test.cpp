// Reports that answer questions: grouping one or two levels deep, the filters,
// the chart over time, the detailed table, the summary CSV and named ranges.
#include <gtest/gtest.h>

#include "reports/report_groups.h"
#include "reports/report_query.h"
#include "reports/report_table.h"
#include "reports/summary_csv.h"
#include "reports/tag_list.h"
#include "time/time_fixtures.h"
#include "time/views.h"

namespace sarn::reports {
namespace {

using namespace sarn::timetest;

// Works on its own copy of the entry and replaces both fields, so a call that names no billable
// value makes the entry not billable.
Json tagged(Json e, std::vector<std::string> tags, bool billable = false) {
  e["tags"] = tags;
  e["billable"] = billable;
  return e;
}

// A week around today (Monday 2027-01-04): a billable session with two tags,
// logged time, another project, time without a project, a running timer and
// an archived entry that no report counts.
StatePtr week() {
  // At 500 minutes this entry outweighs the other five together, so counting it by mistake would
  // upset every total.
  Json archived = duration("old", "2026-12-29", 500, "Old", "project:a");
  archived["archived"] = "2026-12-30T00:00:00";
  // Counted at kNow the minutes are e1 60, e2 30, e3 45, e5 15 and e4 30, together 180. Project a
  // has a rate of 60.00 an hour and b has none. e5 repeats one tag to show that it counts once.
  return stateOf({
      project("a", 6000, "Acme"),
      project("b", nullptr, "Blue"),
      tagged(timed("e1", "2026-12-28T09:00:00+01:00", "2026-12-28T10:00:00+01:00", "Design", "project:a"),
             {"ui", "web"}, true),
      tagged(duration("e2", "2026-12-29", 30, "Design", "project:a"), {"ui"}),
      duration("e3", "2026-12-30", 45, "Review", "project:b"),
      tagged(duration("e5", "2027-01-02", 15, ""), {"ui", "ui"}),
      tagged(timed("e4", "2027-01-04T09:00:00+01:00", nullptr, "Design", "project:a"), {"web"}, true),
      archived,
  });
}

// Half an hour after e4 started, so the running entry is worth 30 minutes in the tests that use
// this time.
const time::Now kNow = at("2027-01-04T09:30:00+01:00");

// Fills in the range of week() where a case leaves it out. Each end is filled separately, so a
// case can move one and keep the other.
ReportQuery query(Json q) {
  if (!q.contains("from")) q["from"] = "2026-12-28";
  if (!q.contains("to")) q["to"] = "2027-01-04";
  return readQuery(q);
}

// "name minutes" of each group, nested groups in brackets.
std::string shape(const std::vector<GroupNode>& groups) {
  // Calls itself for nested groups, so a whole report can be compared as one line. The groups are
  // kept in the report's order, which makes that order part of each check.
  std::string out;
  for (const auto& g : groups) {
    if (!out.empty()) out += ", ";
    out += g.name + " " + numberText(g.figures.minutes);
    if (!g.groups.empty()) out += " [" + shape(g.groups) + "]";
  }
  return out;
}

TEST(ReportGroups, GroupingsAndFilters) {
  const auto state = week();
  // Rows without a group are grouped by project. By tag, ui is e1 60 + e2 30 + e5 15 = 105 and web
  // is e1 60 + e4 30 = 90; with No tag 45 the groups add up to 240 while the total stays 180,
  // because e1 stands in two of them. That is the one entry multiTagged counts, and it counts none
  // when tags are just a filter. An empty string among the projects means time without a project.
  struct Case {
    const char* name;
    Json query;
    std::string groups;
    double total;
    std::size_t multiTagged;
  } cases[] = {
      {"project, then description", {{"group", {"project", "description"}}},
       "Acme 120 [Design 120], Blue 45 [Review 45], No project 15 [No description 15]", 180, 0},
      {"an entry with two tags counts in both, one tag twice counts once", {{"group", {"tag"}}},
       "ui 105, web 90, No tag 45", 180, 1},
      {"day, then tag", {{"group", {"day", "tag"}}, {"from", "2026-12-28"}, {"to", "2026-12-29"}},
       "Mon 28. 12. 60 [ui 60, web 60], Tue 29. 12. 30 [ui 30]", 90, 1},
      {"any of two tags", {{"group", {"project"}}, {"tags", {"ui", "web"}}},
       "Acme 120, No project 15", 135, 0},
      {"all of two tags", {{"group", {"project"}}, {"tags", {"ui", "web"}}, {"tagMode", "all"}}, "Acme 60", 60, 0},
      {"billable only", {{"billable", "yes"}}, "Acme 90", 90, 0},
      {"not billable only", {{"billable", "no"}}, "Blue 45, Acme 30, No project 15", 90, 0},
      {"several projects, no project among them", {{"projects", {"project:b", ""}}}, "Blue 45, No project 15", 60, 0},
      {"one project", {{"projects", {"project:b"}}}, "Blue 45", 45, 0},
      {"search text", {{"text", "REVIEW"}}, "Blue 45", 45, 0},
      {"week, then month", {{"group", {"week", "month"}}},
       "Week of 28. 12. 2026 150 [Dec 2026 135, Jan 15], Week of 4. 1. 30 [Jan 30]", 180, 0},
      {"an empty range", {{"from", "2027-02-01"}, {"to", "2027-02-07"}}, "", 0, 0},
  };
  for (const auto& c : cases) {
    const ReportGroups r = reportGroups(*state, query(c.query), kNow);
    EXPECT_EQ(shape(r.groups), c.groups) << c.name;
    EXPECT_EQ(r.total.minutes, c.total) << c.name;
    EXPECT_EQ(r.multiTagged, c.multiTagged) << c.name;
    // The note goes with multiTagged: it is present exactly when some entry was counted in more
    // than one tag group.
    EXPECT_EQ(r.note.empty(), c.multiTagged == 0) << c.name;
    EXPECT_TRUE(r.alert.empty()) << c.name;
  }
}

TEST(ReportGroups, FiguresSharesAndTheRunningEntry) {
  const auto state = week();
  const ReportQuery q = query({{"group", {"project", "tag"}}});
  const ReportGroups r = reportGroups(*state, q, kNow);
  EXPECT_EQ(r.total.count, 5u);
  EXPECT_EQ(r.total.billable, 90);
  EXPECT_EQ(r.total.amount, 9000);  // 60 and 30 billable minutes at 60.00 an hour
  const GroupNode& acme = r.groups.at(0);
  EXPECT_EQ(acme.figures.billable, 90);
  EXPECT_EQ(acme.figures.amount, 9000);
  EXPECT_EQ(acme.figures.count, 3u);
  // 120 of 180 minutes, rounded to two decimals by the report itself, which is why an exact
  // comparison holds.
  EXPECT_EQ(acme.share, 66.67);
  // Shares of the second level are of their own group; tag groups may add up
  // to more. Equal groups keep the order first seen.
  EXPECT_EQ(shape(acme.groups), "ui 90, web 90");
  // 90 of Acme's 120 minutes. The web group has the same share, since e1 counts in both.
  EXPECT_DOUBLE_EQ(acme.groups[0].share, 75);

  // The running entry counts to now, as the time page's report counts it.
  const time::Now later = at("2027-01-04T11:00:00+01:00");
  const ReportGroups grown = reportGroups(*state, q, later);
  // At 11:00 the running e4 has reached 120 minutes: 60 + 30 + 120 = 210. Its amount grows to
  // 12000 beside e1's 6000, and e2 is not billable.
  EXPECT_EQ(grown.groups.at(0).figures.minutes, 210);
  EXPECT_EQ(grown.groups.at(0).figures.amount, 6000 + 12000);
  // The default Now carries no time. The two reports have to agree on the running entry in that
  // case as well.
  for (time::Now now : {kNow, later, time::Now()})
    EXPECT_EQ(reportGroups(*state, query({}), now).total.minutes,
              time::reportFor(*state, "2026-12-28", "2027-01-04", now).total);
}

TEST(ReportGroups, ARangeFromAfterToBeforeGivesTheAlertAndNothingElse) {
  const auto state = week();
  // A reversed range passes readQuery, unlike an invalid date, which is refused there. It comes
  // back as an alert on an otherwise empty report, so callers have to look at alert before showing
  // figures.
  const ReportQuery q = query({{"from", "2027-01-05"}, {"to", "2027-01-04"}});
  const ReportGroups r = reportGroups(*state, q, kNow);
  EXPECT_EQ(r.alert, "Choose an end date on or after the start.");
  EXPECT_TRUE(r.groups.empty());
  EXPECT_EQ(r.total.count, 0u);
  EXPECT_TRUE(r.series.periods.empty());
  const ReportTable t = reportTable(*state, q, kNow, {});
  EXPECT_EQ(t.alert, "Choose an end date on or after the start.");
  EXPECT_EQ(t.count, 0u);
}

// "label minutes/height" per bar; stacks as "name: parts per bar".
std::string bars(const Series& s) {
  std::string out = std::string(barUnitName(s.unit)) + ":";
  for (const auto& p : s.periods) out += " " + p.label + "=" + numberText(p.minutes);
  // The parts of a period follow the order of the stacks, so index k picks out the same stack in
  // every bar.
  for (std::size_t k = 0; k < s.stacks.size(); ++k) {
    out += " | " + s.stacks[k].name + ":";
    for (const auto& p : s.periods) out += " " + numberText(p.parts[k]);
  }
  return out;
}

TEST(ReportSeries, BarsPerDayWeekOrMonthStackedByTheFirstGrouping) {
  std::vector<Json> recs;
  // The seven projects log 10 to 70 minutes, 280 in all on the Tuesday. That is two projects more
  // than get a stack of their own: projects 1 and 2 end up in Other with 10 + 20 on Tuesday and 5
  // on Friday.
  for (int p = 1; p <= 7; ++p) {
    recs.push_back(project(std::to_string(p)));
    // Project p logs p × 10 minutes on 2026-09-29 (Tuesday) and 5 on 2026-10-02 (Friday).
    recs.push_back(duration("s" + std::to_string(p), "2026-09-29", p * 10, "x", "project:" + std::to_string(p)));
  }
  recs.push_back(duration("f", "2026-10-02", 5, "y", "project:1"));
  const auto state = stateOf(recs);
  // The length of the range picks the unit: 31 days still give day bars, 33 days give week bars
  // and 13 months give month bars. Stacks follow the first grouping that is not a time unit, and
  // without one there is a single Total. Week bars are cut at both ends, so the first starts on
  // Tuesday 29. 9. and the last ends on Saturday 31. 10.
  struct Case {
    const char* name;
    Json query;
    std::string bars;
  } cases[] = {
      {"a week in day bars, tops and the rest as Other",
       {{"from", "2026-09-28"}, {"to", "2026-10-02"}, {"group", {"project"}}},
       "day: Mon 28 Sep=0 Tue 29 Sep=280 Wed 30 Sep=0 Thu 1 Oct=0 Fri 2 Oct=5"
       " | Project 7: 0 70 0 0 0 | Project 6: 0 60 0 0 0 | Project 5: 0 50 0 0 0"
       " | Project 4: 0 40 0 0 0 | Project 3: 0 30 0 0 0 | Other: 0 30 0 0 5"},
      {"31 days are still day bars", {{"from", "2026-09-01"}, {"to", "2026-10-01"}, {"group", {"day"}}}, ""},
      {"week bars cut to the range",
       {{"from", "2026-09-29"}, {"to", "2026-10-31"}, {"group", {"description"}}},
       "week: 29. 9.–4. 10.=285 5.–11. 10.=0 12.–18. 10.=0 19.–25. 10.=0 26.–31. 10.=0"
       " | x: 280 0 0 0 0 | y: 5 0 0 0 0"},
      {"a week that spans two months in month bars, stacked by the second grouping",
       {{"from", "2026-01-01"}, {"to", "2027-01-31"}, {"group", {"week", "description"}}},
       "month: Jan 2026=0 Feb 2026=0 Mar 2026=0 Apr 2026=0 May 2026=0 Jun 2026=0 Jul 2026=0 Aug 2026=0"
       " Sep 2026=280 Oct 2026=5 Nov 2026=0 Dec 2026=0 Jan=0"
       " | x: 0 0 0 0 0 0 0 0 280 0 0 0 0 | y: 0 0 0 0 0 0 0 0 0 5 0 0 0"},
      {"time groupings alone give one Total stack",
       {{"from", "2026-09-29"}, {"to", "2026-10-02"}, {"group", {"month"}}},
       "day: Tue 29 Sep=280 Wed 30 Sep=0 Thu 1 Oct=0 Fri 2 Oct=5 | Total: 280 0 0 5"},
  };
  for (const auto& c : cases) {
    const Series s = reportGroups(*state, readQuery(c.query), std::nullopt).series;
    // An empty string marks the row whose 31 labels are not spelled out; just the unit and the
    // number of bars are checked for it.
    if (std::string(c.bars).empty()) {
      EXPECT_EQ(s.unit, BarUnit::Day) << c.name;
      EXPECT_EQ(s.periods.size(), 31u) << c.name;
    } else {
      EXPECT_EQ(bars(s), c.bars) << c.name;
    }
  }
  // The week of 2026-09-28 is one week group, its time in two month bars.
  const ReportGroups r =
      reportGroups(*state, readQuery({{"from", "2026-01-01"}, {"to", "2027-01-31"}, {"group", {"week"}}}), {});
  ASSERT_EQ(r.groups.size(), 1u);
  // A week group is keyed by the date of its Monday.
  EXPECT_EQ(r.groups[0].key, "2026-09-28");
  // Heights as the week chart: the biggest bar is 100 %, a bar with time at least 2 %.
  const Series& s = r.series;
  // Bars are counted from January 2026, so index 8 is September with 280 minutes and index 9
  // October with 5. Those 5 are 1.8 % of the highest bar and are raised to 2, so the bar stays
  // visible; months without time stay at 0.
  EXPECT_EQ(s.periods[8].height, 100);
  EXPECT_EQ(s.periods[9].height, 2);
  EXPECT_EQ(s.periods[0].height, 0);
}

TEST(ReportSeries, AnEmptyRangeHasItsBarsAtZero) {
  const ReportGroups r = reportGroups(*week(), query({{"from", "2027-02-01"}, {"to", "2027-02-07"}}), kNow);
  // The bars come from the range and not from the entries: seven days give seven bars even though
  // nothing was logged. Stacks come from entries, so there are none.
  ASSERT_EQ(r.series.periods.size(), 7u);
  for (const auto& p : r.series.periods) {
    EXPECT_EQ(p.minutes, 0);
    EXPECT_EQ(p.height, 0);
  }
  EXPECT_TRUE(r.series.stacks.empty());
}

TEST(ReportTable, RowsSortByAnyColumnWithAFixedTieOrder) {
  const auto state = week();
  // Ties fall back to date, and the direction does not reverse that: e2 and e4 both have 30
  // minutes, and e2 comes first whether duration goes up or down. By time, e1 and e4 both start at
  // 09:00, so the date decides again. By tags, e3 without any comes first, then the two with ui,
  // then ui with web, then web alone.
  struct Case {
    const char* name;
    Json sort;
    std::string ids;
  } cases[] = {
      {"default: date, then start, then identifier", nullptr, "e1 e2 e3 e5 e4"},
      {"date descending", {{"column", "date"}, {"direction", "desc"}}, "e4 e5 e3 e2 e1"},
      {"duration descending, ties by date", {{"column", "duration"}, {"direction", "desc"}}, "e1 e3 e2 e4 e5"},
      {"duration ascending, ties still by date", {{"column", "duration"}}, "e5 e2 e4 e3 e1"},
      {"project by name", {{"column", "project"}}, "e1 e2 e4 e3 e5"},
      {"description, the empty one first", {{"column", "description"}}, "e5 e1 e2 e4 e3"},
      {"billable first", {{"column", "billable"}, {"direction", "desc"}}, "e1 e4 e2 e3 e5"},
      {"amount descending", {{"column", "amount"}, {"direction", "desc"}}, "e1 e4 e2 e3 e5"},
      {"time: entries without a start first", {{"column", "time"}}, "e2 e3 e5 e1 e4"},
      {"tags", {{"column", "tags"}}, "e3 e2 e5 e1 e4"},
      {"a page of the table", {{"column", "date"}, {"offset", 1}, {"limit", 2}}, "e2 e3"},
  };
  for (const auto& c : cases) {
    const ReportTable t = reportTable(*state, query({}), kNow, readTableSort(c.sort));
    std::string ids;
    // Drops the 10 characters of "timeentry:" to leave the short identifier.
    for (const auto& r : t.rows) ids += (ids.empty() ? "" : " ") + r.id.substr(10);
    EXPECT_EQ(ids, c.ids) << c.name;
    // The count covers all matching entries, also in the row that returns a page of two.
    EXPECT_EQ(t.count, 5u) << c.name;
  }
  const ReportTable t = reportTable(*state, query({}), kNow, {});
  // In the default order the running entry e4 is last, and the rows checked by index below are e1,
  // e2 and e5.
  const TableRow& running = t.rows.back();
  EXPECT_EQ(running.range, "09:00–");
  EXPECT_EQ(running.duration, "0:30");
  EXPECT_TRUE(running.running);
  // Half an hour at 60.00 an hour, in hundredths.
  EXPECT_EQ(running.amount, 3000);
  EXPECT_EQ(t.rows[0].range, "09:00–10:00");
  // Time logged as a duration has no clock times, so the column shows a dash.
  EXPECT_EQ(t.rows[1].range, "—");
  EXPECT_EQ(t.rows[3].projectName, "No project");
  // The entry was stored with ui twice; the row lists it once.
  EXPECT_EQ(t.rows[3].tags, std::vector<std::string>{"ui"});
  // An unknown column or direction or a negative limit is refused instead of falling back to the
  // default order.
  for (const char* bad : {R"({"column":"colour"})", R"({"direction":"up"})", R"({"limit":-1})"})
    EXPECT_THROW(readTableSort(Json::parse(bad)), OpError) << bad;
}

TEST(SummaryCsv, GroupsThenTheirSubgroupsThenTheTotal) {
  // A text that starts with = would run as a formula when the file is opened in a spreadsheet. The
  // export puts an apostrophe in front to keep it as text.
  Json formula = duration("f", "2026-12-30", 10, "=SUM(A1)", "project:b");
  const auto state = stateOf({project("a", 6000, "Acme"), project("b", nullptr, "Say \"hi\""),
                              tagged(duration("e1", "2026-12-28", 90, "Design", "project:a"), {}, true),
                              duration("e2", "2026-12-29", 30, "Design", "project:b"), formula});
  const ReportGroups r = reportGroups(*state, query({{"group", {"project", "description"}}}), kNow);
  // A group's own row leaves Description empty and is followed by its subgroups. Shares have one
  // decimal and are taken from the level above: 40 of 130 minutes is 30.8, and within that group
  // 30 of 40 is 75.0. Quotes inside a name are doubled, and no line break follows the Total row.
  EXPECT_EQ(summaryCsv(r),
            "Project,Description,Minutes,Billable minutes,Amount,Share,Entries\r\n"
            "\"Acme\",\"\",\"90\",\"90\",\"90.00\",\"69.2\",\"1\"\r\n"
            "\"Acme\",\"Design\",\"90\",\"90\",\"90.00\",\"100.0\",\"1\"\r\n"
            "\"Say \"\"hi\"\"\",\"\",\"40\",\"0\",\"0.00\",\"30.8\",\"2\"\r\n"
            "\"Say \"\"hi\"\"\",\"Design\",\"30\",\"0\",\"0.00\",\"75.0\",\"1\"\r\n"
            "\"Say \"\"hi\"\"\",\"'=SUM(A1)\",\"10\",\"0\",\"0.00\",\"25.0\",\"1\"\r\n"
            "\"Total\",\"\",\"130\",\"90\",\"90.00\",\"100.0\",\"3\"");
  // Just the end is given, so query() supplies 2026-12-28 as the start and the range is that one
  // day. The CSV names the day by its date and not by the label the report shows.
  const ReportGroups byDay = reportGroups(*state, query({{"group", {"day"}}, {"to", "2026-12-28"}}), kNow);
  EXPECT_EQ(summaryCsv(byDay),
            "Day,Minutes,Billable minutes,Amount,Share,Entries\r\n"
            "\"2026-12-28\",\"90\",\"90\",\"90.00\",\"100.0\",\"1\"\r\n"
            "\"Total\",\"90\",\"90\",\"90.00\",\"100.0\",\"1\"");
  EXPECT_EQ(summaryCsvFileName("2026-12-01", "2026-12-31"), "time-summary-2026-12-01-2026-12-31.csv");
}

// Under 15-minute rounding up on one project the report carries billed beside
// tracked: in the groups, the table and the summary CSV. A project billed as
// tracked counts its minutes as billed; without any rule nothing is added.
TEST(ReportGroups, BilledBesideTrackedUnderARoundingRule) {
  Json acme = project("a", 6000, "Acme");
  // Rounding goes entry by entry, up to the next 15 minutes. Project b gets no rule, so its
  // minutes are billed as they were tracked.
  acme["rounding"] = {{"interval", 15}, {"direction", "up"}, {"scope", "entry"}, {"minimum", 0}};
  const auto state = stateOf({acme, project("b", nullptr, "Blue"),
                              tagged(duration("e1", "2026-12-28", 7, "Design", "project:a"), {}, true),
                              tagged(duration("e2", "2026-12-28", 15, "Design", "project:a"), {}, true),
                              duration("e3", "2026-12-29", 20, "Review", "project:b")});
  const ReportGroups r = reportGroups(*state, query({{"group", {"project"}}}), kNow);
  // The flag covers the whole report: one project with a rule is enough to add billed figures to
  // each group, Blue included.
  ASSERT_TRUE(r.rounded);
  EXPECT_EQ(r.total.minutes, 42);
  EXPECT_EQ(r.total.billed, 50);  // 7 → 15, 15 stays, 20 as tracked
  ASSERT_EQ(r.groups.size(), 2u);
  EXPECT_EQ(r.groups[0].name, "Acme");
  EXPECT_EQ(r.groups[0].figures.billed, 30);
  EXPECT_EQ(r.groups[0].figures.billedAmount, 3000);  // half an hour at 60,00 €
  // The tracked amount ignores rounding: 7 + 15 = 22 minutes at 60.00 an hour.
  EXPECT_EQ(r.groups[0].figures.amount, 2200);
  EXPECT_EQ(r.groups[1].figures.billed, 20);
  // Two columns more than in a report without rounding. Share still follows tracked minutes: 22 of
  // 42 is 52.4.
  EXPECT_EQ(summaryCsv(r),
            "Project,Minutes,Billed minutes,Billable minutes,Amount,Billed amount,Share,Entries\r\n"
            "\"Acme\",\"22\",\"30\",\"22\",\"22.00\",\"30.00\",\"52.4\",\"2\"\r\n"
            "\"Blue\",\"20\",\"20\",\"0\",\"0.00\",\"0.00\",\"47.6\",\"1\"\r\n"
            "\"Total\",\"42\",\"50\",\"22\",\"22.00\",\"30.00\",\"100.0\",\"3\"");
  const Json j = reportGroupsJson(r);
  EXPECT_EQ(j["total"]["billed"], 50);
  EXPECT_EQ(j["groups"][0]["billedAmount"], 3000);

  const ReportTable t = reportTable(*state, query({}), kNow, readTableSort({{"column", "billed"}, {"direction", "desc"}}));
  ASSERT_TRUE(t.rounded);
  std::vector<std::pair<std::string, double>> billed;
  for (const auto& row : t.rows) billed.emplace_back(row.id, row.billed);
  // e3 leads with 20 billed minutes. e1 and e2 tie at 15 after rounding, though they were tracked
  // as 7 and 15, so the tie order puts e1 first.
  EXPECT_EQ(billed, (std::vector<std::pair<std::string, double>>{
                        {"timeentry:e3", 20}, {"timeentry:e1", 15}, {"timeentry:e2", 15}}));
  EXPECT_EQ(reportTableJson(t)["rows"][1]["billed"], 15);

  const auto plain = week();
  // Without a rule the billed fields are left out of the JSON altogether instead of being sent as
  // zero, so a reader has to test for the key.
  const ReportGroups none = reportGroups(*plain, query({}), kNow);
  EXPECT_FALSE(none.rounded);
  EXPECT_FALSE(reportGroupsJson(none)["total"].contains("billed"));
  EXPECT_FALSE(reportTableJson(reportTable(*plain, query({}), kNow, TableSort{}))["rows"][0].contains("billed"));
}

TEST(ReportQuery, NamedRangesResolveFromToday) {
  // Weeks run from Monday to Sunday, so a Sunday belongs to the week that began six days before.
  // The month before 31 March must be taken as a calendar month, since 31 February does not exist;
  // in 2024 it ends on the 29th.
  struct Case {
    const char* today;
    const char* name;
    const char* from;
    const char* to;
  } cases[] = {
      {"2027-01-04", "This week", "2027-01-04", "2027-01-10"},
      {"2027-01-04", "Last week", "2026-12-28", "2027-01-03"},
      {"2027-01-04", "This month", "2027-01-01", "2027-01-31"},
      {"2027-01-04", "Last month", "2026-12-01", "2026-12-31"},
      {"2027-01-04", "This year", "2027-01-01", "2027-12-31"},
      {"2027-01-04", "Last year", "2026-01-01", "2026-12-31"},
      {"2024-03-31", "This week", "2024-03-25", "2024-03-31"},  // a Sunday
      {"2024-03-31", "Last month", "2024-02-01", "2024-02-29"},
  };
  for (const auto& c : cases) {
    auto r = namedRange(c.name, c.today);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->from, c.from) << c.today << " " << c.name;
    EXPECT_EQ(r->to, c.to) << c.today << " " << c.name;
  }
  // An unknown name gives an empty result here, while readQuery turns the same name into an error
  // on the range field.
  EXPECT_FALSE(namedRange("Next week", "2027-01-04"));
  // A saved range keeps its name and is resolved again each time it opens.
  const ReportQuery q = readQuery({{"range", "Last month"}, {"from", "2020-01-01"}, {"to", "2020-01-02"}}, "2027-03-15");
  // The name wins over the stored dates: from 2027-03-15, Last month is February 2027 and the 2020
  // dates are ignored.
  EXPECT_EQ(q.from, "2027-02-01");
  EXPECT_EQ(q.to, "2027-02-28");
  EXPECT_EQ(queryJson(q)["range"], "Last month");
  // Custom is the one choice that uses the given dates, and so it works without today's date.
  EXPECT_EQ(readQuery({{"range", "Custom"}, {"from", "2020-01-01"}, {"to", "2020-01-02"}}).from, "2020-01-01");
}

TEST(ReportQuery, BadQueriesAreRefusedNamingTheField) {
  // Each row expects a single error that names one field. 2027-02-30 has the right form but is no
  // real date. "This week" is a valid name that fails here because readQuery is called without
  // today's date.
  struct Case {
    const char* query;
    const char* field;
    const char* message;
  } cases[] = {
      {R"({"from":"2027-02-30","to":"2027-03-01"})", "from", "Choose a valid start date"},
      {R"({"from":"2027-01-01"})", "to", "Choose a valid end date"},
      {R"({"range":"Next week"})", "range",
       "Choose a range: This week, Last week, This month, Last month, This year, Last year or Custom"},
      {R"({"range":"This week"})", "range", "A named range needs today's date"},
      {R"({"from":"2027-01-01","to":"2027-01-02","group":["project","tag","day"]})", "group",
       "Group by one or two of project, tag, description, day, week or month"},
      {R"({"from":"2027-01-01","to":"2027-01-02","group":["colour"]})", "group",
       "Group by one or two of project, tag, description, day, week or month"},
      {R"({"from":"2027-01-01","to":"2027-01-02","group":["tag","tag"]})", "group", "Group by two different things"},
      {R"({"from":"2027-01-01","to":"2027-01-02","tagMode":"some"})", "tagMode", "Match any or all of the tags"},
      {R"({"from":"2027-01-01","to":"2027-01-02","billable":"maybe"})", "billable",
       "Show all, billable or not billable time"},
      {R"({"from":"2027-01-01","to":"2027-01-02","tags":"ui"})", "tags", "The report's tags must be a list of text"},
  };
  for (const auto& c : cases) {
    try {
      readQuery(Json::parse(c.query));
      // Records the failure and lets the remaining rows run.
      ADD_FAILURE() << c.query << " was read";
    } catch (const OpError& e) {
      EXPECT_EQ(e.code, "invalid") << c.query;
      EXPECT_EQ(e.field.value_or(""), c.field) << c.query;
      EXPECT_EQ(e.message, c.message) << c.query;
    }
  }
}

TEST(TagList, EveryTagWithItsCountAndMinutes) {
  // Unlike the reports, the tag list does count an archived entry: its 20 minutes are the whole of
  // the Web line. Web and web stay separate, as tags are told apart by case.
  Json archived = tagged(duration("old", "2026-12-29", 20, "Old", "project:a"), {"Web"});
  archived["archived"] = "2026-12-30T00:00:00";
  const auto state = stateOf({project("a"), tagged(duration("a1", "2026-12-28", 60, "x"), {"web", "ui"}),
                              tagged(duration("a2", "2026-12-29", 30, "x"), {"ui", "ui"}), archived,
                              tagged(timed("run", "2027-01-04T09:00:00+01:00", nullptr, "x"), {"ui"})});
  std::string out;
  for (const auto& u : tagList(*state, kNow))
    out += u.tag + " " + std::to_string(u.count) + " " + numberText(u.minutes) + "; ";
  // ui is a1 60 + a2 30 + 30 for the timer running until kNow, which is 120 minutes over 3
  // entries. a2 carries the tag twice and is counted once.
  EXPECT_EQ(out, "ui 3 120; Web 1 20; web 1 60; ");
}

}  // namespace
}  // namespace sarn::reports

namespace sarn::reports {
namespace {

using namespace sarn::timetest;

// The reports keep what they read of each entry per vault state and carry it
// to the next state: after an op the figures are the new ones.
TEST(ReportGroups, FollowTheVaultFromOpToOp) {
  Vault v({project("a", 6000, "Acme"), duration("e", "2026-10-19", 30, "Plan", "project:a"),
           duration("f", "2026-10-20", 15, "Call", "project:a")});
  const ReportQuery q = readQuery({{"from", "2026-10-19"}, {"to", "2026-10-25"}, {"group", {"description"}}});
  // Asks the vault for its current state on each call while the query stays the same, so a
  // difference between two calls comes from the op in between.
  auto figures = [&]() {
    const ReportGroups r = reportGroups(v.state(), q, std::nullopt);
    return shape(r.groups) + " / " + numberText(r.total.amount);
  };
  EXPECT_EQ(figures(), "Plan 30, Call 15 / 0");
  v.run("time.edit", args({{"id", "e"}, {"fields", {{"minutes", 90}, {"billable", true}}}}));
  // 90 billable minutes at 60.00 an hour. Before the edit nothing was billable, hence the amount
  // of 0.
  EXPECT_EQ(figures(), "Plan 90, Call 15 / 9000");
  v.run("time.remove", args({{"ids", {"f"}}}));
  EXPECT_EQ(figures(), "Plan 90 / 9000");
  v.run("time.add", args({{"id", "g"}, {"fields", {{"date", "2026-10-21"}, {"minutes", 120}, {"desc", "Build"}}}}));
  // The new entry is neither billable nor in a project, so the amount stays as it was, but its 120
  // minutes put it ahead of Plan.
  EXPECT_EQ(figures(), "Build 120, Plan 90 / 9000");
  // A project's rate is no entry of its own, yet it changes their amounts.
  v.run("prop.set", args({{"id", "project:a"}, {"key", "rate"}, {"value", 3000}}));
  // 90 minutes at 30.00 an hour. No entry changed in this step, so amounts must not be carried
  // over from the earlier state along with the entries.
  EXPECT_EQ(figures(), "Build 120, Plan 90 / 4500");
}

}  // namespace
}  // namespace sarn::reports
