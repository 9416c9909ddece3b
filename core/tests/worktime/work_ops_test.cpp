// The working-time ops: what they store, what they refuse, and undo.
#include <gtest/gtest.h>

#include "worktime/balance.h"
#include "worktime/holiday_import.h"
#include "worktime/work_fixtures.h"
#include "worktime/work_records.h"

namespace sarn::worktest {
namespace {

// One yearly holiday and one for a single date. The import test stores the second by hand
// beforehand, to have one new and one known day.
const char* const kHolidays =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
    "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270101\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:New Year's Day\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270329\r\nSUMMARY:Easter Monday\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// The start date is part of the record's identifier, so setting a schedule for the same date
// overwrites the record instead of adding a second one.
TEST(WorkOps, ScheduleFromADateReplacesThatDatesSchedule) {
  WorkVault v;
  Json window = Json::array();
  for (int i = 0; i < 7; ++i)
    window.push_back(i < 5 ? Json::object({{"start", "08:00"}, {"end", "17:00"}}) : Json());
  v.run("work.schedule.set", schedule("2027-01-01", fullTime(), window));
  // The helper passes a null window here. The stored record must then have no "window" field at
  // all, with nothing left over from the first call.
  v.run("work.schedule.set", schedule("2027-01-01", Json::array({420, 420, 420, 420, 420, 0, 0})));
  const auto& list = work::schedulesOf(v.state());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "schedule:2027-01-01");
  EXPECT_EQ(list[0].minutes[0], 420);
  EXPECT_FALSE(list[0].window[0].has_value());
  EXPECT_FALSE(v.state().record("schedule:2027-01-01")->contains("window"));
  v.run("work.schedule.remove", Json::object({{"from", "2027-01-01"}}));
  EXPECT_TRUE(work::schedulesOf(v.state()).empty());
}

// Runs each bad call against the same vault, then checks once at the end that none of them left a
// trace.
TEST(WorkOps, BadInputIsRefusedAndChangesNothing) {
  struct Case {
    const char* op;
    Json args;
    const char* message;
  };
  // Slot 1 is Tuesday, with a window that ends before it starts. The other window below starts and
  // ends at 09:00 on Monday; it is refused too, so the end must be strictly later.
  Json lateWindow = Json::array();
  for (int i = 0; i < 7; ++i)
    lateWindow.push_back(i == 1 ? Json::object({{"start", "17:00"}, {"end", "08:00"}}) : Json());
  Json emptyWindow = Json::array();
  for (int i = 0; i < 7; ++i)
    emptyWindow.push_back(i == 0 ? Json::object({{"start", "09:00"}, {"end", "09:00"}}) : Json());
  // The values sit just past a limit where there is one: 1441 minutes is one more than the 1440 of
  // a day. The messages name the day at fault, which shows that the slots count from Monday.
  const std::vector<Case> cases = {
      {"work.schedule.set", schedule("2027-01-01", Json::array({480, 1441, 0, 0, 0, 0, 0})),
       "Tuesday can't hold more than 24 hours"},
      {"work.schedule.set", schedule("2027-01-01", Json::array({480, 480, 480})),
       "A schedule needs the minutes of all seven days, Monday first"},
      {"work.schedule.set", schedule("2027-01-01", fullTime(), lateWindow),
       "Tuesday's working window must end after it starts"},
      {"work.schedule.set", schedule("2027-01-01", fullTime(), emptyWindow),
       "Monday's working window must end after it starts"},
      {"work.schedule.set", schedule("2027-13-01"), "Pick a date"},
      {"work.schedule.remove", Json::object({{"from", "2026-01-01"}}), "No schedule starts on that date"},
      {"work.absence.add",
       Json::object({{"id", "absence:a"}, {"kind", "vacation"}, {"from", "2027-07-12"}, {"to", "2027-07-09"}}),
       "An absence can't end before it starts"},
      {"work.absence.add",
       Json::object({{"id", "absence:a"}, {"kind", "sick"}, {"from", "2027-07-12"}, {"to", "2027-07-13"},
                     {"half", true}}),
       "A half day covers a single day"},
      {"work.absence.add", Json::object({{"id", "absence:a"}, {"kind", "holidays"}, {"from", "2027-07-12"}}),
       "Pick vacation, sick leave, public holiday or other"},
      {"work.absence.remove", Json::object({{"id", "absence:none"}}), "Absence not found"},
      {"work.balance.start", Json::object({{"date", "2027-01-01"}, {"minutes", 12.5}}),
       "The starting balance needs whole minutes"},
      {"work.holidays.import", Json::object({{"text", "Subject,Start Date\nNew Year,01/01/2027\n"}}),
       "This file is not an iCalendar calendar (.ics)"},
      {"work.holidays.import", Json::object({{"text", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"}}),
       "No holidays found in this calendar"},
  };
  WorkVault v;
  // Gives the refused calls something they could damage: the first case tries to put 1441 in place
  // of Tuesday's 480.
  v.run("work.schedule.set", schedule("2027-01-01"));
  const auto rev = v.state().rev();
  const auto count = v.state().recs().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const OpError e = v.failure(c.op, c.args);
    // The two calls that name a record the vault lacks get their own code. The message is made a
    // std::string because comparing two plain C strings would compare their addresses.
    EXPECT_EQ(e.code, c.message == std::string("No schedule starts on that date") ||
                              c.message == std::string("Absence not found")
                          ? "not-found"
                          : "invalid");
    EXPECT_EQ(e.message, c.message);
  }
  // Revision and record count show that nothing was committed. The Tuesday minutes below show that
  // the existing schedule was not altered in place, which the count alone would miss.
  EXPECT_EQ(v.state().rev(), rev);
  EXPECT_EQ(v.state().recs().size(), count);
  EXPECT_EQ(work::schedulesOf(v.state())[0].minutes[1], 480);
}

// No time is tracked on these two days, so the target is 2 × 480 = 960 minutes. Sick leave credits
// all of it and the balance is 0; once the absence is undone the balance is -960.
TEST(WorkOps, UndoOfAnAbsenceTakesItsCreditBack) {
  WorkVault v;
  v.run("work.schedule.set", schedule("2027-01-04"));
  const Json added = v.run("work.absence.add", Json::object({{"id", "flu"},
                                                             {"kind", "sick"},
                                                             {"from", "2027-01-04"},
                                                             {"to", "2027-01-05"},
                                                             {"note", "  Flu  "}}));
  EXPECT_TRUE(added["undoable"].get<bool>());
  ASSERT_FALSE(added["activity"].empty());
  // The short identifier given to the op is stored with the prefix of its kind, and the note is
  // trimmed.
  const Json* rec = v.state().record("absence:flu");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ((*rec)["note"], "Flu");
  EXPECT_EQ(v.balance("2027-01-04", "2027-01-05", "2027-01-05").balance, 0);
  v.undo(added);
  EXPECT_EQ(v.state().record("absence:flu"), nullptr);
  EXPECT_EQ(v.balance("2027-01-04", "2027-01-05", "2027-01-05").balance, -960);
}

// Undo has to bring back the 480 minutes that were overwritten. Removing the changed record would
// leave no target at all.
TEST(WorkOps, UndoOfAScheduleChangeBringsTheEarlierMinutesBack) {
  WorkVault v;
  v.run("work.schedule.set", schedule("2027-01-04"));
  const Json changed = v.run("work.schedule.set", schedule("2027-01-04", Json::array({240, 240, 240, 240, 240, 0, 0})));
  EXPECT_EQ(v.balance("2027-01-04", "2027-01-04", "2027-01-04").total.target, 240);
  v.undo(changed);
  EXPECT_EQ(v.balance("2027-01-04", "2027-01-04", "2027-01-04").total.target, 480);
}

// The Easter Monday stored by hand has its own identifier, yet the import recognises it, so a
// holiday is not matched by record identifier alone.
TEST(WorkOps, ImportingTheSameCalendarTwiceAddsNothing) {
  WorkVault v;
  v.run("work.holiday.add", Json::object({{"id", "easter"}, {"date", "2027-03-29"}, {"name", "Easter Monday"}}));
  // The plan is only worked out against the state here and stores nothing. The import below still
  // finds one holiday to add.
  const auto preview = work::holidayPreviewJson(work::planHolidayImport(v.state(), kHolidays));
  EXPECT_EQ(preview["added"], 1);
  EXPECT_EQ(preview["known"], 1);
  EXPECT_EQ(preview["holidays"][0],
            Json::parse(R"({"date":"2027-01-01","name":"New Year's Day","yearly":true,"known":false})"));
  const Json first = v.run("work.holidays.import", Json::object({{"text", kHolidays}}));
  EXPECT_EQ(first["toast"]["text"], "Imported 1 holiday");
  ASSERT_EQ(work::holidaysOf(v.state()).size(), 2u);
  EXPECT_EQ(v.state().record("holiday:2027-01-01-yearly")->at("source"), "ical");
  const auto rev = v.state().rev();
  // With nothing new to add, the op succeeds with an empty list of changes and the revision stays
  // where it was.
  const Json again = v.run("work.holidays.import", Json::object({{"text", kHolidays}}));
  EXPECT_TRUE(again["changes"].empty());
  EXPECT_EQ(v.state().rev(), rev);
  EXPECT_EQ(work::holidaysOf(v.state()).size(), 2u);
  // A later year's New Year's Day is known too, from the yearly rule.
  EXPECT_TRUE(work::holidayOn(work::holidaysOf(v.state())[1], "2031-01-01"));
  // Takes back the first import even though the op ran again since. Only the imported day goes;
  // the one added by hand stays.
  v.undo(first);
  EXPECT_EQ(work::holidaysOf(v.state()).size(), 1u);
}

// Both ops write to the one settings record, so the second must keep what the first stored. A
// starting balance may be negative, and an allowance may include half days.
TEST(WorkOps, StartingBalanceAndAllowanceLiveInTheWorkSettings) {
  WorkVault v;
  v.run("work.balance.start", Json::object({{"date", "2027-01-01"}, {"minutes", -45}}));
  v.run("work.allowance.set", Json::object({{"days", 24.5}}));
  const Json* rec = v.state().record("worktime:main");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ((*rec)["start"], Json::parse(R"({"date":"2027-01-01","minutes":-45})"));
  EXPECT_EQ(work::allowanceOf(v.state()), 24.5);
  // A null date clears the starting balance, so no minutes are needed with it.
  v.run("work.balance.start", Json::object({{"date", nullptr}}));
  EXPECT_FALSE(work::startBalanceOf(v.state()).has_value());
}

// A project without the mark counts as work, so records that lack the field keep their meaning.
TEST(WorkOps, ProjectsOfTodayStayValidAndMayBeMarked) {
  Json p = project("garden");
  EXPECT_TRUE(work::countsAsWork(p));
  p["notWorkTime"] = true;
  EXPECT_FALSE(work::countsAsWork(p));
  WorkVault v(std::vector<Json>{p});  // the vault validates with the mark
  EXPECT_NE(v.state().record("project:garden"), nullptr);
}

}  // namespace
}  // namespace sarn::worktest
