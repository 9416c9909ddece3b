/*
 * Pins down the rules checkTimeEntries enforces on a list of records, along with the exact message
 * for each failure. Records come from the shared fixtures, have a few fields changed and go
 * through invariantError, which turns a thrown VaultError into its text so that passing and
 * failing cases compare alike. The first test runs a table of single entries; the other two cover
 * rules that span several records: the running timer and the project reference.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "time/entry_invariants.h"
#include "vault/vault_error.h"

namespace sarn {
namespace {

using namespace sarn::testing;

// An empty string means the check passed. Other exception types are not caught, so they fail the
// test instead of passing for a message.
std::string invariantError(const Json& records) {
  try {
    checkTimeEntries(records);
    return "";
  } catch (const VaultError& e) {
    return e.what();
  }
}

// States its length as 90 minutes and has no clock times. Start and end are erased, not set to
// null, because a null end still counts as present: the "duration with an end" case expects an
// error for it.
Json durationEntry(const std::string& key) {
  Json e = timeEntry(key);
  e.erase("start");
  e.erase("end");
  e["minutes"] = 90;
  return e;
}

TEST(CheckTimeEntries, EachInvariantHasItsMessage) {
  struct Case {
    const char* name;
    std::function<Json()> entry;
    const char* message;
  };
  auto with = [](Json e, const std::function<void(Json&)>& edit) { return edited(std::move(e), edit); };
  const Case cases[] = {
      {"completed timed entry", [] { return timeEntry("a"); }, ""},
      {"running entry", [&] { return with(timeEntry("a"), [](Json& e) { e["end"] = nullptr; }); }, ""},
      {"billable not a boolean", [&] { return with(timeEntry("a"), [](Json& e) { e.erase("billable"); }); },
       "Invalid time entry"},
      {"41 tags",
       [&] { return with(timeEntry("a"), [](Json& e) { e["tags"] = std::vector<std::string>(41, "t"); }); },
       "Invalid time entry"},
      {"40 tags of 80 characters",
       [&] {
         // Meets both limits exactly: 40 tags and 80 characters pass, while 41 tags or 81
         // characters fail in the neighbouring cases.
         return with(timeEntry("a"), [](Json& e) { e["tags"] = std::vector<std::string>(40, std::string(80, 't')); });
       },
       ""},
      {"a tag of 81 characters",
       [&] { return with(timeEntry("a"), [](Json& e) { e["tags"] = {std::string(81, 't')}; }); },
       "Invalid time entry"},
      {"a tag that is a number", [&] { return with(timeEntry("a"), [](Json& e) { e["tags"] = {1}; }); },
       "Invalid time entry"},
      {"date not a real day", [&] { return with(timeEntry("a"), [](Json& e) { e["date"] = "2026-02-30"; }); },
       "Invalid time entry"},
      {"missing project", [&] { return with(timeEntry("a"), [](Json& e) { e["project"] = "project:gone"; }); },
       "Missing time project"},
      {"billable without project", [&] { return with(timeEntry("a"), [](Json& e) { e["billable"] = true; }); },
       "Billable time needs a project"},
      {"range ending before it starts",
       [&] { return with(durationEntry("a"), [](Json& e) { e["dateTo"] = "2026-10-18"; }); },
       "Invalid time range"},
      {"start without offset",
       [&] { return with(timeEntry("a"), [](Json& e) { e["start"] = "2026-10-19T09:00:00"; }); },
       "Invalid timed entry"},
      {"start on a day that does not exist",
       [&] { return with(timeEntry("a"), [](Json& e) { e["start"] = "2026-02-30T09:00:00Z"; }); },
       "Invalid timed entry"},
      {"timed entry without end", [&] { return with(timeEntry("a"), [](Json& e) { e.erase("end"); }); },
       "Invalid timed entry"},
      {"timed entry with minutes", [&] { return with(timeEntry("a"), [](Json& e) { e["minutes"] = 60; }); },
       "Invalid timed entry"},
      {"end equal to start",
       [&] { return with(timeEntry("a"), [](Json& e) { e["end"] = "2026-10-19T07:00:00Z"; }); },
       "Invalid time end"},
      {"end not an instant", [&] { return with(timeEntry("a"), [](Json& e) { e["end"] = "10:00"; }); },
       "Invalid time end"},
      {"across the clock change",
       [&] {
         // The offsets matter: 23:30+02:00 is 21:30 UTC and 00:30+01:00 is 23:30 UTC, so two hours
         // pass although the wall clocks differ by one.
         return with(timeEntry("a"), [](Json& e) {
           e["date"] = "2026-10-25";
           e["start"] = "2026-10-25T23:30:00+02:00";
           e["end"] = "2026-10-26T00:30:00+01:00";
         });
       },
       ""},
      {"1440 minutes", [&] { return with(durationEntry("a"), [](Json& e) { e["minutes"] = 1440; }); }, ""},
      {"2000 minutes over three days",
       [&] {
         // The range covers three days, yet the limit stays at 1440 minutes for the whole entry.
         return with(durationEntry("a"), [](Json& e) {
           e["minutes"] = 2000;
           e["dateTo"] = "2026-10-21";
         });
       },
       "Invalid time duration"},
      {"fractional minutes", [&] { return with(durationEntry("a"), [](Json& e) { e["minutes"] = 1.5; }); },
       "Invalid time duration"},
      {"24 hours",
       [&] {
         // Minutes go first so that hours are the entry's one duration. 24 hours equal the 1440
         // minutes accepted above; 24.5 hours would be 1470.
         return with(durationEntry("a"), [](Json& e) {
           e.erase("minutes");
           e["hours"] = 24;
         });
       },
       ""},
      {"24.5 hours",
       [&] {
         return with(durationEntry("a"), [](Json& e) {
           e.erase("minutes");
           e["hours"] = 24.5;
         });
       },
       "Invalid time duration"},
      {"duration with an end", [&] { return with(durationEntry("a"), [](Json& e) { e["end"] = nullptr; }); },
       "Invalid time duration"},
      {"no duration at all", [&] { return with(durationEntry("a"), [](Json& e) { e.erase("minutes"); }); },
       "Invalid time duration"},
  };
  for (const auto& c : cases) {
    // Project p is present in each case, so the entry naming project:gone fails on its own
    // reference and not for want of projects.
    Json records = Json::array({project("p"), c.entry()});
    EXPECT_EQ(invariantError(records), c.message) << c.name;
  }
}

TEST(CheckTimeEntries, OneTimerAtMostEvenWhenArchived) {
  Json a = timeEntry("a"), b = timeEntry("b"), c = timeEntry("c");
  a["end"] = nullptr;
  b["end"] = nullptr;
  b["archived"] = "2026-10-20T00:00:00";
  EXPECT_EQ(invariantError(Json::array({a, c})), "");
  EXPECT_EQ(invariantError(Json::array({a, b, c})), "Only one timer can run");
  // Per-entry rules come first, whatever the order of the entries.
  c["billable"] = 1;
  // The bad entry comes last, after two running timers, and its error is still the one reported.
  EXPECT_EQ(invariantError(Json::array({a, b, c})), "Invalid time entry");
}

TEST(CheckTimeEntries, AnArchivedProjectStillCounts) {
  Json p = project("p");
  p["archived"] = "2026-10-20T00:00:00";
  Json e = timeEntry("a");
  e["project"] = "project:p";
  e["billable"] = true;
  // The entry stands before its project, so the reference has to resolve whatever the order of the
  // records.
  EXPECT_EQ(invariantError(Json::array({e, p})), "");
  // Only a project record counts as a project.
  Json other = baseRecord("item:p", "item", "Not a project");
  e["project"] = "item:p";
  EXPECT_EQ(invariantError(Json::array({e, other})), "Missing time project");
}

}  // namespace
}  // namespace sarn
