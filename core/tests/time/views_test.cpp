// What the time views compute: the week sheet and its chart, the report, the
// CSV export, the entry list's filters and day groups, and split reviews.
#include <gtest/gtest.h>

#include "records/op_error.h"
#include "time/instant.h"
#include "time/page_model.h"
#include "time/views.h"
#include "time_fixtures.h"

namespace sarn::time {
namespace {

using namespace sarn::timetest;

// A Monday, so the week sheet tests cover 19 to 25 October, and an entry on the 26th falls
// outside.
const char* kMonday = "2026-10-19";

TEST(WeekSheet, ChartBarsFloorAtTwoForDaysWithTimeAndDivideByAtLeastAnHour) {
  struct Case {
    const char* name;
    std::vector<Json> entries;
    std::array<double, 7> heights;
  } cases[] = {
      {"empty week", {}, {0, 0, 0, 0, 0, 0, 0}},
      {"only Wednesday", {duration("w", "2026-10-21", 90)}, {0, 0, 100, 0, 0, 0, 0}},
      {"biggest day 30 minutes", {duration("w", "2026-10-21", 30)}, {0, 0, 50, 0, 0, 0, 0}},
      {"one minute beside 600",
       {duration("a", "2026-10-19", 1), duration("b", "2026-10-20", 600)},
       {2, 100, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto state = stateOf(c.entries);
    EXPECT_EQ(chartHeights(weekSheet(*state, kMonday, std::nullopt)), c.heights) << c.name;
  }
}

// Project rows run from most to least time: 120, 60, 30. The rows without a usable project follow
// them whatever their size, so the 500 minutes do not come first.
TEST(WeekSheet, GroupsByProjectAndPutsNoProjectRowsLast) {
  // No record for project:deleted is put in the state, which is how an entry looks after its
  // project is gone.
  Json gone = duration("g", "2026-10-20", 30, "x", "project:deleted");
  Json archived = project("old", nullptr, "Old work");
  archived["archived"] = "2026-10-01T00:00:00";
  auto state = stateOf({project("small"), project("big"), archived,
                        duration("n", "2026-10-19", 500),  // no project: largest, still last
                        duration("s", "2026-10-19", 30, "x", "project:small"), gone,
                        duration("b", "2026-10-22", 120, "x", "project:big"),
                        duration("o", "2026-10-25", 60, "x", "project:old"),
                        duration("out", "2026-10-26", 60, "x", "project:small")});
  const WeekSheet s = weekSheet(*state, kMonday, std::nullopt);
  ASSERT_EQ(s.rows.size(), 5u);
  EXPECT_EQ(s.rows[0].name, "Project big");
  EXPECT_EQ(s.rows[1].name, "Old work");  // archived projects keep their title here
  EXPECT_EQ(s.rows[2].name, "Project small");
  EXPECT_EQ(s.rows[3].name, "No project");
  EXPECT_EQ(s.rows[3].total, 500);
  EXPECT_EQ(s.rows[4].name, "No project");  // the deleted project: a row of its own
  EXPECT_EQ(s.rows[4].color, "gray");
  // The dangling project id is not passed on with the row, so a caller sees an empty project just
  // as for time booked without one.
  EXPECT_TRUE(s.rows[4].project.empty());
  // Monday holds 500 without a project and 30 on small. The deleted project's 30 minutes are on
  // Tuesday, and the entry of the 26th is in neither sum.
  EXPECT_EQ(s.totals[0], 530);
  EXPECT_EQ(s.total, 500 + 30 + 30 + 120 + 60);
  EXPECT_EQ(s.days[6], "2026-10-25");
}

// The running entry has no end, so its length comes from the time passed in: 30 minutes at 10:30
// and 90 at 11:30. Project a stays at 60, so the order flips between the two calls without any
// change to the state.
TEST(WeekSheet, RunningTimeGrowsWithEachTickAndCanReorderRows) {
  auto state = stateOf({project("a"), project("b"),
                        duration("a1", "2026-10-19", 60, "x", "project:a"),
                        timed("run", "2026-10-19T10:00:00+02:00", nullptr, "x", "project:b")});
  const WeekSheet early = weekSheet(*state, kMonday, at("2026-10-19T10:30:00+02:00"));
  ASSERT_EQ(early.rows.size(), 2u);
  EXPECT_EQ(early.rows[0].name, "Project a");
  EXPECT_EQ(early.total, 90);
  const WeekSheet later = weekSheet(*state, kMonday, at("2026-10-19T11:30:00+02:00"));
  EXPECT_EQ(later.rows[0].name, "Project b");
  EXPECT_EQ(later.rows[0].total, 90);
  EXPECT_EQ(later.total, 150);
  // Without a current time the running entry counts as 0, so project b gets no row and only
  // project a is left.
  EXPECT_EQ(weekSheet(*state, kMonday, std::nullopt).rows.size(), 1u);  // 0 minutes are skipped
}

// Two entries must stay out of the totals: the archived one of 999 minutes, large enough to show
// in any sum, and the one on the 26th, a day past the range.
TEST(Report, FiltersTotalsAndProjectGroups) {
  Json archivedEntry = duration("arch", "2026-10-20", 999, "x", "project:a");
  archivedEntry["archived"] = "2026-10-21T00:00:00";
  Json tagged = duration("t", "2026-10-21", 15, "Design", "project:b");
  tagged["tags"] = Json::array({"Client-X"});
  tagged["billable"] = true;
  auto state = stateOf({project("a", 5000), project("b"), archivedEntry, tagged,
                        duration("a1", "2026-10-19", 60, "Review", "project:a"),
                        duration("gone", "2026-10-19", 10, "x", "project:deleted"),
                        duration("none", "2026-10-22", 5, "x"),
                        duration("late", "2026-10-26", 60, "x", "project:a"),
                        timed("run", "2026-10-19T10:00:00+02:00", nullptr, "Live", "project:b", true)});
  const auto now = at("2026-10-19T10:20:00+02:00");

  const Report all = reportFor(*state, "2026-10-19", "2026-10-25", now);
  EXPECT_EQ(all.rows.size(), 5u);
  EXPECT_EQ(all.total, 15 + 60 + 10 + 5 + 20);
  // The 15 tagged minutes plus 20 of the running session, both marked billable.
  EXPECT_EQ(all.billable, 35);
  ASSERT_EQ(all.projects.size(), 4u);
  // The groups come out as 60, 35, 10 and 5 minutes. An entry whose project is gone keeps a group
  // of its own here, named apart from time that never had a project.
  EXPECT_EQ(all.projects[0].name, "Project a");
  EXPECT_EQ(all.projects[1].name, "Project b");
  EXPECT_EQ(all.projects[1].minutes, 35);
  EXPECT_EQ(all.projects[1].count, 2u);
  EXPECT_EQ(all.projects[2].name, "Missing project");
  EXPECT_EQ(all.projects[3].name, "No project");
  EXPECT_EQ(all.projects[3].id, "");

  // Both ends of the range are inclusive, so a range from the 26th to the 26th finds that day's
  // entry. The project filter leaves one row because project a's other two entries are archived or
  // out of range. A reversed range gives no rows instead of an error.
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* project;
    const char* query;
    std::size_t rows;
  } cases[] = {
      {"project filter", "2026-10-19", "2026-10-25", "project:a", "", 1},
      {"query on tags, any case", "2026-10-19", "2026-10-25", "", "client-x", 1},
      {"query on description", "2026-10-19", "2026-10-25", "", "REVIEW", 1},
      {"one day", "2026-10-26", "2026-10-26", "", "", 1},
      {"from after to", "2026-10-20", "2026-10-19", "", "", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reportFor(*state, c.from, c.to, now, c.project, c.query).rows.size(), c.rows) << c.name;
}

TEST(Csv, QuotesEveryFieldAndGuardsFormulas) {
  // A spreadsheet may run a cell that begins with = or + as a formula, so such text gets a leading
  // apostrophe. The tags are joined to "one; -two" first, and as that begins with a letter, the
  // minus inside it needs none.
  Json formula = duration("f", "2026-10-19", 30, "=SUM(A1)", "project:a");
  formula["tags"] = Json::array({"one", "-two"});
  formula["billable"] = true;
  Json hours = duration("h", "2026-10-19", 0, "say \"hi\"");
  // An entry without minutes falls back to its hours: 1.33 times 60 is 79.80000000000001 in
  // floating point, and the file shows that value unrounded.
  hours.erase("minutes");
  hours["hours"] = 1.33;
  auto state = stateOf({project("a", 1000), formula, hours,
                        timed("r", "2026-10-19T09:00:00+02:00", nullptr, "+1 tab\tin", "project:gone")});
  // The running entry is 30 minutes and 20 seconds old and is exported as 30, with its End cell
  // left empty.
  const Report r = reportFor(*state, "2026-10-19", "2026-10-19", at("2026-10-19T09:30:20+02:00"));
  const std::string csv = entriesCsv(r.rows, *state, at("2026-10-19T09:30:20+02:00"));
  // Lines are joined by CRLF with none after the last one, and the header is written without
  // quotes. A deleted project leaves its cell empty.
  EXPECT_EQ(csv,
            "Date,Description,Project,Tags,Billable,Minutes,Start,End\r\n"
            "\"2026-10-19\",\"'=SUM(A1)\",\"Project a\",\"one; -two\",\"Yes\",\"30\",\"\",\"\"\r\n"
            "\"2026-10-19\",\"say \"\"hi\"\"\",\"\",\"\",\"No\",\"79.80000000000001\",\"\",\"\"\r\n"
            "\"2026-10-19\",\"'+1 tab\tin\",\"\",\"\",\"No\",\"30\",\"2026-10-19T09:00:00+02:00\",\"\"");
  // With no rows the result is the bare header, again without a line end.
  EXPECT_EQ(entriesCsv({}, *state, std::nullopt), "Date,Description,Project,Tags,Billable,Minutes,Start,End");
  EXPECT_EQ(csvFileName("2026-10-19", "2026-10-25"), "time-2026-10-19-2026-10-25.csv");
}

// One row per case: the guard looks at the joined tags, quotes are doubled in
// every field, text outside ASCII passes through untouched, and minutes are
// written as the reply's numbers are.
TEST(Csv, EachFieldIsWrittenByteForByte) {
  // The row texts are raw strings, so they read as the file does. For the tag -"x" the apostrophe
  // goes in front and the quotes are doubled, giving '-""x"". With an empty first tag the joined
  // text begins with a semicolon, so it is not guarded. Numbers pass through the guard as well,
  // which is why -12 becomes '-12.
  struct Case {
    const char* name;
    std::vector<const char*> tags;
    double minutes;
    const char* desc;
    const char* title;
    const char* row;
  } cases[] = {
      {"first tag starts a formula", {"@home", "x"}, 5, "Work", "", R"("2026-10-19","Work","","'@home; x","No","5","","")"},
      {"a later tag does not", {"x", "=1"}, 5, "Work", "", R"("2026-10-19","Work","","x; =1","No","5","","")"},
      {"quotes in a tag", {"say \"a\""}, 5, "Work", "", R"("2026-10-19","Work","","say ""a""","No","5","","")"},
      {"guard and quote together", {"-\"x\""}, 5, "Work", "", R"("2026-10-19","Work","","'-""x""","No","5","","")"},
      {"an empty first tag", {"", "=x"}, 5, "Work", "", R"("2026-10-19","Work","","; =x","No","5","","")"},
      {"non-ASCII text", {"café"}, 5, "Überstunden — 東京", "Zürich \"Nord\"",
       R"("2026-10-19","Überstunden — 東京","Zürich ""Nord""","café","No","5","","")"},
      {"a title that starts a formula", {}, 5, "Work", "+Plan", R"("2026-10-19","Work","'+Plan","","No","5","","")"},
      {"no minutes", {}, 0, "Work", "", R"("2026-10-19","Work","","","No","0","","")"},
      {"negative minutes", {}, -12, "Work", "", R"("2026-10-19","Work","","","No","'-12","","")"},
      {"fractional minutes", {}, 2.5, "Work", "", R"("2026-10-19","Work","","","No","2.5","","")"},
      {"large whole minutes", {}, 999999999999999, "Work", "", R"("2026-10-19","Work","","","No","999999999999999","","")"},
      {"larger still", {}, 1e21, "Work", "", R"("2026-10-19","Work","","","No","1e+21","","")"},
  };
  for (const auto& c : cases) {
    // An empty title stands for an entry without a project. The project record is still in the
    // state below, but nothing refers to it.
    Json entry = duration("e", "2026-10-19", c.minutes, c.desc, *c.title ? "project:p" : "");
    Json tags = Json::array();
    for (const char* t : c.tags) tags.push_back(t);
    // Cases without tags leave the field as the fixture made it instead of overwriting it with an
    // empty list.
    if (!c.tags.empty()) entry["tags"] = tags;
    auto state = stateOf({project("p", nullptr, c.title), entry});
    const Report r = reportFor(*state, "2026-10-19", "2026-10-19", std::nullopt);
    // The header must be a std::string here, because two plain C strings cannot be joined with +.
    EXPECT_EQ(entriesCsv(r.rows, *state, std::nullopt),
              std::string("Date,Description,Project,Tags,Billable,Minutes,Start,End\r\n") + c.row)
        << c.name;
  }
}

TEST(EntryList, FiltersByProjectAndQueryAndGroupsByDay) {
  Json tagged = duration("t", "2026-10-20", 15, "Design", "project:a");
  // The query below is čAJ, so matching has to fold the case of letters outside ASCII, not just A
  // to Z.
  tagged["tags"] = Json::array({"Čaj"});
  auto state = stateOf({project("a"), project("b"), tagged,
                        timed("x1", "2026-10-21T09:00:00+02:00", "2026-10-21T10:00:00+02:00", "X", "project:a"),
                        timed("x2", "2026-10-21T11:00:00+02:00", "2026-10-21T12:00:00+02:00", "Y", "project:b"),
                        duration("x3", "2026-10-21", 5, "Z", "project:a"),
                        timed("run", "2026-10-19T08:00:00+02:00", nullptr, "R", "project:a")});
  // The braces hold the selected project, the project filter and the query, in that order. An
  // empty string switches that condition off, so three empty ones return the five entries.
  EXPECT_EQ(filteredEntries(*state, {"", "", ""}).size(), 5u);
  EXPECT_EQ(filteredEntries(*state, {"", "project:b", ""}).size(), 1u);
  EXPECT_EQ(filteredEntries(*state, {"project:a", "project:b", ""}).size(), 4u);  // the selected project wins
  EXPECT_EQ(filteredEntries(*state, {"", "", "čAJ"}).size(), 1u);

  // The filtered list is a temporary that is gone after this statement, yet the rows are followed
  // further down. They must therefore point to something that outlives the list.
  const auto groups = groupByDay(filteredEntries(*state, {"project:a", "", ""}));
  ASSERT_EQ(groups.size(), 3u);
  // The 19th is the oldest day but leads because its entry is still running; the other days follow
  // newest first.
  EXPECT_EQ(groups[0].day, "2026-10-19");  // the running entry first
  EXPECT_EQ(groups[1].day, "2026-10-21");
  ASSERT_EQ(groups[1].rows.size(), 2u);
  EXPECT_EQ((*groups[1].rows[0])["id"], "timeentry:x1");  // a start sorts after no start
  EXPECT_EQ(groups[2].day, "2026-10-20");

  // The session that began at 08:00 counts 10 minutes at 08:10. The project sum below is not tied
  // to a day: it adds 15, 60 and 5 from the 20th and 21st to the same 10.
  EXPECT_EQ(todayTotal(*state, "2026-10-19", at("2026-10-19T08:10:00+02:00")), 10);
  EXPECT_EQ(projectMinutes(*state, "project:a", at("2026-10-19T08:10:00+02:00")), 15 + 60 + 5 + 10);
}

TEST(ProjectNames, EachPlaceNamesAbsentArchivedAndDeletedProjects) {
  Json archived = project("old", nullptr, "Old");
  archived["archived"] = "2026-10-01T00:00:00";
  auto state = stateOf({project("a", nullptr, "Acme"), archived});
  // The entry is never put into the state. projectName needs it only for its project id and looks
  // that id up in the state.
  auto entry = [](const char* p) { return duration("e", "2026-10-19", 5, "x", p); };
  // An archived project counts as missing in the list but keeps its title in the sheet, the report
  // and the CSV. A deleted one has no title left, so the sheet treats it as no project, the list
  // and the report call it missing, and the CSV leaves the cell empty.
  struct Case {
    const char* project;
    const char* list;
    const char* sheet;
    const char* report;
    const char* csv;
  } cases[] = {
      {"", "No project", "No project", "No project", ""},
      {"project:a", "Acme", "Acme", "Acme", "Acme"},
      {"project:old", "Missing project", "Old", "Old", "Old"},
      {"project:gone", "Missing project", "No project", "Missing project", ""},
  };
  for (const auto& c : cases) {
    const Json e = entry(c.project);
    EXPECT_EQ(projectName(e, *state, NamePlace::List), c.list) << c.project;
    EXPECT_EQ(projectName(e, *state, NamePlace::Timesheet), c.sheet) << c.project;
    EXPECT_EQ(projectName(e, *state, NamePlace::Report), c.report) << c.project;
    EXPECT_EQ(projectName(e, *state, NamePlace::Csv), c.csv) << c.project;
  }
}

// The plan keeps fractions of a minute while the estimate works in whole ones. Splitting 09:00 to
// 11:00 at 10:00:30 gives 60.5 and 59.5 minutes, which together are still the recorded 120.
TEST(Splits, PlanFingerprintAndEstimate) {
  auto state = stateOf({project("a", 6000), project("b", 12000)});
  Json entry = timed("s", "2026-10-19T09:00:00+02:00", "2026-10-19T11:00:00+02:00", "x", "project:a", true);
  const SplitPlan plan = splitPlan(entry, "2026-10-19T10:00:30+02:00");
  EXPECT_EQ(plan.first.end, "2026-10-19T10:00:30+02:00");
  EXPECT_DOUBLE_EQ(plan.first.minutes, 60.5);
  EXPECT_DOUBLE_EQ(plan.second.minutes, 59.5);
  EXPECT_EQ(plan.total, 120);

  // The fingerprint lists project and rate for the first half and then for the second, so a change
  // to either rate changes the text. Without a second project the later half keeps the entry's
  // own.
  EXPECT_EQ(rateFingerprint(*state, entry, std::nullopt), "[\"project:a\",6000,\"project:a\",6000]");
  EXPECT_EQ(rateFingerprint(*state, entry, "project:b"), "[\"project:a\",6000,\"project:b\",12000]");
  const SplitEstimate est = splitEstimate(*state, entry, "2026-10-19T10:00:30+02:00", "project:b");
  EXPECT_EQ(est.beforeMinutes, 120);
  EXPECT_EQ(est.afterMinutes, 61 + 60);  // each half rounds up
  // Rates are per hour in cents: 120 minutes at 6000 cost 12000. After the split, 61 minutes at
  // 6000 cost 6100, and 60 minutes at project b's 12000 cost 12000.
  EXPECT_EQ(est.before, 12000);
  EXPECT_EQ(est.after, 6100 + 12000);

  // Both ends are refused because one part would have no length. An offset of +14:30 lies beyond
  // the accepted range. The invoice case changes a copy inside the lambda, so the shared entry
  // stays unbilled for the other cases.
  struct Refusal {
    const char* name;
    Json entry;
    const char* at;
    const char* message;
  } refusals[] = {
      {"at the start", entry, "2026-10-19T09:00:00+02:00", "The split must be strictly inside the recorded interval."},
      {"at the end", entry, "2026-10-19T11:00:00+02:00", "The split must be strictly inside the recorded interval."},
      {"bad offset", entry, "2026-10-19T10:00:00+14:30", "Use a UTC offset such as +02:00, from -14:00 to +14:00."},
      {"running", timed("r", "2026-10-19T09:00:00+02:00", nullptr), "2026-10-19T10:00:00+02:00",
       "Choose an active, stopped timed session without an invoice or legacy duration override."},
      {"on an invoice", [&] { Json e = entry; e["invoice"] = "invoice:x"; return e; }(), "2026-10-19T10:00:00+02:00",
       "Choose an active, stopped timed session without an invoice or legacy duration override."},
  };
  for (const auto& r : refusals) {
    try {
      splitPlan(r.entry, r.at);
      // Reached only if splitPlan returns. Without this line, a split that is wrongly accepted
      // would pass the test unnoticed.
      ADD_FAILURE() << r.name;
    } catch (const OpError& e) {
      EXPECT_EQ(e.message, r.message) << r.name;
    }
  }
}

TEST(PageModel, TextsOfTheReviewAndTheSplitReview) {
  // Alpha ends at 10:00 and the next session starts at 10:30, which makes the 30-minute gap. Gamma
  // lies wholly inside that second session and overlaps it by its own 5 minutes. Gamma alone has
  // no project, and the empty description is read as Untitled.
  auto state = stateOf({project("a", 6000),
                        timed("a", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "Alpha", "project:a"),
                        timed("b", "2026-10-19T10:30:00+02:00", "2026-10-19T11:00:00+02:00", "", "project:a"),
                        timed("c", "2026-10-19T10:45:00+02:00", "2026-10-19T10:50:00+02:00", "Gamma")});
  PageParams p = PageParams::fromJson(Json::object({{"today", "2026-10-21"}}));
  const Json review = timeReview(*state, p);
  const Json& r = review["review"];
  // The gap and overlap texts end in a space, which is part of what is compared here.
  EXPECT_EQ(r["gaps"][0]["text"], "2026-10-19 \u00b7 10:00:00+02:00 \u2192 10:30:00+02:00 \u00b7 30 min ");
  EXPECT_EQ(r["overlaps"][0]["text"], "Untitled / Gamma \u00b7 5 min overlapping ");
  EXPECT_EQ(r["missing"][0]["text"], "Gamma \u00b7 2026-10-19");
  EXPECT_EQ(r["missingHeading"], "Missing projects \u00b7 1");
  EXPECT_EQ(review["split"]["candidates"][0]["label"], "2026-10-19 \u00b7 Alpha \u00b7 09:00\u201310:00");

  const Json split = splitReview(*state, p, "timeentry:b", "2026-10-19T10:40", "+02:00", "");
  EXPECT_EQ(split["first"], "First: 2026-10-19T10:30:00+02:00 \u2192 2026-10-19T10:40:00+02:00 \u00b7 10 minutes");
  EXPECT_EQ(split["overlaps"], 1);
  // The reply carries the stored record as text, so it changes with any change to that record.
  EXPECT_EQ(split["expected"], stringify(*state->record("timeentry:b")));
  // An unknown id comes back as an error in the reply; nothing is thrown to the caller.
  EXPECT_EQ(splitReview(*state, p, "timeentry:zz", "2026-10-19T10:40", "+02:00", "")["error"],
            "Choose a completed timed session");

  // Fractions of a minute are written with at most two decimals.
  const Json odd = splitReview(*state, p, "timeentry:b", "2026-10-19T10:41:13", "+02:00", "");
  // 11 minutes 13 seconds are 11.2167, written 11.22; the remaining 18:47 is 18.7833, written
  // 18.78. The total is still the recorded 30.
  EXPECT_EQ(odd["first"], "First: 2026-10-19T10:30:00+02:00 \u2192 2026-10-19T10:41:13+02:00 \u00b7 11.22 minutes");
  EXPECT_EQ(odd["second"], "Second: 2026-10-19T10:41:13+02:00 \u2192 2026-10-19T11:00:00+02:00 \u00b7 18.78 minutes");
  // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
  // the sentence is left unchecked.
  EXPECT_EQ(odd["total"].get<std::string>().rfind("Total: 30 minutes. ", 0), 0u);
}

// A filter counts only in the views that show its control, and the CSV is
// exactly the report the reports view shows, over its resolved range.
TEST(PageModel, ReportPricesBillableTimeByEntryOrProjectRate) {
  // The entry's own rate goes before its project's: half an hour at 10000 adds 5000, where the
  // project's 6000 would add 3000.
  Json ownRate = timed("own", "2026-10-20T09:00:00+02:00", "2026-10-20T09:30:00+02:00", "Own rate", "project:a", true);
  ownRate["rate"] = 10000;
  Json archived = project("old", 2000, "Old client");
  archived["archived"] = "2026-10-20T00:00:00";
  auto state = stateOf({project("a", 6000, "Acme"), project("free"), archived, ownRate,
                        timed("w", "2026-10-19T09:00:00+02:00", "2026-10-19T10:30:00+02:00", "Billed", "project:a", true),
                        timed("n", "2026-10-19T11:00:00+02:00", "2026-10-19T12:00:00+02:00", "Not billed", "project:a"),
                        timed("f", "2026-10-19T13:00:00+02:00", "2026-10-19T14:00:00+02:00", "No rate", "project:free", true),
                        timed("o", "2026-10-19T15:00:00+02:00", "2026-10-19T16:00:00+02:00", "Archived", "project:old", true)});
  const auto now = at("2026-10-21T12:00:00+02:00");
  const PageParams week = PageParams::fromJson(Json::object({{"view", "reports"}, {"today", "2026-10-21"}}));
  // 1,5 h × 60,00 + 0,5 h × 100,00 + 1 h × 0 + 1 h × 20,00 (an archived project still prices its time)
  const Json section = reportSection(*state, week, now);
  // 9000 + 5000 + 0 + 2000. The hour that is not billable adds nothing although its project has a
  // rate, and a billable hour on a project without a rate is priced at 0 instead of failing.
  EXPECT_EQ(section["amount"], 16000);
  EXPECT_EQ(section["amountText"], "160,00 \u20ac");
  // With only a start given, the range runs to today, here the single day 21 October, which has no
  // entries. The amount is then 0 and still formatted, not null.
  const Json none = reportSection(*state, PageParams::fromJson(Json::object(
      {{"view", "reports"}, {"today", "2026-10-21"}, {"from", "2026-10-21"}})), now);
  EXPECT_EQ(none["amount"], 0);
  EXPECT_EQ(none["amountText"], "0,00 \u20ac");
}

TEST(PageModel, FiltersApplyOnlyWhereTheyAreShownAndTheCsvFollowsTheReport) {
  auto state = stateOf({project("a", 6000, "Acme"),
                        timed("w", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "Write report", "project:a"),
                        timed("c", "2026-10-20T09:00:00+02:00", "2026-10-20T09:30:00+02:00", "Call", ""),
                        timed("old", "2026-10-01T09:00:00+02:00", "2026-10-01T09:30:00+02:00", "Old", "")});
  const auto now = at("2026-10-21T12:00:00+02:00");
  // Each set of parameters carries both a query and a project filter, so an empty value in the
  // table shows that fromJson dropped it for that view. Keys in extra are applied last and
  // override the defaults.
  auto params = [](const char* view, Json extra = Json::object()) {
    Json j = Json::object({{"view", view}, {"today", "2026-10-21"}, {"query", "write"}, {"projectFilter", "project:a"}});
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return PageParams::fromJson(j);
  };
  struct Case {
    const char* view;
    const char* selected;
    const char* query;
    const char* filter;
  } cases[] = {
      {"timer", "", "write", "project:a"},
      {"timesheet", "", "write", "project:a"},
      {"reports", "", "", "project:a"},
      {"projects", "", "", ""},
      {"projects", "project:a", "write", ""},
  };
  for (const auto& c : cases) {
    const PageParams p = params(c.view, Json::object({{"selectedProject", c.selected}}));
    EXPECT_EQ(p.query, c.query) << c.view << " " << c.selected;
    EXPECT_EQ(p.projectFilter, c.filter) << c.view << " " << c.selected;
  }

  // Reports with nothing typed in its own fields: this week so far, every entry in it.
  const PageParams reports = PageParams::fromJson(
      Json::object({{"view", "reports"}, {"today", "2026-10-21"}, {"query", "write"}}));
  const Json section = reportSection(*state, reports, now);
  const Json file = reportCsv(*state, reports, now);
  EXPECT_EQ(section["count"], 2);
  EXPECT_EQ(file["name"], "time-2026-10-19-2026-10-21.csv");
  // The page and the export work out the range separately, so comparing their names catches the
  // two drifting apart.
  EXPECT_EQ(file["name"], section["fileName"]);
  const std::string text = file["text"].get<std::string>();
  EXPECT_NE(text.find("Write report"), std::string::npos);
  EXPECT_NE(text.find("Call"), std::string::npos);
  EXPECT_EQ(text.find("Old"), std::string::npos);
  // Only From or only To given: the other end is still the one on screen.
  const Json onlyFrom = reportCsv(*state, PageParams::fromJson(Json::object(
      {{"view", "reports"}, {"today", "2026-10-21"}, {"from", "2026-10-01"}})), now);
  EXPECT_EQ(onlyFrom["name"], "time-2026-10-01-2026-10-21.csv");
  // The missing start is still Monday the 19th, so the range shrinks to that one day and the call
  // on the 20th drops out.
  const Json onlyTo = reportCsv(*state, PageParams::fromJson(Json::object(
      {{"view", "reports"}, {"today", "2026-10-21"}, {"to", "2026-10-19"}})), now);
  EXPECT_EQ(onlyTo["name"], "time-2026-10-19-2026-10-19.csv");
  EXPECT_EQ(onlyTo["text"].get<std::string>().find("Call"), std::string::npos);
}

TEST(PageModel, RowsRunningComposerAndProjectTotals) {
  Json archived = project("old", nullptr, "Old");
  archived["archived"] = "2026-10-01T00:00:00";
  Json tagged = timed("run", "2026-10-21T09:00:00+02:00", nullptr, "Live", "project:old", true);
  tagged["tags"] = Json::array({"a", "b"});
  // The lengths are chosen around a minute: 40 seconds and 61 seconds both count as 1 in the sums,
  // though their rows are written differently.
  auto state = stateOf({project("p", nullptr, "Acme"), archived,
                        timed("s40", "2026-10-20T09:00:00+02:00", "2026-10-20T09:00:40+02:00", "", "project:p"),
                        timed("s61", "2026-10-20T10:00:00+02:00", "2026-10-20T10:01:01+02:00", "Call", "project:p"),
                        duration("d", "2026-10-20", 30, "Notes", "project:p"), tagged});
  const auto now = at("2026-10-21T09:30:10+02:00");

  PageParams week = PageParams::fromJson(Json::object({{"today", "2026-10-21"}}));
  const Json page = timePage(*state, week, now);
  EXPECT_EQ(page["running"]["elapsed"], "0:30:10");
  // The running session's project is archived, so it follows the list's naming and reads as
  // missing instead of showing the title Old.
  EXPECT_EQ(page["running"]["line"], "Missing project \u00b7 a, b \u00b7 Billable \u00b7 Running since 2026-10-21 at 09:00");
  EXPECT_EQ(page["todayText"], "0:30");
  EXPECT_EQ(page["week"]["title"], "This week");
  EXPECT_EQ(page["week"]["totalLabel"], "this week");
  EXPECT_EQ(page["week"]["totalText"], "1:02");  // 1 + 1 + 30 + 30 (running, counted to now)
  const Json& groups = page["entries"]["groups"];
  ASSERT_EQ(groups.size(), 1u);  // the week list never shows the running entry
  const Json& rows = groups[0]["rows"];
  ASSERT_EQ(rows.size(), 3u);
  // Only a session under a minute shows its seconds; the others keep their minutes.
  EXPECT_EQ(rows[0]["duration"], "0:01");
  EXPECT_EQ(rows[0]["range"], "10:00\u201310:01");
  EXPECT_EQ(rows[1]["duration"], "0:00:40");
  EXPECT_EQ(rows[2]["duration"], "0:30");
  EXPECT_EQ(rows[1]["title"], "Untitled session");
  EXPECT_EQ(rows[1]["continueLabel"], "Continue session");
  EXPECT_EQ(rows[2]["range"], "\u2014");

  PageParams narrowed = PageParams::fromJson(
      Json::object({{"today", "2026-10-21"}, {"view", "projects"}, {"selectedProject", "project:old"}}));
  const Json projectPage = timePage(*state, narrowed, now);
  EXPECT_EQ(projectPage["entries"]["heading"], "Project entries");  // archived
  // This project has no finished entries, so the 0:30 is the running session counted up to now.
  EXPECT_EQ(projectPage["entries"]["totalText"], "0:30 total");
  EXPECT_TRUE(projectPage["entries"]["groups"][0]["rows"][0]["running"]);  // shown first
  EXPECT_TRUE(projectPage["week"].is_null());

  PageParams list = PageParams::fromJson(Json::object({{"today", "2026-10-21"}, {"view", "projects"}}));
  const Json projects = timePage(*state, list, now)["projects"];
  // The archived project is not counted or listed. The link escapes the colon in the project id as
  // %3A, and 0:32 is 1 + 1 + 30 minutes.
  EXPECT_EQ(projects["countText"], "1 total");
  EXPECT_EQ(projects["rows"][0]["href"], "#/time?view=projects&project=project%3Ap");
  EXPECT_EQ(projects["rows"][0]["total"], "0:32");

  // The start is one day after the end. The page stays usable: it reports the range error, shows a
  // count of 0 and turns the export off.
  PageParams reports = PageParams::fromJson(
      Json::object({{"today", "2026-10-21"}, {"view", "reports"}, {"from", "2026-10-22"}, {"to", "2026-10-21"}}));
  const Json report = timePage(*state, reports, now)["report"];
  EXPECT_EQ(report["rangeError"], "Choose an end date on or after the start.");
  EXPECT_EQ(report["count"], 0);
  EXPECT_FALSE(report["exportEnabled"]);
}

// The week is judged by distance from today's. The first case passes a Wednesday, so any day of a
// week stands for that week. One week either way has a label of its own, and two weeks back gives
// null. The title is set for the current week and null in the other cases.
TEST(PageModel, WeekTotalNamesTheWeekShown) {
  auto state = stateOf({});
  struct Case {
    const char* week;
    Json title;
    Json label;  // null: the view names the week by its Monday
  } cases[] = {
      {"2026-10-21", "This week", "this week"},
      {"2026-10-12", nullptr, "last week"},
      {"2026-10-26", nullptr, "next week"},
      {"2026-10-05", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const Json week = timePage(*state, PageParams::fromJson({{"today", "2026-10-21"}, {"week", c.week}}), std::nullopt)["week"];
    EXPECT_EQ(week["title"], c.title) << c.week;
    EXPECT_EQ(week["totalLabel"], c.label) << c.week;
  }
}

}  // namespace
}  // namespace sarn::time
