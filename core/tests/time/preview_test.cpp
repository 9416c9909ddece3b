// What the entry editor is told before it saves: the entry read back, the
// questions about long and far-future entries and the week it lands in; and
// what the list says of sessions that end on a later day.
#include <gtest/gtest.h>

#include "time/entry_preview.h"
#include "time/page_model.h"
#include "time_fixtures.h"

namespace sarn::time {
namespace {

using namespace sarn::timetest;

// Today is itself the Monday that starts the shown week, so the two constants hold the same date.
// An entry dated kToday therefore lies in the shown week and gives no "Saved to" text.
const std::string kToday = "2027-01-04";  // a Monday
const std::string kWeek = "2027-01-04";

// entryPreview takes the whole request, operation name included, because a new entry and a
// correction are read differently. The correction test builds its own envelope with time.correct.
Json add(Json args) { return Json::object({{"op", "time.add"}, {"args", std::move(args)}}); }

// Arguments for an entry given field by field, without a "text" key, so no quick text is parsed.
// The quick-text test writes its arguments out instead.
Json fields(Json f) { return Json::object({{"id", "timeentry:new"}, {"fields", std::move(f)}}); }

// By the clock 09:00 comes before 10:30, but the request already carries the next day's date in
// its end. From 10:30 to midnight is 13:30, plus 9:00 gives 22:30, and the one change of date
// gives days = 1.
TEST(EntryPreview, AnEndBeforeTheStartIsTheNextDayAndALongEntryIsAsked) {
  auto state = stateOf({project("acme", 9000, "Acme")});
  const Json p = entryPreview(*state,
                              add(fields({{"desc", "Deploy"},
                                          {"date", kToday},
                                          {"start", "2027-01-04T10:30:00+01:00"},
                                          {"end", "2027-01-05T09:00:00+01:00"},
                                          {"tags", Json::array()}})),
                              kToday, kWeek);
  EXPECT_EQ(p["days"], 1);
  EXPECT_EQ(p["nextDay"], "ends the next day");
  EXPECT_EQ(p["duration"], "22:30");
  EXPECT_EQ(p["line"], "Mon 4 Jan \u00b7 10:30\u201309:00 (ends the next day) \u00b7 22:30 \u00b7 No project");
  EXPECT_EQ(p["questions"], Json::array({"This entry is 22:30 long. Save it?"}));
  EXPECT_TRUE(p["savedTo"].is_null());
}

TEST(EntryPreview, QuickTextIsReadBackAsItWillBeSaved) {
  auto state = stateOf({project("acme", 9000, "Acme")});
  // desc is what remains once the parser has taken out the time, the # words and the date. In the
  // second case #acme matches a project's slug and becomes the project, while #ops matches none
  // and becomes a tag. In the third, a day and month without a year land on the past 28 December,
  // and the line names 2026 because today is in 2027.
  struct Case {
    const char* text;
    const char* desc;
    const char* line;
  } cases[] = {
      // "yesterday" is no day word of the hours grammar: it stays in the text, and the preview shows it.
      {"2h call yesterday", "call yesterday", "Mon 4 Jan \u00b7 2:00 \u00b7 No project"},
      // A project with a rate makes the time billable, as a timer started on it is.
      {"9:00-10:30 review #acme #ops", "review", "Mon 4 Jan \u00b7 09:00\u201310:30 \u00b7 1:30 \u00b7 Acme \u00b7 tags ops \u00b7 Billable"},
      {"1h plan 28. 12.", "plan", "Mon 28 Dec 2026 \u00b7 1:00 \u00b7 No project"},
  };
  for (const auto& c : cases) {
    // The date argument is the fallback for text that names no day. The first two cases end up on
    // 4 Jan through it, while "28. 12." in the third overrides it.
    const Json p = entryPreview(*state,
                                add({{"id", "timeentry:new"},
                                     {"text", c.text},
                                     {"date", kToday},
                                     {"fields", {{"tags", Json::array()}}}}),
                                kToday, kWeek);
    EXPECT_EQ(p["desc"], c.desc) << c.text;
    EXPECT_EQ(p["line"], c.line) << c.text;
  }
  // A billable flag the person set wins over the project's.
  const Json unbilled = entryPreview(
      *state, add({{"id", "x"}, {"text", "1h #acme"}, {"date", kToday}, {"fields", {{"billable", false}}}}), kToday, kWeek);
  // The same #acme made the review entry above billable through the project's rate. An explicit
  // false in the fields has to survive that default, or the person's choice would be lost on
  // saving.
  EXPECT_FALSE(unbilled["billable"]);

  // Text with neither a duration nor a clock range cannot become an entry. The preview answers
  // with an error that shows two accepted forms, rather than throwing or guessing a length.
  EXPECT_EQ(entryPreview(*state, add({{"id", "x"}, {"text", "review call"}, {"date", kToday}}), kToday, kWeek)["error"],
            "Write it like 2h review call 19. 10. or 9:00\u201310:30 review");
}

// Both limits are exclusive: 720 minutes passes and 721 asks, the same calendar day next year
// passes and the day after asks. When both apply, the length question comes before the date
// question, and the comparison depends on that order.
TEST(EntryPreview, QuestionsForLongAndFarFutureEntries) {
  struct Case {
    const char* name;
    Json entry;
    Json questions;
  } cases[] = {
      {"twelve hours", duration("a", kToday, 720), Json::array()},
      {"a minute more", duration("a", kToday, 721), Json::array({"This entry is 12:01 long. Save it?"})},
      {"thirty hours", timed("a", "2027-01-04T10:00:00+01:00", "2027-01-05T16:00:00+01:00"),
       Json::array({"This entry is 30:00 long. Save it?"})},
      {"a year ahead", duration("a", "2028-01-04", 60), Json::array()},
      {"a day more", duration("a", "2028-01-05", 60),
       Json::array({"This entry is dated Wednesday, 5 January 2028, more than a year from today. Save it?"})},
      {"both", duration("a", "9999-12-31", 780),
       Json::array({"This entry is 13:00 long. Save it?",
                    "This entry is dated Friday, 31 December 9999, more than a year from today. Save it?"})},
  };
  // entryQuestions is called on bare entries here, without a request or a state, so these limits
  // are tested apart from parsing.
  for (const auto& c : cases) EXPECT_EQ(entryQuestions(c.entry, kToday), c.questions) << c.name;
}

// The request has no desc, so "Build" can come only from the stored entry. The sent start and end
// replace the stored ones: the saved session lasted one hour, but the preview must measure the new
// 30 hours and ask about them.
TEST(EntryPreview, ACorrectionIsReadOverTheStoredEntry) {
  auto state = stateOf({timed("e", "2027-01-04T10:00:00+01:00", "2027-01-04T11:00:00+01:00", "Build")});
  const Json request = Json::object(
      {{"op", "time.correct"},
       {"args",
        {{"id", "timeentry:e"},
         {"fields", {{"start", "2027-01-04T10:00:00+01:00"}, {"end", "2027-01-05T16:00:00+01:00"}, {"date", kToday}}}}}});
  const Json p = entryPreview(*state, request, kToday, kWeek);
  EXPECT_EQ(p["desc"], "Build");
  EXPECT_EQ(p["nextDay"], "ends the next day");
  EXPECT_EQ(p["questions"], Json::array({"This entry is 30:00 long. Save it?"}));
}

// The week is named by its Monday: 31 Dec 2026 is a Thursday, so it reads 28 Dec, and 11 Jan is a
// Monday, so it names itself. The year is left out for the weeks next to the shown one and written
// for 9999.
TEST(EntryPreview, SaysWhichWeekAnEntryOutsideTheShownWeekWentTo) {
  auto state = stateOf({});
  struct Case {
    const char* date;
    std::string shown;
    // Json rather than a string, so that a null answer, meaning there is nothing to report, can be
    // compared directly and stays distinct from an empty text.
    Json savedTo;
  } cases[] = {
      {"2027-01-10", kWeek, nullptr},  // the Sunday of the shown week
      {"2026-12-31", kWeek, "Saved to the week of 28 Dec"},
      {"2027-01-11", kWeek, "Saved to the week of 11 Jan"},
      {"9999-12-31", kWeek, "Saved to the week of 27 Dec 9999"},
      {"2026-12-31", "", nullptr},  // a list of every date: nothing went out of view
  };
  for (const auto& c : cases) {
    const Json p = entryPreview(*state, add(fields({{"date", c.date}, {"minutes", 30}})), kToday, c.shown);
    EXPECT_EQ(p["savedTo"], c.savedTo) << c.date;
  }
}

// The mark counts calendar days between start and end, not blocks of 24 hours. From 10:00 on the
// 4th, 30 hours reach 16:00 on the 5th and still give +1, while 54 hours reach the 6th and give
// +2. A session that ends on its own day has an empty mark and a null label.
TEST(EntryList, MarksSessionsThatEndOnALaterDay) {
  struct Case {
    const char* end;
    const char* mark;
    Json label;
  } cases[] = {
      {"2027-01-04T18:00:00+01:00", "", nullptr},
      {"2027-01-05T09:00:00+01:00", "+1", "ends the next day"},
      {"2027-01-05T16:00:00+01:00", "+1", "ends the next day"},  // 30 hours
      {"2027-01-06T16:00:00+01:00", "+2", "ends 2 days later"},
  };
  for (const auto& c : cases) {
    auto state = stateOf({timed("e", "2027-01-04T10:00:00+01:00", c.end)});
    const Json page = timePage(*state, PageParams::fromJson({{"today", kToday}}), std::nullopt);
    const Json& row = page["entries"]["groups"][0]["rows"][0];
    EXPECT_EQ(row["mark"], c.mark) << c.end;
    EXPECT_EQ(row["markLabel"], c.label) << c.end;
  }
}

TEST(EntryList, DaysOfOtherYearsCarryTheYearAndLockedEntriesSayWhyTheyStay) {
  // Number 2 and year 2027 are the parts from which the lock message below builds "2/2027".
  Json invoice = stamped(Json::object({{"id", "invoice:i"}, {"type", "invoice"}, {"slug", "i"}, {"title", nullptr},
                                       {"status", "issued"}, {"number", 2}, {"year", 2027}}));
  // The entry is tied to the invoice by record id alone, so the invoice must be in the same state
  // for its number to be found.
  Json billed = timed("b", "2026-12-30T09:00:00+01:00", "2026-12-30T10:00:00+01:00", "Billed", "project:p", true);
  billed["invoice"] = "invoice:i";
  auto state = stateOf({project("p", 5000), invoice, billed,
                        timed("n", "2027-01-04T09:00:00+01:00", "2027-01-04T10:00:00+01:00", "New", "project:p")});
  // Selecting a project lists its entries across weeks, so 4 Jan and 30 Dec appear on one page as
  // two day groups, newest first. Only the December group differs from today's year and needs it
  // written.
  const Json page = timePage(
      *state, PageParams::fromJson({{"today", kToday}, {"view", "projects"}, {"selectedProject", "project:p"}}),
      std::nullopt);
  const Json& groups = page["entries"]["groups"];
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_FALSE(groups[0]["withYear"]);
  EXPECT_TRUE(groups[1]["withYear"]);
  EXPECT_TRUE(groups[0]["rows"][0]["deleteBlocked"].is_null());
  EXPECT_EQ(groups[1]["rows"][0]["deleteBlocked"], "On invoice 2/2027: void the invoice to change it");
}

TEST(SplitReview, TakesAClockTimeOnTheSessionsOwnDay) {
  // The night session crosses midnight, so a bare clock time could mean either of two dates. 23:30
  // must resolve to the 5th and 01:00 to the 6th, since 01:00 on the 5th lies before the start.
  auto state = stateOf({timed("day", "2027-01-04T09:00:00+01:00", "2027-01-04T17:00:00+01:00"),
                        timed("night", "2027-01-05T22:00:00+01:00", "2027-01-06T02:00:00+01:00")});
  const PageParams p = PageParams::fromJson({{"today", kToday}, {"week", kWeek}});
  // An empty offset means the session's own, here +01:00. A given one is kept: 14:00+02:00 is
  // 13:00+01:00, still inside 09:00 to 17:00. A bare hour such as 14 means the full hour, and a
  // full date and time is accepted too. 18:00 falls after the end and is refused.
  struct Case {
    const char* id;
    const char* local;
    const char* offset;
    const char* at;  // "" when refused
  } cases[] = {
      {"timeentry:day", "14:00", "", "2027-01-04T14:00:00+01:00"},
      {"timeentry:day", "14", "", "2027-01-04T14:00:00+01:00"},
      {"timeentry:day", "14:00", "+02:00", "2027-01-04T14:00:00+02:00"},
      {"timeentry:day", "2027-01-04T10:15", "", "2027-01-04T10:15:00+01:00"},
      {"timeentry:night", "23:30", "", "2027-01-05T23:30:00+01:00"},
      {"timeentry:night", "01:00", "", "2027-01-06T01:00:00+01:00"},
      {"timeentry:day", "18:00", "", ""},
  };
  for (const auto& c : cases) {
    const Json r = splitReview(*state, p, c.id, c.local, c.offset, "");
    // The gtest macros guard against a dangling else, so this if and else can stand without
    // braces.
    if (*c.at) EXPECT_EQ(r["at"], c.at) << c.local;
    else EXPECT_EQ(r["error"], "The split must be strictly inside the recorded interval.") << c.local;
  }
  // The suggested split is the middle of the session: 09:00 to 17:00 gives 13:00, and 22:00 to
  // 02:00 gives 00:00.
  const Json candidates = timeReview(*state, p)["split"]["candidates"];
  EXPECT_EQ(candidates[0]["placeholder"], "13:00");
  EXPECT_EQ(candidates[0]["offset"], "+01:00");
  EXPECT_EQ(candidates[1]["placeholder"], "00:00");
}

}  // namespace
}  // namespace sarn::time
