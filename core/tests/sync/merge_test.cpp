// Two devices edit apart and then take in each other's logs: both end with
// the same vault, the later stamp winning per field, and the rules repaired
// where the merge broke them.
#include <random>

#include "sync/repairs.h"
#include "sync_fixtures.h"
#include "time/entry_invariants.h"
#include "time/time_fixtures.h"

namespace sarn::synctest {
namespace {

using sarn::timetest::project;
using sarn::timetest::stateOf;
using sarn::timetest::timed;

// The cases write their times with +01:00, where this moment is 09:00.
constexpr std::int64_t kMonday = 1798963200000;  // 2027-01-04T08:00:00Z

// Each call builds the records anew, so devices start equal without sharing a state. The entry e1
// has a start and an end, while e2 has a day and 30 minutes; the repair cases depend on that
// difference.
StatePtr base() {
  Json settings{{"id", "settings:main"}, {"type", "settings"}, {"slug", "main"}, {"title", "Settings"}};
  // The folder new projects go into.
  Json projects{{"id", "folder:wiki-projects"}, {"type", "folder"}, {"slug", "wiki-projects"}, {"title", "Projects"},
                {"tree", "wiki"}, {"parent", nullptr}, {"dir", "projects"}, {"locked", true}, {"role", "wiki-projects"}};
  auto home = [](const std::string& key, const std::string& title, const std::string& role) {
    return Json{{"id", "folder:" + key}, {"type", "folder"}, {"slug", key}, {"title", title}, {"tree", "wiki"},
                {"parent", nullptr}, {"dir", key}, {"locked", true}, {"role", role}};
  };
  return stateOf({settings, projects, home("people", "People", "people"), home("places", "Places", "wiki-places"), project("alpha"), project("beta", 9000),
                  timed("e1", "2027-01-04T08:00:00+01:00", "2027-01-04T08:30:00+01:00", "Mail"),
                  sarn::timetest::duration("e2", "2027-01-04", 30, "Calls")});
}

// Gives null for a record the state does not hold. Checks for a removal compare with nullptr, and
// the others dereference the result directly.
const Json* rec(const Device& d, const std::string& id) { return d.state->record(id); }

// The year is fixed, so two invoices clash as soon as they are given the same number: 3 reads as
// 3/2027 in the notice.
Json invoice(const std::string& key, int number) {
  return Json{{"id", "invoice:" + key}, {"type", "invoice"}, {"slug", key}, {"title", "Invoice " + key},
              {"status", "issued"}, {"number", number}, {"year", 2027}, {"project", "project:beta"}};
}

// Joined into one text so that a case can look for part of a notice without knowing its position
// or what else was reported.
std::string allNotices(const Device& d) {
  std::string all;
  for (const auto& n : d.notices) all += n + "\n";
  return all;
}

TEST(SyncMerge, TwoDevicesConvergeAndRepairWhatTheMergeBroke) {
  // The lambdas below capture nothing and so convert to plain function pointers. A case can
  // therefore work only on the devices passed to it, and nothing carries over from one case to the
  // next.
  struct Case {
    const char* name;
    void (*apart)(Device& a, Device& b);  // what each does while apart (a first, then b: b's stamps are later)
    void (*check)(const Device& a);
    const char* notice;  // in the notices of one of the two, or ""
  } cases[] = {
      {"edit against edit: the later edit wins",
       [](Device& a, Device& b) {
         // The merge decides per field. Both devices edit desc, where B's later stamp wins, but
         // only A edits tags, so that edit survives beside B's text.
         a.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"desc", "From A"}}}});
         b.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"desc", "From B"}}}});
         a.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"tags", {"a"}}}}});
       },
       [](const Device& a) {
         EXPECT_EQ((*rec(a, "timeentry:e1"))["desc"], "From B");
         EXPECT_EQ((*rec(a, "timeentry:e1"))["tags"], Json({"a"}));
       },
       ""},
      {"edit against removal: a later edit does not bring the entry back",
       [](Device& a, Device& b) {
         // Whether a record exists has its own stamp, apart from those of its fields. B's later
         // desc does not touch that mark, so the removal holds.
         a.local("time.remove", {{"ids", {"timeentry:e1"}}});
         b.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"desc", "Edited after"}}}});
       },
       [](const Device& a) { EXPECT_EQ(rec(a, "timeentry:e1"), nullptr); }, ""},
      {"removal against an older edit",
       [](Device& a, Device& b) {
         b.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"desc", "Edited before"}}}});
         // B's clock runs half a second ahead, so A's is moved on a minute to make the removal the
         // later change.
         a.wall += 60000;
         a.local("time.remove", {{"ids", {"timeentry:e1"}}});
       },
       [](const Device& a) { EXPECT_EQ(rec(a, "timeentry:e1"), nullptr); }, ""},
      {"two running timers: the later start runs, the earlier ends at it",
       [](Device& a, Device& b) {
         // Neither start is wrong on its own device; two open entries exist only after the merge.
         // The one from 09:00 is closed at 09:30, the moment the other began, so the two do not
         // overlap.
         a.local("time.start", {{"id", "timeentry:ta"}, {"at", "2027-01-04T09:00:00+01:00"}, {"desc", "On A"}});
         b.local("time.start", {{"id", "timeentry:tb"}, {"at", "2027-01-04T09:30:00+01:00"}, {"desc", "On B"}});
       },
       [](const Device& a) {
         EXPECT_EQ((*rec(a, "timeentry:ta"))["end"], "2027-01-04T09:30:00+01:00");
         EXPECT_TRUE((*rec(a, "timeentry:tb"))["end"].is_null());
       },
       "Two timers were running; stopped On A at 09:30"},
      {"a later start on the device that started first",
       [](Device& a, Device& b) {
         // The mirror of the case before: now A has the later start time, 10:00, so B's entry is
         // the one that ends there. A rule that favoured one device would fail one of the two
         // cases.
         b.local("time.start", {{"id", "timeentry:tb"}, {"at", "2027-01-04T09:00:00+01:00"}, {"desc", "On B"}});
         a.local("time.start", {{"id", "timeentry:ta"}, {"at", "2027-01-04T10:00:00+01:00"}, {"desc", "On A"}});
       },
       [](const Device& a) {
         EXPECT_TRUE((*rec(a, "timeentry:ta"))["end"].is_null());
         EXPECT_EQ((*rec(a, "timeentry:tb"))["end"], "2027-01-04T10:00:00+01:00");
       },
       "stopped On B at 10:00"},
      {"start moved on one device, end on the other: the end no longer follows the start",
       [](Device& a, Device& b) {
         // Each edit is valid alone, giving 08:20 to 08:30 on A and 08:00 to 08:10 on B. Merged
         // per field they give a start of 08:20 and an end of 08:10.
         a.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"start", "2027-01-04T08:20:00+01:00"}}}});
         b.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"end", "2027-01-04T08:10:00+01:00"}}}});
       },
       [](const Device& a) {
         EXPECT_EQ((*rec(a, "timeentry:e1"))["start"], "2027-01-04T08:20:00+01:00");
         // The start 08:20+01:00 is 07:20Z, and one minute later is 07:21Z. The repaired end is
         // written in UTC, unlike the times typed in the edits.
         EXPECT_EQ((*rec(a, "timeentry:e1"))["end"], "2027-01-04T07:21:00Z");
       },
       "it now ends a minute after its start: check it"},
      {"minutes edited on one device, a start and end given on the other",
       [](Device& a, Device& b) {
         // B turns the duration into a start and an end and clears the minutes by passing null.
         b.local("time.edit", {{"id", "timeentry:e2"},
                               {"fields",
                                {{"start", "2027-01-04T13:00:00+01:00"}, {"end", "2027-01-04T13:20:00+01:00"},
                                 {"minutes", nullptr}}}});
         a.wall += 60000;  // the minutes are set later, so the merge alone keeps both
         a.local("time.edit", {{"id", "timeentry:e2"}, {"fields", {{"minutes", 45}}}});
       },
       [](const Device& a) {
         const Json& e = *rec(a, "timeentry:e2");
         // Although the minutes carry the later stamp, the repair drops them and keeps the start
         // and end.
         EXPECT_FALSE(e.contains("minutes"));
         EXPECT_EQ(e["end"], "2027-01-04T13:20:00+01:00");
       },
       "had a start and a duration from two devices; kept the start"},
      {"a project removed while an entry on the other device names it",
       [](Device& a, Device& b) {
         // A has no entry of its own naming the project when it deletes it, and B still has the
         // project when it adds the entry, so both operations are valid where they are made.
         a.local("delete", {{"id", "project:beta"}});
         b.local("time.add", {{"id", "timeentry:nb"},
                              {"fields",
                               {{"start", "2027-01-04T10:00:00+01:00"}, {"end", "2027-01-04T11:00:00+01:00"},
                                {"desc", "Billed work"}, {"project", "project:beta"}, {"billable", true}}}});
       },
       [](const Device& a) {
         EXPECT_EQ(rec(a, "project:beta"), nullptr);
         const Json& e = *rec(a, "timeentry:nb");
         // The entry keeps its times and text. It loses the project it named and is no longer
         // billable.
         EXPECT_FALSE(e.contains("project"));
         EXPECT_EQ(e["billable"], false);
         EXPECT_EQ(e["end"], "2027-01-04T11:00:00+01:00");
       },
       "1 entry named a project removed on another device"},
      {"two projects of one name made apart: the later one takes the next free tag",
       [](Device& a, Device& b) {
         // Each device sees no other project titled Acme, so both give out the tag acme. The clash
         // appears only when the logs meet.
         a.local("page.create", {{"id", "project:pa"}, {"type", "project"}, {"boundFolderId", "folder:pa"}, {"title", "Acme"}});
         a.wall += 60000;
         b.wall += 60000;
         b.local("page.create", {{"id", "project:pb"}, {"type", "project"}, {"boundFolderId", "folder:pb"}, {"title", "Acme"}});
       },
       [](const Device& a) {
         EXPECT_EQ((*rec(a, "project:pa"))["tag"], "acme");
         EXPECT_EQ((*rec(a, "project:pb"))["tag"], "acme-2");
         // The slugs would clash in the same way as the tags, so they must be told apart too.
         EXPECT_NE((*rec(a, "project:pa"))["slug"], (*rec(a, "project:pb"))["slug"]);
       },
       "Two projects had the tag #acme; Acme made later is now #acme-2"},
      {"two people of one first name made apart: the later one takes the next free handle",
       [](Device& a, Device& b) {
         // The full names differ, but the handle comes from the first name, so both devices give
         // out ada.
         a.local("page.create", {{"id", "person:pa"}, {"type", "person"}, {"title", "Ada Lovelace"}});
         a.wall += 60000;
         b.wall += 60000;
         b.local("page.create", {{"id", "person:pb"}, {"type", "person"}, {"title", "Ada Byron"}});
       },
       [](const Device& a) {
         EXPECT_EQ((*rec(a, "person:pa"))["handle"], "ada");
         EXPECT_EQ((*rec(a, "person:pb"))["handle"], "ada-2");
       },
       "Two people had the handle @ada; Ada Byron made later is now @ada-2"},
      {"a project and a place made apart under one tag: the later one takes the next free tag",
       [](Device& a, Device& b) {
         // Projects and places draw on one set of tags, so records of different types can clash.
         // In the order of ids place:pd comes before project:pc, because l sorts before r.
         a.local("page.create", {{"id", "project:pc"}, {"type", "project"}, {"boundFolderId", "folder:pc"}, {"title", "Harbour"}});
         a.wall += 60000;
         b.wall += 60000;
         b.local("page.create", {{"id", "place:pd"}, {"type", "place"}, {"title", "Harbour"}});
       },
       [](const Device& a) {
         EXPECT_NE((*rec(a, "project:pc"))["tag"], (*rec(a, "place:pd"))["tag"]);
         // Made at one moment: the smaller id keeps it.
         EXPECT_EQ((*rec(a, "place:pd"))["tag"], "harbour");
       },
       "Two records had the tag #harbour; Harbour made later is now #harbour-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Device a("deva", base(), kMonday), b("devb", base(), kMonday);
    b.wall += 500;  // every change of b is stamped after a's change of the same step
    c.apart(a, b);
    // After this each device has taken in the other's changes, and whichever repairs followed are
    // in both states.
    exchange(a, b);
    // Because the two states are compared here, the case's check needs to look at A alone.
    EXPECT_EQ(canonical(*a.state), canonical(*b.state));
    c.check(a);
    // A result both devices agree on could still break the rules for time entries, so these are
    // tested separately for every case.
    EXPECT_NO_THROW(checkTimeEntries(*a.state));
    // Which device reports a repair depends on the case, so the notices of both are searched, and
    // printed together on failure.
    if (*c.notice) EXPECT_NE((allNotices(a) + allNotices(b)).find(c.notice), std::string::npos) << allNotices(a) << allNotices(b);
  }
}

// Two invoices with one number: the one numbered later takes the next free
// number, whichever device it came from, and the notice names both numbers.
TEST(SyncMerge, TheLaterNumberedInvoiceTakesTheNextFreeNumber) {
  // The same clash is run both ways, so a rule that simply renumbers the arriving invoice, or the
  // local one, fails one of the two runs.
  for (bool localIsLater : {false, true}) {
    SCOPED_TRACE(localIsLater ? "the local invoice is later" : "the arriving invoice is later");
    Device a("deva", base(), kMonday);
    sync::Clock other("devb");
    // The local invoice is stamped at kMonday, so the arriving one is a minute older or a minute
    // newer.
    const std::int64_t arriving = localIsLater ? kMonday - 60000 : kMonday + 60000;
    // One stamp serves the presence mark and the fields, so the invoice arrives as a single event.
    // The id is left out of the fields below because each change already names its record.
    const sync::Stamp s = other.tick(arriving);
    std::vector<sync::FieldChange> incoming{{"invoice:b", sync::kPresence, Json(true), s}};
    Json inv = invoice("b", 3);
    for (auto it = inv.begin(); it != inv.end(); ++it)
      if (it.key() != "id") incoming.push_back({"invoice:b", it.key(), *it, s});
    // The local invoice 3/2027, numbered on this device (stamped by its own log).
    Json localInv = invoice("a", 3);
    // A null before and a full after describe a creation, the form from which syncChangesOf
    // derives the field changes and their stamps.
    Json createA = Json{{"changes", {{{"kind", "rec"}, {"id", "invoice:a"}, {"before", nullptr}, {"after", localInv}}}}};
    // This bypasses the device's own operations, so the state and the stamp table must both be
    // brought up to date by hand. Without recordOwn the table would have no stamp for the local
    // number to compare with the arriving one.
    a.state = applyChanges(a.state, {Change::rec("invoice:a", Json(), localInv)});
    a.stamps.recordOwn(sync::syncChangesOf(createA, a.clock, kMonday));

    a.receive(incoming);
    // When the arriving invoice is later, invoice:a keeps 3 and invoice:b becomes 4; in the other
    // run they change places. The next free number is 4 because the base records hold no invoices.
    const std::string later = localIsLater ? "invoice:a" : "invoice:b";
    const std::string earlier = localIsLater ? "invoice:b" : "invoice:a";
    EXPECT_EQ((*rec(a, earlier))["number"], 3);
    EXPECT_EQ((*rec(a, later))["number"], 4);
    EXPECT_NE(allNotices(a).find("Two invoices had number 3/2027; the later one is now 4/2027"), std::string::npos)
        << allNotices(a);
  }
}

TEST(SyncMerge, ChangesThatChangeNothingGiveNoRequest) {
  Device a("deva", base(), kMonday), b("devb", base(), kMonday);
  b.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"desc", "Once"}}}});
  a.readLogOf(b);
  // Reading the log again yields the same stamps as before, equal to those in the table and not
  // later, so the merge has nothing to ask for and returns null.
  const auto changes = sync::readLog(b.log).changes;
  EXPECT_TRUE(sync::syncMerge(*a.state, a.stamps, changes).is_null());  // the table is copied in here  // the same log read again
  // The direct call above gets the state and the table but not the device, so this one notice
  // comes from the first read.
  EXPECT_EQ(a.notices.size(), 1u);
}

TEST(SyncMerge, AnEditThatArrivesBeforeItsRecordIsHeldUntilTheRecordComes) {
  // C's clock is 100 seconds ahead, which makes its edit later than B's creation of the entry.
  Device a("deva", base(), kMonday), b("devb", base(), kMonday), c("devc", base(), kMonday + 100000);
  b.local("time.add", {{"id", "timeentry:n"}, {"fields", {{"minutes", 30}, {"desc", "First"}}}});
  c.readLogOf(b);
  // C can edit the entry because it has read B's log. Its own log holds the edit but not the
  // creation.
  c.local("time.edit", {{"id", "timeentry:n"}, {"fields", {{"desc", "Second"}}}});
  a.readLogOf(c);  // the edit alone
  EXPECT_EQ(rec(a, "timeentry:n"), nullptr);
  a.readLogOf(b);  // then the creation
  ASSERT_NE(rec(a, "timeentry:n"), nullptr);
  // The creation brings the desc "First" with an older stamp. The held edit must win over it,
  // although it arrived earlier.
  EXPECT_EQ((*rec(a, "timeentry:n"))["desc"], "Second");
  EXPECT_EQ(canonical(*a.state), canonical(*c.state));
}

// Random changes of three devices, taken in by fresh copies of one vault in
// random orders and batches, give one document.
TEST(SyncMerge, AnyOrderOfTheSameChangesGivesTheSameDocument) {
  // The fixed seed makes the run repeatable, so the trial and order named in a failure can be
  // reached again.
  std::mt19937 rng(20270104);
  // Gives 0 to n - 1. The argument must be above zero, since the remainder by zero is undefined.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // The projects p3 and p4 are not in the base records, so changes to them can arrive before their
  // creation and have to be held. The other three exist from the start.
  const std::vector<std::string> ids{"project:alpha", "project:beta", "project:p3", "project:p4", "timeentry:e1"};
  const std::vector<std::string> keys{"title", "color", "rate", "status", "desc", "tags"};
  // Values are drawn without regard to the key, so a title may become a number or a list. The
  // merge has to treat them as plain values.
  const std::vector<Json> values{"red", "blue", 1200, Json::array({"x"}), "Mail", "Done", true};

  for (int trial = 0; trial < 20; ++trial) {
    std::vector<sync::Clock> clocks{sync::Clock("deva"), sync::Clock("devb"), sync::Clock("devc")};
    // The three clocks start a few milliseconds apart, one ahead and one behind, so the order of
    // events is not the order of stamps.
    std::vector<std::int64_t> walls{kMonday, kMonday + 7, kMonday - 5};
    std::vector<sync::FieldChange> all;
    for (int event = 0; event < 60; ++event) {
      const int d = pick(3);
      walls[d] += pick(3) * 1000;  // a clock that often stands still: counters decide
      const sync::Stamp s = clocks[d].tick(walls[d]);
      const std::string& id = ids[pick(static_cast<int>(ids.size()))];
      // Of six draws one creates, one removes, one clears a field and three set a field, so about
      // half the events are plain edits.
      switch (pick(6)) {
        case 0: {  // create (or create again) a project
          const std::string key = id.substr(id.find(':') + 1);
          Json p = project(key, nullptr, "Made " + std::to_string(event));
          // The presence mark and the fields of one creation share the stamp s. Shuffling may
          // still tear them apart and deliver them in different batches.
          all.push_back({id, sync::kPresence, Json(true), s});
          for (auto it = p.begin(); it != p.end(); ++it)
            if (it.key() != "id") all.push_back({id, it.key(), *it, s});
          break;
        }
        case 1:
          all.push_back({id, sync::kPresence, Json(false), s});
          break;
        case 2:
          all.push_back({id, keys[pick(static_cast<int>(keys.size()))], std::nullopt, s});
          break;
        default:
          all.push_back({id, keys[pick(static_cast<int>(keys.size()))], values[pick(static_cast<int>(values.size()))], s});
      }
      // Another device sometimes sees this one's changes before its next event.
      if (pick(2)) clocks[pick(3)].receive(s, walls[d]);
    }

    // The first order of a trial is the reference, and the seven after it must match it.
    std::string first, firstStamps;
    for (int order = 0; order < 8; ++order) {
      std::vector<sync::FieldChange> shuffled = all;
      std::shuffle(shuffled.begin(), shuffled.end(), rng);
      // The replica has a device id of its own and made none of the changes, so it takes in all of
      // them as foreign.
      Device replica("devz", base(), kMonday);
      std::size_t at = 0;
      while (at < shuffled.size()) {
        // A batch has 1 to 12 changes, cut down to what is left: with 5 remaining and a draw of 9
        // it takes 5. It is at least 1, so the loop ends.
        const std::size_t n = std::min<std::size_t>(1 + pick(12), shuffled.size() - at);
        replica.receive({shuffled.begin() + at, shuffled.begin() + at + n});
        at += n;
      }
      // The stamp tables are compared as well as the documents. Two replicas with equal records
      // but different stamps could settle the next change differently.
      const std::string doc = canonical(*replica.state), st = stringify(replica.stamps.toJson());
      if (order == 0) {
        first = doc;
        firstStamps = st;
      } else {
        ASSERT_EQ(doc, first) << "trial " << trial << ", order " << order;
        ASSERT_EQ(st, firstStamps) << "trial " << trial << ", order " << order;
      }
    }
  }
}

}  // namespace
}  // namespace sarn::synctest

namespace sarn::synctest {
namespace {

// A start takes this device's log in again from where the stored table was
// kept, possibly after a merge the table already holds: that must not give a
// field back the older stamp of this device's own change, or an edit stamped
// in between would win over the merged value.
TEST(SyncMerge, TakingOwnChangesInAgainKeepsTheLaterMergedStamps) {
  // B is 500 seconds ahead, which leaves room for a stamp between the two edits.
  Device a("deva", base(), kMonday), b("devb", base(), kMonday + 500000);
  a.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"desc", "Mine"}}}});
  b.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"desc", "Theirs"}}}});
  a.readLogOf(b);
  ASSERT_EQ((*rec(a, "timeentry:e1"))["desc"], "Theirs");
  // At this point the table holds B's stamp for the field, although A's own log still has the
  // older one.
  const auto merged = a.stamps.fieldStamp("timeentry:e1", "desc");
  a.stamps.recordOwn(sync::readLog(a.log).changes);  // the own log, read again
  EXPECT_EQ(a.stamps.fieldStamp("timeentry:e1", "desc"), merged);
  // An edit stamped between the two loses.
  sync::FieldChange between{"timeentry:e1", "desc", Json("In between"), *sync::Stamp::parse(std::to_string(kMonday + 300000) + "-0000-devc")};
  // This change is stamped 300 seconds in, after A's edit and before B's. Had the table gone back
  // to A's stamp, it would win and a request would come back instead of null.
  EXPECT_TRUE(sync::syncMerge(*a.state, a.stamps, {between}).is_null());
}

}  // namespace
}  // namespace sarn::synctest

namespace sarn::synctest {
namespace {

// The stored table is written straight from the table, not through a JSON
// tree: it must be the very text the tree gives, and read back the same.
TEST(SyncStamps, TheStoredTextIsTheTableAsJsonAndReadsBack) {
  // The steps below fill the table with different kinds of content: edits, a removal, a held
  // change, and an id with a quote in it that the writer must escape.
  Device a("deva", base(), kMonday), b("devb", base(), kMonday + 500000);
  a.local("time.edit", {{"id", "timeentry:e1"}, {"fields", {{"desc", "Mine"}}}});
  b.local("time.add", {{"id", "timeentry:n\"quoted"}, {"fields", {{"minutes", 30}, {"desc", "New"}}}});
  b.local("time.edit", {{"id", "timeentry:n\"quoted"}, {"fields", {{"desc", "Then"}}}});
  a.local("time.remove", {{"ids", {"timeentry:e1"}}});
  // An edit of a record not here yet is held with its value.
  sync::FieldChange early{"timeentry:later", "desc", Json("Before its record"), *sync::Stamp::parse(std::to_string(kMonday + 900000) + "-0000-devc")};
  // No record timeentry:later exists, so its change stays in the table with its value and does not
  // reach the state.
  a.receive({early});
  a.readLogOf(b);
  const std::string text = a.stamps.toText();
  // The text has to match to the byte, including the order of keys and the escaping, not merely
  // parse to the same data.
  EXPECT_EQ(text, stringify(a.stamps.toJson()));
  // Without this the comparison above could pass on a table that lacks these forms. It makes sure
  // the sample really contains them, the escaped quote among them.
  for (const char* part : {"\"h\":[", "\"f\":{", ",false]", "n\\\"quoted"}) EXPECT_NE(text.find(part), std::string::npos) << part;
  // Writing the table again after reading it shows that nothing was lost on the way, held values
  // included.
  EXPECT_EQ(sync::StampTable::fromJson(parseJson(text)).toText(), text);
}

}  // namespace
}  // namespace sarn::synctest
