// The time operations, each committed through an open vault so the vault's
// own checks (one running timer, billable needs a project …) apply as well.
#include <gtest/gtest.h>

#include "records/op_error.h"
#include "time/entry_rules.h"
#include "time/time_text.h"
#include "time/views.h"
#include "support/zone.h"
#include "time_fixtures.h"

namespace sarn::time {
namespace {

using namespace sarn::timetest;

// The empty text stands for a result without a toast, so a missing one fails a comparison instead
// of throwing.
std::string toast(const Json& result) { return result.contains("toast") ? textOf(result["toast"], "text") : ""; }

// A second start either ends the running timer at its own time or, when it lies before that
// timer's start, is stored as a finished session. The tail of the test holds the refusals.
TEST(TimeStart, StopsTheRunningTimerOrRecordsALateStart) {
  struct Case {
    const char* name;
    const char* at;
    const char* toast;
    const char* oldEnd;  // the 09:00 entry's end afterwards (null: still running)
  } cases[] = {
      {"an hour later", "2026-10-19T10:00:00+02:00", "Started Next \u00b7 stopped First (1 h 00)",
       "2026-10-19T10:00:00+02:00"},
      {"30 seconds later", "2026-10-19T09:00:30+02:00", "Started Next", "2026-10-19T09:00:30+02:00"},
      {"earlier, from another device", "2026-10-19T08:30:00+02:00",
       "Added 08:30\u201309:00 from phone\u2019s timer", nullptr},
  };
  // Each case gets its own vault with First started at 09:00. A start at 10:00 closes it after 1 h
  // 00. One at 09:00:30 closes it too, but the toast leaves out a stop of under a minute. One at
  // 08:30 leaves First running.
  for (const auto& c : cases) {
    Vault v({project("acme")});
    v.run("time.start", args({{"id", "first"}, {"at", "2026-10-19T09:00:00+02:00"}, {"desc", "First"}}));
    const Json r = v.run("time.start", args({{"id", "next"}, {"at", c.at}, {"desc", "Next"}, {"device", "phone"}}));
    EXPECT_EQ(toast(r), c.toast) << c.name;
    EXPECT_TRUE(r["undoable"]) << c.name;
    const Json& first = *v.rec("timeentry:first");
    // A null end is how a running entry is stored, so the late start is expected to leave First
    // exactly in that form.
    EXPECT_EQ(first["end"], c.oldEnd ? Json(c.oldEnd) : Json()) << c.name;
    const Json& next = *v.rec("timeentry:next");
    EXPECT_EQ(next["start"], c.at) << c.name;
    EXPECT_EQ(next["date"], "2026-10-19");
    // The one timer is Next after a normal start, but still First when the start came late.
    EXPECT_EQ(v.runningCount(), 1u) << c.name;
    if (!c.oldEnd) {
      // The late session ends where the running one begins, 08:30 to 09:00, so the two do not
      // overlap.
      EXPECT_EQ(next["end"], "2026-10-19T09:00:00+02:00");
      EXPECT_FALSE(next.contains("device"));  // the late session is not that device's timer
    } else {
      EXPECT_EQ(next["device"], "phone");
    }
  }

  Vault v({});
  v.run("time.start", args({{"id", "a"}, {"at", "2026-10-19T09:00:00+02:00"}}));
  // The same instant is refused: it would close the running entry with no length, and it is not
  // early enough to count as a late start.
  EXPECT_EQ(failure(v, "time.start", args({{"id", "b"}, {"at", "2026-10-19T09:00:00+02:00"}})).message,
            "Stop time must be after the timer started");
  EXPECT_EQ(failure(v, "time.start", args({{"id", "b"}, {"at", "09:00"}})).message,
            "A time needs its date, clock and offset");
  // The time here would be a valid switch, so the unknown project alone causes the refusal. The
  // next call does the same for billable without a project.
  EXPECT_EQ(failure(v, "time.start", args({{"id", "b"}, {"at", "2026-10-19T10:00:00+02:00"}, {"project", "project:x"}})).message,
            "project not found");
  EXPECT_EQ(failure(v, "time.start", args({{"id", "b"}, {"at", "2026-10-19T10:00:00+02:00"}, {"billable", true}})).message,
            "Billable time needs a project");
  // None of the refused starts may have stopped the first timer on the way: an op that fails
  // changes nothing.
  EXPECT_EQ(v.runningCount(), 1u);
}

TEST(TimeStart, DefaultsBillableFromTheProjectRateAndDescFromTheItem) {
  // The title has spaces at both ends, to show that the description taken from it is trimmed.
  Json item = stamped(Json::object({{"id", "item:t"}, {"type", "item"}, {"slug", "t"}, {"title", "  Write report "},
                                    {"task", {{"status", "todo"}, {"done", nullptr}}}}));
  Vault v({project("paid", 9000), project("free"), item});
  v.run("time.start", args({{"id", "a"}, {"at", "2026-10-19T09:00:00+02:00"}, {"project", "project:paid"},
                            {"item", "item:t"}}));
  // No billable was given: the project's rate of 9000 makes it true, and the project without a
  // rate below makes it false.
  EXPECT_EQ((*v.rec("timeentry:a"))["billable"], true);
  EXPECT_EQ((*v.rec("timeentry:a"))["desc"], "Write report");
  // Nothing stops the first timer by hand; this start an hour later does it.
  v.run("time.start", args({{"id", "b"}, {"at", "2026-10-19T10:00:00+02:00"}, {"project", "project:free"}}));
  EXPECT_EQ((*v.rec("timeentry:b"))["billable"], false);
}

TEST(TimeStop, StopsOrAcknowledgesALateStop) {
  Vault v({});
  // Without an id the caller means whatever is running, so having nothing to stop is an error.
  EXPECT_EQ(failure(v, "time.stop", args({{"at", "2026-10-19T09:00:00+02:00"}})).message, "No timer is running");
  // With an id the caller names one certain timer. If that one no longer runs, the wish is already
  // met, so the op answers with a notice that cannot be undone instead of failing.
  const Json covered = v.run("time.stop", args({{"at", "2026-10-19T09:00:00+02:00"}, {"id", "gone"}}), "");
  EXPECT_EQ(toast(covered), "A stop from another device was already covered: the timer had moved on.");
  EXPECT_FALSE(covered["undoable"]);

  v.run("time.start", args({{"id", "a"}, {"at", "2026-10-19T09:00:00+02:00"}, {"desc", "Call"}}));
  // Timer a is running, but the stop names b. It must not end a, hence the empty list of changes.
  const Json other = v.run("time.stop", args({{"at", "2026-10-19T09:10:00+02:00"}, {"id", "b"}}), "phone");
  EXPECT_EQ(toast(other), "A stop from phone was already covered: the timer had moved on.");
  EXPECT_TRUE(other["changes"].empty());

  // After 59 seconds the exact end is kept, the toast gives no length, and the entry counts as 1
  // minute rather than 0.
  const Json quick = v.run("time.stop", args({{"at", "2026-10-19T09:00:59+02:00"}, {"id", "a"}}));
  EXPECT_EQ(toast(quick), "Saved a session under a minute");
  EXPECT_EQ((*v.rec("timeentry:a"))["end"], "2026-10-19T09:00:59+02:00");
  EXPECT_EQ(entryMinutes(*v.rec("timeentry:a")), 1);

  v.run("time.start", args({{"id", "c"}, {"at", "2026-10-19T10:00:00+02:00"}, {"desc", "Deep work"}}));
  // No id, so the running timer is taken. 10:00:00 to 11:05:59 shows as 1 h 05: the toast drops
  // the odd seconds rather than rounding up.
  EXPECT_EQ(toast(v.run("time.stop", args({{"at", "2026-10-19T11:05:59+02:00"}}))), "Stopped Deep work \u00b7 1 h 05");
}

// With some work done before the gap, the timer always ends where the gap begins. The choice
// decides whether the gap becomes an entry and whether a new timer goes on after it.
TEST(TimeIdle, SplitDiscardAndStop) {
  struct Case {
    const char* choice;
    const char* toast;
    bool away;
    bool next;
  } cases[] = {
      {"split", "Kept the away time as its own entry", true, true},
      {"discard", "Discarded the away time", false, true},
      {"discard-stop", "Stopped Focus when you left", false, false},
  };
  for (const auto& c : cases) {
    Vault v({project("acme")});
    v.run("time.start", args({{"id", "a"}, {"at", "2026-10-19T09:00:00+02:00"}, {"desc", "Focus"},
                              {"project", "project:acme"}, {"device", "laptop"}}));
    // Both new ids are passed for every choice, so the checks below also show that an id the
    // choice has no use for creates nothing.
    const Json r = v.run("time.idle", args({{"id", "a"}, {"gapFrom", "2026-10-19T10:00:00+02:00"},
                                            {"gapTo", "2026-10-19T10:40:00+02:00"}, {"choice", c.choice},
                                            {"next", "n"}, {"away", "w"}}));
    EXPECT_EQ(toast(r), c.toast);
    // The same for all three choices: the hour worked before the gap, 09:00 to 10:00, is kept.
    EXPECT_EQ((*v.rec("timeentry:a"))["end"], "2026-10-19T10:00:00+02:00");
    EXPECT_EQ(v.rec("timeentry:w") != nullptr, c.away) << c.choice;
    EXPECT_EQ(v.rec("timeentry:n") != nullptr, c.next) << c.choice;
    if (c.away) {
      const Json& away = *v.rec("timeentry:w");
      EXPECT_EQ(away["desc"], "Away");
      EXPECT_EQ(away["end"], "2026-10-19T10:40:00+02:00");
      // The away time is a finished entry and no device's timer, so it carries no device. The
      // entry that goes on does, as it takes over the running timer.
      EXPECT_FALSE(away.contains("device"));
    }
    if (c.next) {
      const Json& next = *v.rec("timeentry:n");
      // Starts at the end of the gap, not at its beginning, so the 40 minutes away are not counted
      // again as work.
      EXPECT_EQ(next["start"], "2026-10-19T10:40:00+02:00");
      EXPECT_TRUE(next["end"].is_null());
      EXPECT_EQ(next["desc"], "Focus");
      EXPECT_EQ(next["project"], "project:acme");
      EXPECT_EQ(next["device"], "laptop");
    }
    EXPECT_LE(v.runningCount(), 1u);
  }

  Vault v({});
  v.run("time.start", args({{"id", "a"}, {"at", "2026-10-19T09:00:00+02:00"}}));
  auto idle = [](const char* from, const char* to, const char* choice) {
    return args({{"id", "a"}, {"gapFrom", from}, {"gapTo", to}, {"choice", choice}, {"next", "n"}, {"away", "w"}});
  };
  // Keep writes nothing at all, so the same timer is still there, running since 09:00, for the
  // refusals that follow.
  EXPECT_TRUE(v.run("time.idle", idle("2026-10-19T09:10:00+02:00", "2026-10-19T09:20:00+02:00", "keep"))["changes"].empty());
  // The gap starts one minute before the timer did. The next call has a gap that ends where it
  // starts, which is refused with the same words.
  EXPECT_EQ(failure(v, "time.idle", idle("2026-10-19T08:59:00+02:00", "2026-10-19T09:20:00+02:00", "split")).message,
            "The away time is outside the timer");
  EXPECT_EQ(failure(v, "time.idle", idle("2026-10-19T09:30:00+02:00", "2026-10-19T09:30:00+02:00", "split")).message,
            "The away time is outside the timer");
  EXPECT_EQ(failure(v, "time.idle", idle("2026-10-19T09:10:00+02:00", "2026-10-19T09:20:00+02:00", "nap")).message,
            "Pick keep, discard, discard and stop, or split");
  // Stopped only now, because the calls above need a running timer. The gap in the next call would
  // have been accepted before this stop.
  v.run("time.stop", args({{"at", "2026-10-19T09:30:00+02:00"}}));
  EXPECT_EQ(failure(v, "time.idle", idle("2026-10-19T09:10:00+02:00", "2026-10-19T09:20:00+02:00", "split")).message,
            "That timer is not running");
}

// Away from the moment the timer started: nothing is left of the session
// before the away time, and each choice still does what it says and undoes.
TEST(TimeIdle, AwayTheWholeSession) {
  // When the gap starts at 09:00, the same instant as the timer, the part before it has no length.
  // The original entry is then removed instead of being kept with equal start and end.
  struct Case {
    const char* choice;
    const char* toast;
    bool away;
    bool next;
  } cases[] = {
      {"discard", "Discarded the away time", false, true},
      {"discard-stop", "Removed Focus: you were away the whole time", false, false},
      {"split", "Kept the away time as its own entry", true, true},
  };
  for (const auto& c : cases) {
    Vault v({project("acme")});
    v.run("time.start", args({{"id", "a"}, {"at", "2026-10-19T09:00:00+02:00"}, {"desc", "Focus"},
                              {"project", "project:acme"}, {"device", "laptop"}}));
    // A copy, not a reference, as the op removes this record and the undo is compared with it at
    // the end.
    const Json before = *v.rec("timeentry:a");
    const Json r = v.run("time.idle", args({{"id", "a"}, {"gapFrom", "2026-10-19T09:00:00+02:00"},
                                            {"gapTo", "2026-10-19T09:40:00+02:00"}, {"choice", c.choice},
                                            {"next", "n"}, {"away", "w"}}));
    EXPECT_EQ(toast(r), c.toast) << c.choice;
    EXPECT_TRUE(r["undoable"]) << c.choice;
    // Gone for every choice, even for split, where the time lives on in the away entry.
    EXPECT_EQ(v.rec("timeentry:a"), nullptr) << c.choice;
    EXPECT_EQ(v.rec("timeentry:w") != nullptr, c.away) << c.choice;
    EXPECT_EQ(v.rec("timeentry:n") != nullptr, c.next) << c.choice;
    if (c.away) {
      const Json& away = *v.rec("timeentry:w");
      EXPECT_EQ(away["desc"], "Away");
      EXPECT_EQ(away["start"], "2026-10-19T09:00:00+02:00");
      EXPECT_EQ(away["end"], "2026-10-19T09:40:00+02:00");
      // The away entry stays on the timer's project although its description becomes Away, so the
      // time still counts there.
      EXPECT_EQ(away["project"], "project:acme");
      EXPECT_FALSE(away.contains("device"));
    }
    if (c.next) {
      const Json& next = *v.rec("timeentry:n");
      EXPECT_EQ(next["start"], "2026-10-19T09:40:00+02:00");
      EXPECT_TRUE(next["end"].is_null());
      EXPECT_EQ(next["desc"], "Focus");
      EXPECT_EQ(next["project"], "project:acme");
      EXPECT_EQ(next["device"], "laptop");
    }
    // Exact counts here: discard and split leave the new timer running, discard-stop leaves none.
    EXPECT_EQ(v.runningCount(), c.next ? 1u : 0u) << c.choice;

    // One undo takes back the removal and whatever entries the op created together.
    v.undo(r);
    ASSERT_NE(v.rec("timeentry:a"), nullptr) << c.choice;
    // The whole record is compared, so the device, the project and the null end must all come back
    // as they were.
    EXPECT_EQ(*v.rec("timeentry:a"), before) << c.choice;
    EXPECT_EQ(v.rec("timeentry:w"), nullptr) << c.choice;
    EXPECT_EQ(v.rec("timeentry:n"), nullptr) << c.choice;
  }
}

// What a plain start takes up again: the entry stopped last, not the one
// with the latest start (which may lie in the future or be absurd).
TEST(ResumeEntry, TheEntryStoppedLast) {
  // Takes its record by value, so the one passed in stays as it is.
  const auto archived = [](Json r) {
    r["archived"] = true;
    return r;
  };
  // Noon at +02:00. Entries that end after this instant are passed over, as the case dated 2099
  // shows.
  const std::int64_t now = at("2026-10-19T12:00:00+02:00");
  // The cases fix the order of choice. An end of 09:30+00:00 is 11:30+02:00 and beats 11:00+02:00,
  // though as text it sorts lower. Equal ends fall back to the later start. A timed entry from the
  // 18th beats a logged one from the 19th, because entries without times are looked at only when
  // no timed one fits.
  struct Case {
    const char* name;
    std::vector<Json> recs;
    const char* desc;  // nullptr: none
  } cases[] = {
      {"stopped last beats started last",
       {timed("a", "2026-10-19T08:00:00+02:00", "2026-10-19T11:30:00+02:00", "long"),
        timed("b", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "short")},
       "long"},
      {"an entry in the future is passed over",
       {timed("a", "2026-10-19T08:00:00+02:00", "2026-10-19T09:00:00+02:00", "today"),
        timed("b", "2099-01-01T08:00:00+01:00", "2099-01-01T09:00:00+01:00", "future")},
       "today"},
      {"ends compare as instants, not as text",
       {timed("a", "2026-10-19T08:00:00+00:00", "2026-10-19T09:30:00+00:00", "utc"),
        timed("b", "2026-10-19T10:00:00+02:00", "2026-10-19T11:00:00+02:00", "local")},
       "utc"},
      {"the same end: the later start",
       {timed("a", "2026-10-19T08:00:00+02:00", "2026-10-19T10:00:00+02:00", "earlier start"),
        timed("b", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "later start")},
       "later start"},
      {"the running entry is not taken up",
       {timed("a", "2026-10-19T08:00:00+02:00", "2026-10-19T09:00:00+02:00", "done"),
        timed("b", "2026-10-19T11:00:00+02:00", nullptr, "running")},
       "done"},
      {"a timed entry before a logged one",
       {timed("a", "2026-10-18T08:00:00+02:00", "2026-10-18T09:00:00+02:00", "timed"),
        duration("b", "2026-10-19", 30, "logged")},
       "timed"},
      {"only logged entries: the latest date up to today",
       {duration("a", "2026-10-18", 30, "yesterday"), duration("b", "2027-10-18", 30, "next year")},
       "yesterday"},
      {"archived entries do not count",
       {timed("a", "2026-10-19T08:00:00+02:00", "2026-10-19T09:00:00+02:00", "kept"),
        archived(timed("b", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "archived"))},
       "kept"},
      {"nothing to take up", {}, nullptr},
  };
  for (const auto& c : cases) {
    const StatePtr state = stateOf(c.recs);
    // Today is passed beside the instant because a logged entry has only a date to compare:
    // 2026-10-18 fits, 2027-10-18 does not.
    const RecordPtr found = resumeEntry(*state, now, "2026-10-19");
    if (!c.desc) {
      EXPECT_EQ(found, nullptr) << c.name;
    } else {
      // Stops the test here, since the next line reads through the pointer.
      ASSERT_NE(found, nullptr) << c.name;
      EXPECT_EQ((*found)["desc"], c.desc) << c.name;
    }
  }
}

// Tries each op that could leave an end empty while another timer runs. What counts is the number
// of running timers afterwards, not which op refuses or with what words.
TEST(OneTimer, NoPathLeavesTwoTimersRunning) {
  Vault v({project("acme")});
  v.run("time.start", args({{"id", "a"}, {"at", "2026-10-19T09:00:00+02:00"}}));
  v.run("time.add", args({{"id", "done"}, {"fields", {{"start", "2026-10-19T07:00:00+02:00"},
                                                      {"end", "2026-10-19T08:00:00+02:00"}}}}));
  // The text of this record serves as the expected version for time.correct, so that attempt is
  // not turned away merely as stale.
  const Json done = *v.rec("timeentry:done");
  // Four ways in: a new entry with a null end, the end cleared by an edit, the end cleared by a
  // correction, and minutes set on an entry that has a start and an end.
  const std::pair<const char*, Json> attempts[] = {
      {"time.add", args({{"id", "b"}, {"fields", {{"start", "2026-10-19T10:00:00+02:00"}, {"end", nullptr}}}})},
      {"time.edit", args({{"id", "done"}, {"fields", {{"end", nullptr}}}})},
      {"time.correct", args({{"id", "done"}, {"expected", stringify(done)}, {"fields", {{"end", nullptr}}}})},
      {"time.edit", args({{"id", "done"}, {"fields", {{"minutes", 30}}}})},
  };
  for (const auto& [op, a] : attempts) {
    // An attempt may be refused or may go through in some harmless form; both are fine as long as
    // the count below holds. Any error other than OpError still fails the test.
    try {
      v.run(op, a);
    } catch (const OpError&) {
    }
    EXPECT_EQ(v.runningCount(), 1u) << op;
  }
  // A vault holding two running timers is refused as a whole.
  try {
    session::Session s;
    // Here the two timers come from stored records and not from an op, so the check has to happen
    // while opening.
    s.open(vaultOf({timed("x", "2026-10-19T09:00:00+02:00", nullptr), timed("y", "2026-10-19T10:00:00+02:00", nullptr)}),
           "time");
    // Reached only when the open did not throw, which would mean that two running timers were
    // accepted.
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Only one timer can run");
  }
}

// A correction carries the text of the entry as it was when the draft was opened, and goes through
// only if the stored entry still reads the same.
TEST(TimeCorrect, ConflictsArchivedRunningAndStartDate) {
  Json archived = timed("old", "2026-10-18T09:00:00+02:00", "2026-10-18T10:00:00+02:00");
  archived["archived"] = "2026-10-19T00:00:00";
  Vault v({archived, timed("a", "2026-10-19T09:00:00+02:00", "2026-10-19T10:00:00+02:00", "Draft")});
  v.run("time.start", args({{"id", "run"}, {"at", "2026-10-19T11:00:00+02:00"}}));
  // Reads the record at the moment of the call, so the correction at the end gets the current
  // text.
  auto expected = [&v](const char* id) { return stringify(*v.rec(id)); };
  struct Case {
    const char* name;
    const char* id;
    std::string expected;
    Json fields;
    const char* code;
    const char* message;
  } cases[] = {
      {"stale draft", "a", "{}", Json::object({{"desc", "x"}}), "conflict",
       "This entry changed. Your draft is still here; cancel and reopen it before editing."},
      {"archived", "old", expected("timeentry:old"), Json::object({{"desc", "x"}}), "invalid",
       "Restore this entry before editing."},
      {"running times", "run", expected("timeentry:run"), Json::object({{"start", "2026-10-19T10:00:00+02:00"}}),
       "invalid", "Stop the running timer before correcting its times."},
      {"another date", "a", expected("timeentry:a"),
       Json::object({{"date", "2026-10-20"}, {"start", "2026-10-19T08:00:00+02:00"}}), "invalid",
       "A timed entry belongs to its start date."},
  };
  // Apart from the stale draft, each case passes the matching text, so its refusal comes from the
  // rule it names. Only staleness has the code conflict; the others are invalid.
  for (const auto& c : cases) {
    const OpError e = failure(v, "time.correct", args({{"id", c.id}, {"expected", c.expected}, {"fields", c.fields}}));
    EXPECT_EQ(e.code, c.code) << c.name;
    EXPECT_EQ(e.message, c.message) << c.name;
  }
  // Moving the start to the previous day moves the date with it.
  const Json r = v.run("time.correct", args({{"id", "a"}, {"expected", expected("timeentry:a")},
                                             {"fields", {{"date", "2026-10-18"}, {"start", "2026-10-18T23:30:00+02:00"},
                                                         {"desc", "Fixed"}}}}));
  EXPECT_EQ((*v.rec("timeentry:a"))["date"], "2026-10-18");
  EXPECT_EQ((*v.rec("timeentry:a"))["desc"], "Fixed");
  // The activity names the entry by its new description, not by Draft.
  EXPECT_EQ(r["activity"][0]["text"], "Edited Fixed");
  EXPECT_FALSE(r.contains("toast"));
}

// A split is bound to two things the caller saw: the entry's text and a fingerprint of the rates
// involved. If either no longer matches, nothing is written.
TEST(TimeSplit, SplitsReviewedSessionsAndOneUndoRestoresIt) {
  Vault v({project("a", 6000), project("b", 12000),
           timed("s", "2026-10-19T09:00:00+02:00", "2026-10-19T11:00:00+02:00", "Build", "project:a", true)});
  const Json entry = *v.rec("timeentry:s");
  // Taken for the target project as well, because the second half moves to project b, whose rate
  // differs: 12000 against 6000.
  const std::string rates = rateFingerprint(v.state(), entry, "project:b");
  // Builds the arguments with everything right except what a case changes, so each refusal has a
  // single cause.
  auto split = [&](const char* newId, const char* at, const std::string& exp, const std::string& r) {
    return args({{"id", "timeentry:s"}, {"newId", newId}, {"expected", exp}, {"rates", r}, {"at", at},
                 {"project", "project:b"}});
  };
  const std::string exp = stringify(entry);
  // A new id must be well formed, differ from the entry's own and belong to no record of any type:
  // project:a is taken although it is no time entry. A split at 11:00, the very end, would leave a
  // second half without length.
  struct Case {
    const char* name;
    Json a;
    const char* message;
  } refusals[] = {
      {"stale", split("timeentry:n", "2026-10-19T10:00:00+02:00", "{}", rates), "The session changed. Review it again."},
      {"bad new id", split("timeentry:n n", "2026-10-19T10:00:00+02:00", exp, rates), "Choose a fresh session identity"},
      {"same id", split("timeentry:s", "2026-10-19T10:00:00+02:00", exp, rates), "Choose a fresh session identity"},
      {"taken id", split("project:a", "2026-10-19T10:00:00+02:00", exp, rates), "Choose a fresh session identity"},
      {"rates moved", split("timeentry:n", "2026-10-19T10:00:00+02:00", exp, "[]"),
       "Project rates changed. Review the split again."},
      {"at the end", split("timeentry:n", "2026-10-19T11:00:00+02:00", exp, rates),
       "The split must be strictly inside the recorded interval."},
  };
  // All refusals run on one vault, and the split below still uses the same expected text. Had one
  // of them touched the entry, that split would fail as stale.
  for (const auto& c : refusals) EXPECT_EQ(failure(v, "time.split", c.a).message, c.message) << c.name;

  const Json r = v.run("time.split", split("timeentry:n", "2026-10-19T10:00:00+02:00", exp, rates));
  EXPECT_EQ(toast(r), "Session split into two reviewed intervals");
  // The halves meet at 10:00, so the two hours stay two hours: 09:00 to 10:00 and 10:00 to 11:00.
  EXPECT_EQ((*v.rec("timeentry:s"))["end"], "2026-10-19T10:00:00+02:00");
  const Json& second = *v.rec("timeentry:n");
  EXPECT_EQ(second["start"], "2026-10-19T10:00:00+02:00");
  EXPECT_EQ(second["end"], "2026-10-19T11:00:00+02:00");
  EXPECT_EQ(second["project"], "project:b");
  EXPECT_EQ(second["desc"], "Build");
  // Description and billable carry over from the first half; only the project is replaced.
  EXPECT_EQ(second["billable"], true);
  EXPECT_FALSE(second.contains("device"));

  // Shortening the first half and creating the second are one step to undo.
  v.undo(r);
  EXPECT_EQ((*v.rec("timeentry:s"))["end"], "2026-10-19T11:00:00+02:00");
  EXPECT_EQ(v.rec("timeentry:n"), nullptr);
}

TEST(TimeAdd, QuickTextAndFields) {
  Json tagged = project("acme", 8000, "Acme Website");
  Vault v({tagged});
  // One vault for all texts. A range such as 9:00–10:30 gives a start and an end with the offset
  // of at, while a lone 1:30 is a length of 90 minutes. A date like 19. 10. is day before month
  // and takes its year from at. A hash word that fits no project becomes a tag, and a text with
  // nothing else left is described as Work. In the last case the hours are read and 45m stays in
  // the text.
  struct Case {
    const char* text;
    const char* at;
    Json expect;  // fields the new entry must hold
  } cases[] = {
      {"9:00\u201310:30 review #acme", "2026-10-19T15:00:00+02:00",
       {{"project", "project:acme"}, {"desc", "review"}, {"date", "2026-10-19"},
        {"start", "2026-10-19T09:00:00+02:00"}, {"end", "2026-10-19T10:30:00+02:00"}, {"billable", true}}},
      {"9 - 10:30 call", "2026-10-19T15:00:00Z", {{"desc", "call"}, {"start", "2026-10-19T09:00:00Z"}}},
      {"2h review call 19. 10.", "2026-10-25T15:00:00+01:00",
       {{"minutes", 120}, {"desc", "review call"}, {"date", "2026-10-19"}}},
      {"#misc 1h", "2026-10-19T15:00:00+02:00", {{"minutes", 60}, {"desc", "Work"}, {"tags", {"misc"}}}},
      // A #word of digits only names a ticket: it stays in the text and is no tag.
      {"2h fix #482 #acme", "2026-10-19T15:00:00+02:00",
       {{"minutes", 120}, {"desc", "fix #482"}, {"project", "project:acme"}, {"tags", Json::array()}}},
      // Durations as the duration field takes them; hours keep their grammar.
      {"call with Bob 30m #acme", "2026-10-19T15:00:00+02:00",
       {{"minutes", 30}, {"desc", "call with Bob"}, {"project", "project:acme"}}},
      {"30m call", "2026-10-19T15:00:00+02:00", {{"minutes", 30}, {"desc", "call"}}},
      {"standup 45 min", "2026-10-19T15:00:00+02:00", {{"minutes", 45}, {"desc", "standup"}}},
      {"1:30 design 19. 10.", "2026-10-25T15:00:00+01:00",
       {{"minutes", 90}, {"desc", "design"}, {"date", "2026-10-19"}}},
      {"1h30 workshop", "2026-10-19T15:00:00+02:00", {{"minutes", 90}, {"desc", "workshop"}}},
      {"1,5 h planning 45m", "2026-10-19T15:00:00+02:00", {{"minutes", 90}, {"desc", "planning 45m"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "q" + std::to_string(++n);
    v.run("time.add", args({{"id", id}, {"text", c.text}, {"at", c.at}}));
    const Json& e = *v.rec("timeentry:" + id);
    // Compares only the fields a case lists; others the entry holds are not looked at.
    for (auto it = c.expect.begin(); it != c.expect.end(); ++it) EXPECT_EQ(e[it.key()], it.value()) << c.text;
  }
  // Refused with one message: two bare hours, an end before its start, a text without a length, a
  // number without a unit, a range over midnight and a length of zero. The id can be reused
  // because no entry is made.
  for (const char* bad : {"9-10 call", "10:30-9:00 x", "review call", "call 45", "22:00-01:00 late", "0m x"})
    EXPECT_EQ(failure(v, "time.add", args({{"id", "bad"}, {"text", bad}})).message,
              "Write it like 2h review call 19. 10. or 9:00\u201310:30 review")
        << bad;

  // Read on a form's date: a text without its own date logs there, each end
  // with the offset of its own wall time (the clocks went back at 03:00).
  {
    // These calls pass no at, so the offsets have to come from the zone, which is fixed here to
    // keep the result the same on any machine.
    sarn::testing::ZoneGuard zone("Europe/Ljubljana");
    v.run("time.add", args({{"id", "d1"}, {"text", "1:30-4:00 night shift #acme #ops"}, {"date", "2026-10-25"}}));
    const Json& e = *v.rec("timeentry:d1");
    // The clock shows 1:30 to 4:00, but with +02:00 at the start and +01:00 at the end the shift
    // lasts 3.5 hours. One offset for both would lose the hour.
    EXPECT_EQ(e["start"], "2026-10-25T01:30:00+02:00");
    EXPECT_EQ(e["end"], "2026-10-25T04:00:00+01:00");
    EXPECT_EQ(e["project"], "project:acme");
    EXPECT_EQ(e["tags"], Json::array({"ops"}));
    EXPECT_EQ(e["desc"], "night shift");
    // The text's own date, 2 March, wins over the form's. The form's date is only for texts that
    // name none.
    v.run("time.add", args({{"id", "d2"}, {"text", "1h notes 2. 3."}, {"date", "2026-10-25"}}));
    EXPECT_EQ((*v.rec("timeentry:d2"))["date"], "2026-03-02");
    // Has the shape of a date but no such day exists. It is refused, not carried over into March.
    EXPECT_EQ(failure(v, "time.add", args({{"id", "d3"}, {"text", "1h x"}, {"date", "2026-02-30"}})).message,
              "Bad date");
    // The form's own fields beside the text: tags join, billable wins.
    v.run("time.add", args({{"id", "d4"}, {"text", "9:00-10:00 review #acme #x"}, {"date", "2026-10-26"},
                            {"fields", {{"tags", {"x", "y"}}, {"billable", false}}}}));
    const Json& f = *v.rec("timeentry:d4");
    EXPECT_EQ(f["tags"], Json::array({"x", "y"}));
    EXPECT_EQ(f["billable"], false);
    EXPECT_EQ(f["start"], "2026-10-26T09:00:00+01:00");
  }

  const Json logged = v.run("time.add", args({{"id", "f"}, {"project", "project:acme"},
                                              {"fields", {{"minutes", 90}, {"desc", " Plan "}, {"date", "2026-10-19"}}}}));
  // 90 minutes at 8000 cents an hour is 1.5 × 8000 = 12000 cents, shown as 120,00 €.
  EXPECT_EQ(toast(logged), "Logged 1,5 h \u00b7 120,00 \u20ac");
  // The description was given with spaces around it and is shown trimmed.
  EXPECT_EQ(logged["activity"][0]["text"], "Logged 1,5 h \u00b7 120,00 \u20ac: Plan");
  EXPECT_EQ(logged["activity"][0]["subject"], "project:acme");

  // The field names the input to fill in or correct: a lone start points to the end and a lone end
  // to the start. 1441 is one minute over 24 × 60 = 1440.
  struct Refusal {
    Json fields;
    const char* message;
    const char* field;
  } refusals[] = {
      {{{"start", "2026-10-19T09:00:00+02:00"}}, "Give both a start and an end", "end"},
      {{{"end", "2026-10-19T09:00:00+02:00"}}, "Give both a start and an end", "start"},
      {{{"desc", "x"}}, "How long? Give minutes, or a start and an end", "minutes"},
      {{{"minutes", -5}}, "Log more than 0 minutes", "minutes"},
      {{{"minutes", 1441}}, "That is more than 24 hours a day", "minutes"},
  };
  for (const auto& r : refusals) {
    const OpError e = failure(v, "time.add", args({{"id", "r"}, {"fields", r.fields}}));
    EXPECT_EQ(e.message, r.message);
    EXPECT_EQ(e.field, r.field);
  }
}

TEST(TimerText, HashWordsPickAProjectOrStayTags) {
  // Has no rate and carries a tag, shop, that differs from its slug, so #web in the cases can only
  // match by slug.
  Json slugOnly = project("web", nullptr, "Web Shop");
  slugOnly["tag"] = "shop";
  Vault v({project("acme", 8000, "Acme Website"), slugOnly});
  // The first hash word that fits a project, in any letter case, picks it and leaves the text; a
  // later one stays as a tag, as #acme does after #web. Tags keep their case, so nowhere and
  // Nowhere are two. A hash inside a word, alone, or before digits only is plain text. desc keeps
  // the tag words and the inner spacing, while quickDesc drops the words and closes the gaps.
  struct Case {
    const char* text;
    Json expect;
  } cases[] = {
      {"review #acme", {{"desc", "review"}, {"project", "project:acme"}, {"tags", Json::array()}, {"quickDesc", "review"}}},
      {"#ACME  fix #urgent bug",
       {{"desc", "fix #urgent bug"}, {"project", "project:acme"}, {"tags", {"urgent"}}, {"quickDesc", "fix bug"}}},
      {"deploy #web #acme",
       {{"desc", "deploy #acme"}, {"project", "project:web"}, {"tags", {"acme"}}, {"quickDesc", "deploy"}}},
      {"plan #nowhere  and #Nowhere",
       {{"desc", "plan #nowhere  and #Nowhere"}, {"tags", {"nowhere", "Nowhere"}}, {"quickDesc", "plan and"}}},
      {"C# notes #", {{"desc", "C# notes #"}, {"tags", Json::array()}, {"quickDesc", "C# notes #"}}},
      {"Review PR #482", {{"desc", "Review PR #482"}, {"tags", Json::array()}, {"quickDesc", "Review PR #482"}}},
      {"#482 and #acme fix",
       {{"desc", "#482 and fix"}, {"project", "project:acme"}, {"tags", Json::array()}, {"quickDesc", "#482 and fix"}}},
  };
  // Whole objects are compared, so where no project is picked the key has to be absent, not null.
  for (const auto& c : cases)
    EXPECT_EQ(parseTimerText(c.text, v.state()).toJson(), c.expect) << c.text;
}

TEST(FitDescription, CutsAfterFiveHundredCharactersAndSaysHowManyWereLeftOut) {
  const std::string face = "\U0001F600";  // two UTF-16 units, as the web view counts
  // Kept counts bytes and leftOut counts UTF-16 units. They differ for the face, which is 4 bytes
  // but 2 units: 499 letters and a face make 501 units, yet 2 are left out, because cutting 1
  // would break the face in half.
  struct Case {
    std::string text;
    std::size_t kept;  // bytes kept
    std::size_t leftOut;
    const char* message;
  } cases[] = {
      {std::string(500, 'a'), 500, 0, ""},
      {std::string(2000, 'a'), 500, 1500, "Descriptions hold up to 500 characters: 1500 were left out"},
      {std::string(501, 'a'), 500, 1, "Descriptions hold up to 500 characters: 1 was left out"},
      // A character is never split: the face at units 500-501 goes whole.
      {std::string(499, 'a') + face, 499, 2, "Descriptions hold up to 500 characters: 2 were left out"},
  };
  for (const auto& c : cases) {
    const FittedText fit = fitDescription(c.text);
    // What is kept is always the beginning of the text, unchanged, with nothing added to mark the
    // cut.
    EXPECT_EQ(fit.text, c.text.substr(0, c.kept));
    EXPECT_EQ(fit.leftOut, c.leftOut);
    EXPECT_EQ(fit.message, c.message);
  }
}

// Only the status varies, as that decides whether entries on the invoice are locked. Number 4 and
// year 2026 are what the lock message shows as 4/2026.
Json invoiceRecord(const std::string& status) {
  return stamped(Json::object({{"id", "invoice:i"}, {"type", "invoice"}, {"slug", "i"}, {"title", nullptr},
                               {"status", status}, {"number", 4}, {"year", 2026},
                               {"issueDate", "2026-10-20"}, {"dueDate", "2026-11-03"},
                               {"lines", Json::array({{{"desc", "Work"}, {"sub", ""}, {"qty", 1}, {"unit", "h"},
                                                       {"price", 5000}}})},
                               {"category", "services"}, {"billTo", nullptr}, {"printedParty", nullptr},
                               {"payments", Json::array()}, {"reminded", nullptr}}));
}

TEST(TimeEditAndRemove, FieldsLocksAndBatches) {
  Json billed = duration("locked", "2026-10-19", 30, "Billed", "project:a");
  // This link to the invoice is what locks the entry; the same record goes into both vaults below,
  // with the invoice issued in one and void in the other.
  billed["invoice"] = "invoice:i";
  {
    Vault v({project("a", 5000), invoiceRecord("issued"), duration("e", "2026-10-19", 30, "Plan", "project:a"), billed});
    // Made billable first, so that taking the project away on its own breaks the rule in the next
    // call.
    v.run("time.edit", args({{"id", "e"}, {"fields", {{"billable", true}}}}));
    EXPECT_EQ(failure(v, "time.edit", args({{"id", "e"}, {"fields", {{"project", nullptr}}}})).message,
              "Billable time needs a project");
    // The same removal passes when billable goes to false in the same edit: the rule is applied to
    // the entry as it ends up. The null removes the project key altogether, and the minutes given
    // as text are stored as a number.
    v.run("time.edit", args({{"id", "e"}, {"fields", {{"project", nullptr}, {"billable", false}, {"minutes", "45"}}}}));
    EXPECT_FALSE(v.rec("timeentry:e")->contains("project"));
    EXPECT_EQ((*v.rec("timeentry:e"))["minutes"], 45);

    // The free entry comes first in the list, so deleting one by one would already have removed it
    // when the locked one is reached.
    const OpError lock = failure(v, "time.remove", args({{"ids", {"e", "locked"}}}));
    EXPECT_EQ(lock.code, "locked");
    EXPECT_EQ(lock.message, "On invoice 4/2026: void the invoice to change it");
    EXPECT_NE(v.rec("timeentry:e"), nullptr);  // nothing of the batch was deleted
    EXPECT_EQ(failure(v, "time.edit", args({{"id", "locked"}, {"fields", {{"desc", "x"}}}})).code, "locked");
    EXPECT_EQ(failure(v, "time.remove", args({{"ids", Json::array()}})).message, "Pick the entries to delete");
    // Relies on the edit above having taken the project off this entry: one without a project is
    // refused the same way as one from another project.
    EXPECT_EQ(failure(v, "time.invoice", args({{"project", "project:a"}, {"ids", {"e"}}, {"invoice", "n"}})).message,
              "Plan belongs to another project");
  }
  {
    // The same billed entry, but a void invoice no longer holds it.
    Vault v({project("a", 5000), invoiceRecord("void"), duration("e", "2026-10-19", 30, "Plan", "project:a"), billed});
    // Ids are taken both bare and with the timeentry: prefix, here mixed in one call.
    const Json r = v.run("time.remove", args({{"ids", {"e", "timeentry:locked"}}}));
    EXPECT_EQ(toast(r), "Deleted 2 entries");
    // The activity has one line per entry, in the order the ids were given, while the toast counts
    // them together.
    EXPECT_EQ(r["activity"][1]["text"], "Deleted Billed");
    EXPECT_EQ(v.rec("timeentry:locked"), nullptr);
  }
}

TEST(HoursLines, AddSetAndDeleteByTheCallersKey) {
  // A rate of 0 counts as no rate, so the second project cannot take hours.
  Vault v({project("client", 10000), project("free", 0)});
  EXPECT_EQ(failure(v, "hours.add", args({{"project", "project:free"}, {"id", "k"}, {"text", "2h x"}})).message,
            "Set an hourly rate first: hours are for client work");
  EXPECT_EQ(failure(v, "hours.add", args({{"project", "project:client"}, {"id", "k"}, {"text", "no hours"}})).message,
            "Write it like 2h review call 19. 10.");
  // The entry's id is built from the project's slug and the caller's key, made lower case with a
  // dash for the space. The amount is 1.5 × 10000 cents = 150,00 €.
  const Json first = v.run("hours.add", args({{"project", "project:client"}, {"id", "Week 42"}, {"text", "1,5h review"}}));
  EXPECT_EQ(toast(first), "Logged 1,5 h \u00b7 150,00 \u20ac");
  // The same key again is no error and overwrites nothing: the second entry gets the id with -2 at
  // the end.
  v.run("hours.add", args({{"project", "project:client"}, {"id", "Week 42"}, {"fields", {{"hours", 2}, {"date", "2026-10-19"}}}}));
  ASSERT_NE(v.rec("timeentry:client-week-42"), nullptr);
  ASSERT_NE(v.rec("timeentry:client-week-42-2"), nullptr);
  // The caller's key is stored as it was written, because the id has lost its capital and its
  // space.
  EXPECT_EQ((*v.rec("timeentry:client-week-42"))["legacy"], Json::object({{"project", "project:client"}, {"id", "Week 42"}}));

  // Both entries carry this key. The change goes to the first one, and so does the delete below,
  // which is why the second is still there at the end.
  v.run("hours.set", args({{"project", "project:client"}, {"id", "Week 42"}, {"fields", {{"hours", 3}}}}));
  EXPECT_EQ((*v.rec("timeentry:client-week-42"))["hours"], 3);
  EXPECT_EQ(toast(v.run("hours.delete", args({{"project", "project:client"}, {"id", "Week 42"}}))), "Deleted 1 entry");
  EXPECT_EQ(v.rec("timeentry:client-week-42"), nullptr);
  EXPECT_NE(v.rec("timeentry:client-week-42-2"), nullptr);
  EXPECT_EQ(failure(v, "hours.set", args({{"project", "project:client"}, {"id", "nope"}, {"fields", Json::object()}})).message,
            "Entry not found");
}

}  // namespace
}  // namespace sarn::time
