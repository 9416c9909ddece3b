// The time entry's rules: instants, minutes, money, billing locks, the running
// timer, the operation-level checks and the review of gaps and overlaps.
#include <gtest/gtest.h>

#include "records/op_error.h"
#include "time/entry_checks.h"
#include "time/entry_rules.h"
#include "time/instant.h"
#include "time_fixtures.h"

namespace sarn::time {
namespace {

using namespace sarn::timetest;

// Each text goes through both momentOf and checkInstant, so the two must agree on what counts as
// an instant. Seconds may be left out, but the offset may not, and it needs two-digit hours. A day
// that does not exist, such as 30 February, is refused instead of rolling over into March.
TEST(Instants, AcceptOnlyRealDatesClocksAndOffsets) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"2026-10-19T09:00:00+02:00", true}, {"2026-10-19T09:00+02:00", true}, {"2026-10-19T09:00:00Z", true},
      {"2026-10-19T09:00:00-05:30", true}, {"2026-02-30T09:00:00+01:00", false},
      {"2026-10-19T24:00:00+02:00", false}, {"2026-10-19T09:60:00+02:00", false},
      {"2026-10-19T09:00:00", false},      {"2026-10-19 09:00:00+02:00", false},
      {"2026-10-19T09:00:00+2:00", false}, {"2026-10-19", false}, {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(momentOf(c.text).has_value(), c.ok) << c.text;
    if (c.ok) {
      // A good text comes back exactly as written; it is not rewritten to UTC or padded with
      // seconds.
      EXPECT_EQ(checkInstant(Json(c.text), "start"), c.text);
    } else {
      try {
        checkInstant(Json(c.text), "start");
        // Reached only when checkInstant did not throw, so a bad text that is let through fails
        // the test by name.
        ADD_FAILURE() << c.text;
      } catch (const OpError& e) {
        EXPECT_EQ(e.code, "invalid");
        EXPECT_EQ(e.message, "A time needs its date, clock and offset");
        EXPECT_EQ(e.field, "start");
      }
    }
  }
  try {
    // A number instead of a string takes the same error path. Without a second argument the error
    // names the field "at".
    checkInstant(Json(42));
    ADD_FAILURE();
  } catch (const OpError& e) {
    EXPECT_EQ(e.field, "at");
  }
  // Offsets are applied: the same moment written in two zones.
  EXPECT_EQ(at("2026-10-19T09:00:00+02:00"), at("2026-10-19T07:00:00Z"));
}

TEST(EntryMinutes, MeasuresMomentsAndRoundsHalfUp) {
  // Removes the fixture's minutes so that hours is the only length on the entry; 1.25 hours must
  // then give 75 minutes.
  const Json hours = [] {
    Json e = duration("h", "2026-10-19", 0);
    e.erase("minutes");
    e["hours"] = 1.25;
    return e;
  }();
  // An empty now means no current time is known, and a running entry then counts 0 minutes. With a
  // now it is measured up to that moment, and a now before the start gives 0, not a negative
  // number.
  struct Case {
    const char* name;
    Json entry;
    Now now;
    double minutes;
  } cases[] = {
      {"across the autumn clock change",
       timed("a", "2026-10-25T23:30:00+02:00", "2026-10-26T00:30:00+01:00"), std::nullopt, 120},
      {"past midnight", timed("b", "2026-10-19T23:00:00+02:00", "2026-10-20T01:30:00+02:00"), std::nullopt, 150},
      {"89 seconds", timed("c", "2026-10-19T09:00:00+02:00", "2026-10-19T09:01:29+02:00"), std::nullopt, 1},
      {"29 seconds", timed("d", "2026-10-19T09:00:00+02:00", "2026-10-19T09:00:29+02:00"), std::nullopt, 0},
      {"running without now", timed("e", "2026-10-19T09:00:00+02:00", nullptr), std::nullopt, 0},
      {"running to now", timed("f", "2026-10-19T09:00:00+02:00", nullptr), at("2026-10-19T07:45:20Z"), 45},
      {"running, now before start", timed("g", "2026-10-19T09:00:00+02:00", nullptr), at("2026-10-19T06:00:00Z"), 0},
      {"duration only", duration("h", "2026-10-19", 90), std::nullopt, 90},
      {"hours, not rounded", hours, std::nullopt, 75},
  };
  // Lengths come from moments, not clock faces: 23:30 at +02:00 is 21:30 UTC and 00:30 at +01:00
  // is 23:30 UTC, hence 120 minutes where the clocks show 60. Seconds are rounded at the end: 89
  // seconds is 1.48 minutes and gives 1.
  for (const auto& c : cases) EXPECT_EQ(entryMinutes(c.entry, c.now), c.minutes) << c.name;

  EXPECT_EQ(roundHalfUp(1.4916), 1);
  // Pins the half itself: rounding halves to the nearest even number would give 0 here.
  EXPECT_EQ(roundHalfUp(0.5), 1);
  EXPECT_EQ(entryHours(hours), 1.25);
  EXPECT_EQ(entryHours(duration("m", "2026-10-19", 90)), 1.5);
}

TEST(Money, RatesAndBillableAmounts) {
  // Rates are cents per hour. At 8000, the 90 minutes below come to 1.5 x 8000 = 12000. The second
  // project has no rate field at all.
  auto state = stateOf({project("acme", 8000), project("free")});
  Json billable = timed("a", "2026-10-19T09:00:00+02:00", "2026-10-19T10:30:00+02:00", "x", "project:acme", true);
  EXPECT_EQ(effectiveRate(billable, *state), 8000);
  EXPECT_EQ(billableAmount(billable, *state), 12000);

  Json own = billable;
  // A rate on the entry wins over its project's rate: 1.5 x 5000 = 7500.
  own["rate"] = 5000;
  EXPECT_EQ(effectiveRate(own, *state), 5000);
  EXPECT_EQ(billableAmount(own, *state), 7500);

  Json unbilled = billable;
  // The project's rate still exists, but an entry that is not billable is worth 0.
  unbilled["billable"] = false;
  EXPECT_EQ(billableAmount(unbilled, *state), 0);

  Json free = timed("b", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "x", "project:free", true);
  EXPECT_EQ(effectiveRate(free, *state), 0);

  // Only the final amount is rounded: 20 minutes at 1 cent an hour is a third of a cent.
  Json third = duration("c", "2026-10-19", 20, "x", "project:acme");
  // The duration fixture sets billable to false, which would make both amounts 0 and hide the
  // rounding under test.
  third["billable"] = true;
  third["rate"] = 1;
  EXPECT_EQ(billableAmount(third, *state), 0);
  // This is the case that catches early rounding: a third of an hour rounded first would be 0
  // hours and give 0 cents instead of 1.
  third["rate"] = 2;
  EXPECT_EQ(billableAmount(third, *state), 1);  // 0.67 cents
}

TEST(Billing, InvoiceStatusDecidesAndLocksWithTheInvoiceNumber) {
  // A null number or year is left off the record instead of being stored as null. The scheduled
  // invoice has neither, so its lock message has to describe it in words.
  auto invoice = [](const std::string& key, const std::string& status, Json number, Json year) {
    Json i = stamped(Json::object({{"id", "invoice:" + key}, {"type", "invoice"}, {"slug", key}, {"title", nullptr},
                                   {"status", status}}));
    if (!number.is_null()) i["number"] = number;
    if (!year.is_null()) i["year"] = year;
    return i;
  };
  auto state = stateOf({invoice("d", "draft", 3, 2026), invoice("s", "scheduled", nullptr, nullptr),
                        invoice("i", "issued", 7, 2026), invoice("v", "void", 8, 2026)});
  // A null message means the case checks only the state. A missing or void invoice leaves the
  // entry unbilled, a draft claims it without locking, and scheduled or issued locks it.
  struct Case {
    const char* invoice;
    BillingState state;
    const char* message;
  } cases[] = {
      {"", BillingState::Unbilled, nullptr},
      {"invoice:gone", BillingState::Unbilled, nullptr},
      {"invoice:v", BillingState::Unbilled, nullptr},
      {"invoice:d", BillingState::Claimed, nullptr},
      {"invoice:s", BillingState::Locked, "On invoice the scheduled draft: void the invoice to change it"},
      {"invoice:i", BillingState::Locked, "On invoice 7/2026: void the invoice to change it"},
  };
  for (const auto& c : cases) {
    Json e = timed("a", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00");
    // The empty text stands for an entry with no invoice field at all, not for one holding an
    // empty id.
    if (*c.invoice) e["invoice"] = c.invoice;
    EXPECT_EQ(billingState(e, *state), c.state) << c.invoice;
    if (c.message) EXPECT_EQ(invoiceLockMessage(e, *state), c.message);
  }
}

TEST(RunningEntry, LatestStartWinsAndLabelsFallBack) {
  // The entry called done starts latest of the three, at 11:00, but has an end and so must not be
  // picked. Compared as text, 08:30Z would sort before 09:00+02:00, so the right answer depends on
  // comparing moments.
  auto state = stateOf({project("acme"),
                        timed("old", "2026-10-19T09:00:00+02:00", nullptr, ""),
                        timed("new", "2026-10-19T08:30:00Z", nullptr, "", "project:acme"),
                        timed("done", "2026-10-19T11:00:00+02:00", "2026-10-19T12:00:00+02:00")});
  RecordPtr r = runningEntry(*state);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["id"], "timeentry:new");  // 10:30 at +02:00 is later than 09:00
  // The label falls back from the description to the project's title and then to fixed words. Both
  // running entries have an empty description, and only this one has a project.
  EXPECT_EQ(timeLabel(*r, *state), "Project acme");
  EXPECT_EQ(timeLabel(*state->record("timeentry:old"), *state), "the timer");
  EXPECT_EQ(timeLabel(*state->record("timeentry:done"), *state), "Work");
  EXPECT_FALSE(runningEntry(*stateOf({})));

  EXPECT_EQ(withPrefix("abc", "timeentry"), "timeentry:abc");
  EXPECT_EQ(withPrefix("timeentry:abc", "timeentry"), "timeentry:abc");
  // An id that already carries another type's prefix is left alone, so the result is not certain
  // to be a time entry id.
  EXPECT_EQ(withPrefix("invoice:x", "timeentry"), "invoice:x");
}

TEST(CheckTimeEntry, RefusesEachBrokenRuleInOrder) {
  auto state = stateOf({project("acme")});
  // A valid entry with no project. Each case below changes as little of it as it can, so that the
  // expected rule is the one that answers.
  const Json base = timed("a", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00");
  // Copies base and applies the listed fields to the copy, so cases cannot affect each other. A
  // discarded value erases its key, and anything else, null included, is stored.
  auto with = [&base](std::initializer_list<std::pair<const char*, Json>> fields) {
    Json e = base;
    for (const auto& [k, v] : fields) {
      if (v.is_discarded()) e.erase(k);
      else e[k] = v;
    }
    return e;
  };
  // The marker for erasing a key. Null could not serve, because a null end is a real value that
  // means the entry is running.
  const Json drop(Json::value_t::discarded);
  // The cap grows with the days covered: 19 to 21 October is three days, so up to 3 x 1440 = 4320
  // minutes, and 2000 passes although 1441 on one day does not.
  Json multiDay = with({{"start", drop}, {"end", drop}, {"minutes", 2000}, {"dateTo", "2026-10-21"}});
  // A null code means the entry must pass; a null field means the error must not name one.
  struct Case {
    const char* name;
    Json entry;
    const char* code;
    const char* message;
    const char* field;
  } cases[] = {
      {"bad id", with({{"id", "todo:a"}}), "invalid", "Bad time entry id", nullptr},
      {"missing project", with({{"project", "project:gone"}}), "not-found", "project not found", nullptr},
      {"missing item", with({{"item", "item:gone"}}), "not-found", "Record not found", nullptr},
      {"billable without project", with({{"billable", true}}), "invalid", "Billable time needs a project", "project"},
      {"two lines", with({{"desc", "a\nb"}}), "invalid", "Keep the description to one line", "desc"},
      {"501 characters", with({{"desc", std::string(501, 'x')}}), "invalid", "Keep the description to one line", "desc"},
      {"bad date", with({{"date", "2026-02-30"}}), "invalid", "Bad date", "date"},
      {"range backwards", with({{"dateTo", "2026-10-18"}}), "invalid", "Bad date", "date"},
      {"end at start", with({{"end", "2026-10-19T09:00:00+02:00"}}), "invalid", "The end has to be after the start", "end"},
      {"end later once offsets apply", with({{"end", "2026-10-19T08:30:00+01:00"}}), nullptr, nullptr, nullptr},
      {"1441 minutes a day", with({{"start", drop}, {"end", drop}, {"minutes", 1441}}), "invalid",
       "That is more than 24 hours a day", "minutes"},
      {"0 minutes", with({{"start", drop}, {"end", drop}, {"minutes", 0}}), "invalid", "Log more than 0 minutes", "minutes"},
      {"fractional minutes", with({{"start", drop}, {"end", drop}, {"minutes", 1.5}}), "invalid",
       "That is more than 24 hours a day", "minutes"},
      {"2000 minutes over three days", multiDay, nullptr, nullptr, nullptr},
      {"0 hours", with({{"start", drop}, {"end", drop}, {"hours", 0}}), "invalid", "Hours must be more than 0", "hours"},
      {"fine", base, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    try {
      Json out = checkTimeEntry(*state, c.entry);
      EXPECT_EQ(c.code, nullptr) << c.name << " passed";
      // Passing entries come back with a slug cut from the id. The prefix "timeentry:" is 10
      // characters long.
      EXPECT_EQ(out["slug"], textOf(c.entry, "id").substr(10));
      EXPECT_TRUE(out["title"].is_null());
    } catch (const OpError& e) {
      // Has to be an ASSERT: it leaves the test before the lines below compare a string with a
      // null pointer.
      ASSERT_NE(c.code, nullptr) << c.name << ": " << e.message;
      EXPECT_EQ(e.code, c.code) << c.name;
      EXPECT_EQ(e.message, c.message) << c.name;
      EXPECT_EQ(e.field, c.field ? std::optional<std::string>(c.field) : std::nullopt) << c.name;
    }
  }
}

TEST(ReviewRange, GapsOverlapsAndMissingProjects) {
  // The archived date alone does not make the entry unassigned: reviewRange is given entries and a
  // set of project ids, and this project is missing from that set.
  Json archived = project("old");
  archived["archived"] = "2026-10-01T00:00:00";
  std::vector<Json> records = {
      project("acme"), archived,
      timed("a", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "A", "project:acme"),
      timed("b", "2026-10-19T09:30:00+02:00", "2026-10-19T09:45:00+02:00", "B", "project:acme"),
      timed("c", "2026-10-19T10:15:00+02:00", "2026-10-19T11:00:00+02:00", "C", "project:old"),
      // The next day: never compared with the entries of the 19th.
      timed("d", "2026-10-20T08:00:00+02:00", "2026-10-20T08:30:00+02:00", "D", "project:acme"),
      timed("e", "2026-10-20T08:30:00+02:00", "2026-10-20T09:00:00+02:00", "E", "project:acme"),
      duration("f", "2026-10-20", 30, "F", "project:acme"),
      timed("g", "2026-10-20T10:00:00+02:00", nullptr, "G"),
      timed("h", "2026-10-30T10:00:00+02:00", "2026-10-30T11:00:00+02:00", "out of range"),
  };
  auto state = stateOf(records);
  // Both dates belong to the range. The entry on the 30th lies outside it and must add to none of
  // the results.
  const Review r = reviewRange(recordsOfType(*state, "timeentry"), "2026-10-19", "2026-10-25", {"project:acme"});
  ASSERT_EQ(r.overlaps.size(), 1u);
  EXPECT_EQ((*r.overlaps[0].earlier)["id"], "timeentry:a");
  EXPECT_EQ((*r.overlaps[0].later)["id"], "timeentry:b");
  // The shared time is all of b, 09:30 to 09:45, and not the 30 minutes from b's start to a's end.
  EXPECT_EQ(r.overlaps[0].minutes, 15);
  ASSERT_EQ(r.gaps.size(), 1u);  // a is still the reference after b
  EXPECT_EQ((*r.gaps[0].earlier)["id"], "timeentry:a");
  EXPECT_EQ((*r.gaps[0].later)["id"], "timeentry:c");
  // From a's end at 10:00 to 10:15. Measured from b's end at 09:45 it would be 30. On the 20th, d
  // ends exactly when e starts, which is neither a gap nor an overlap.
  EXPECT_EQ(r.gaps[0].minutes, 15);
  EXPECT_EQ(r.manual, 1u);
  EXPECT_EQ(r.running, 1u);
  ASSERT_EQ(r.unassigned.size(), 2u);  // the archived project's entry and the running one without project
  EXPECT_EQ((*r.unassigned[0])["id"], "timeentry:c");
  EXPECT_EQ((*r.unassigned[1])["id"], "timeentry:g");

  // Exact fractional minutes across a clock change.
  auto zones = stateOf({timed("x", "2026-10-25T01:00:00+02:00", "2026-10-25T02:30:00+02:00"),
                        timed("y", "2026-10-25T02:00:30+01:00", "2026-10-25T04:00:00+01:00")});
  // x ends at 00:30 UTC and y starts at 01:00:30 UTC, which makes 30.5 minutes, though y's clock
  // time reads earlier than x's end. Review minutes are not rounded, unlike those of entryMinutes.
  const Review z = reviewRange(recordsOfType(*zones, "timeentry"), "2026-10-25", "2026-10-25", {});
  ASSERT_EQ(z.gaps.size(), 1u);
  EXPECT_DOUBLE_EQ(z.gaps[0].minutes, 30.5);
}

}  // namespace
}  // namespace sarn::time
