// The week sheet, the report, today's total and the running entry follow each
// change from the state before it instead of reading every entry again. Over
// random sequences of ops (add, edit, move to another day, remove, start,
// stop, a project's new rate or colour, undo) they must answer exactly what a state built totalsAfresh from the
// same records answers.
#include <gtest/gtest.h>

#include <random>

#include "text/dates.h"
#include "time/page_model.h"
#include "time/views.h"
#include "time_fixtures.h"

namespace sarn::time {
namespace {

using namespace sarn::timetest;

// A Monday. The three weeks read below run from here to 2026-11-01, across the end of summer time
// on 2026-10-25.
const char* kTotalsMonday = "2026-10-12";
// The evening of the second week's Sunday, so the views answer for days already past as well as
// for a week still ahead.
const std::int64_t kTotalsNow = at("2026-10-25T18:00:00+01:00");

// The same records in the same order, with no memo carried from anywhere.
StatePtr totalsAfresh(const VaultState& state) {
  // Copying the records out and building from them leaves no path for a remembered total to come
  // along. The revision is handed over too, so the two states differ only in how they were
  // reached.
  std::vector<Json> records;
  for (const auto& [id, rec] : state.recs()) records.push_back(*rec);
  return makeState(records, {}, state.rev());
}

// Keeps the row order and each day's figure, so a row in the wrong place or minutes on the wrong
// day show up even when the sums agree.
std::string totalsSheetText(const WeekSheet& sheet) {
  Json rows = Json::array();
  for (const auto& r : sheet.rows)
    rows.push_back({r.project, r.name, r.color, r.days, r.total, r.billable});
  return stringify(Json::object({{"rows", rows}, {"totals", sheet.totals}, {"total", sheet.total}}));
}

std::string totalsReportText(const Report& r) {
  Json rows = Json::array();
  // The id is enough for a row: both states hold equal records, so only which entries are listed,
  // and in what order, can differ.
  for (const auto& e : r.rows) rows.push_back(textOf(*e, "id"));
  Json groups = Json::array();
  for (const auto& g : r.projects) groups.push_back({g.id, g.name, g.minutes, g.billable, g.count});
  return stringify(Json::object({{"rows", rows}, {"total", r.total}, {"billable", r.billable}, {"amount", r.amount}, {"groups", groups}}));
}

// Everything the views answer over three weeks, as one text.
std::string totalsViewsOf(const VaultState& state) {
  std::string out;
  for (int w = 0; w < 3; ++w) {
    // Each week is read as its own range, Monday to Monday plus 6, then the whole 21 days as one,
    // so a total wrong only at a week's edge is caught as well.
    const std::string monday = addDays(kTotalsMonday, 7 * w);
    out += totalsSheetText(weekSheet(state, monday, kTotalsNow)) + "\n";
    out += totalsReportText(reportFor(state, monday, addDays(monday, 6), kTotalsNow)) + "\n";
    out += totalsReportText(reportFor(state, monday, addDays(monday, 6), kTotalsNow, "project:a")) + "\n";
  }
  out += totalsReportText(reportFor(state, kTotalsMonday, addDays(kTotalsMonday, 20), kTotalsNow)) + "\n";
  // The CSV's rows are the report's, read without adding anything up.
  for (const char* project : {"", "project:b"}) {
    // Checked within one state, so this holds the two functions to each other on the carried state
    // and on the rebuilt one alike.
    const Report r = reportFor(state, kTotalsMonday, addDays(kTotalsMonday, 20), kTotalsNow, project);
    EXPECT_EQ(reportRows(state, kTotalsMonday, addDays(kTotalsMonday, 20), project), r.rows);
  }
  // The space keeps neighbouring figures apart: without it 1 then 23 would read the same as 12
  // then 3.
  for (int d = 0; d < 21; ++d) out += numberText(todayTotal(state, addDays(kTotalsMonday, d), kTotalsNow)) + " ";
  for (const char* view : {"timesheet", "reports"})
    out += stringify(timePage(state, PageParams::fromJson({{"view", view}, {"today", "2026-10-21"}}), kTotalsNow)) + "\n";
  RecordPtr running = runningEntry(state);
  out += running ? textOf(*running, "id") : "none";
  return out;
}

// Minutes since midnight as HH:MM. The largest value passed in is 360 + 719 + 180 = 1259, which
// gives 20:59, so no time runs past midnight and the text fits the buffer.
std::string totalsClock(int minutes) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
  return buf;
}

// The generator is seeded with a fixed number and mt19937 is specified exactly, so a failing seed
// and op number can be run again. Adding, dropping or reordering a pick changes every later op of
// that seed.
class RandomOps {
 public:
  explicit RandomOps(unsigned seed) : rng_(seed) {}

  // One random op on the vault; false when the vault refused it.
  bool step(Vault& v) {
    try {
      // The repeated cases are weights: of 11 draws 4 add, 2 move, and the other ops get 1 each,
      // so the vault tends to fill up rather than run empty.
      switch (pick(11)) {
        case 0:
        case 1:
        case 2:
        case 3: return add(v);
        case 4: return edit(v);
        case 5:
        case 6: return move(v);
        case 7: return remove(v);
        case 8: return startOrStop(v);
        case 9: return rate(v);
        default: return undo(v);
      }
    } catch (const OpError&) {
      return false;
    }
  }

 private:
  // n must not be 0; callers that pick from a list check first that it holds something.
  unsigned pick(unsigned n) { return rng_() % n; }
  std::string day() { return addDays(kTotalsMonday, pick(21)); }
  std::string project() {
    const char* projects[] = {"", "project:a", "project:b"};
    return projects[pick(3)];
  }
  std::string instantOn(const std::string& date, int minutes) {
    // ISO dates sort as text, so a plain comparison finds the offset. On the 25th itself +01:00 is
    // right for these times, since the earliest is 06:00, after the clocks went back at 03:00.
    return date + "T" + totalsClock(minutes) + ":00" + (date < "2026-10-25" ? "+02:00" : "+01:00");
  }

  // An entry made by an earlier add, or nothing.
  std::string someEntry(Vault& v) {
    std::vector<std::string> ids;
    for (const auto& e : recordsOfType(v.state(), "timeentry")) ids.push_back(textOf(*e, "id"));
    return ids.empty() ? std::string() : ids[pick(static_cast<unsigned>(ids.size()))];
  }

  // The result passed in comes from a finished run. An op that throws never gets here, so undo
  // draws only from ops the vault accepted.
  bool done(const Json& result) {
    results_.push_back(result);
    return true;
  }

  bool add(Vault& v) {
    Json fields = Json::object();
    const std::string date = day();
    // Half the entries carry a start and an end, half only a date and minutes, since the totals
    // have to follow both kinds.
    if (pick(2)) {
      const int start = 6 * 60 + static_cast<int>(pick(12 * 60));
      fields["start"] = instantOn(date, start);
      fields["end"] = instantOn(date, start + 1 + static_cast<int>(pick(180)));
    } else {
      fields["date"] = date;
      fields["minutes"] = 1 + static_cast<int>(pick(240));
    }
    const std::string p = project();
    if (!p.empty()) fields["project"] = p;
    // Billable is drawn only when there is a project, because the vault refuses billable time
    // without one and the op would be wasted.
    fields["billable"] = !p.empty() && pick(2) == 1;
    fields["desc"] = "Work " + std::to_string(pick(5));
    // The counter is shared with started timers and goes up even when the op is refused, so an id
    // is not used twice.
    return done(v.run("time.add", args({{"id", "e" + std::to_string(++added_)}, {"fields", fields}})));
  }

  bool edit(Vault& v) {
    const std::string id = someEntry(v);
    if (id.empty()) return false;
    Json fields = Json::object();
    switch (pick(3)) {
      case 0: fields["billable"] = v.rec(id)->contains("project") && pick(2) == 1; break;
      case 1: fields["project"] = Json(pick(2) ? "project:a" : "project:b"); break;
      default: fields["desc"] = "Edited " + std::to_string(pick(5));
    }
    return done(v.run("time.edit", args({{"id", id}, {"fields", fields}})));
  }

  bool move(Vault& v) {
    const std::string id = someEntry(v);
    if (id.empty()) return false;
    const Json& e = *v.rec(id);
    const std::string date = day();
    Json fields = Json::object();
    // A running entry falls through to the last branch and is left alone. The start is looked for
    // first because reading a missing key of a const Json is not allowed.
    if (e.contains("start") && !e["end"].is_null()) {
      const int start = 6 * 60 + static_cast<int>(pick(12 * 60));
      fields["start"] = instantOn(date, start);
      fields["end"] = instantOn(date, start + 1 + static_cast<int>(pick(180)));
    } else if (!e.contains("start")) {
      fields["date"] = date;
      if (pick(2)) fields["minutes"] = 1 + static_cast<int>(pick(240));
    } else {
      return false;
    }
    return done(v.run("time.edit", args({{"id", id}, {"fields", fields}})));
  }

  bool remove(Vault& v) {
    const std::string id = someEntry(v);
    if (id.empty()) return false;
    return done(v.run("time.remove", args({{"ids", {id}}})));
  }

  bool startOrStop(Vault& v) {
    // The stop at 17:30 comes 31 to 90 minutes after the start, which is drawn from 16:00 to 16:59
    // that day. Both lie before the fixed now of 18:00.
    if (RecordPtr running = runningEntry(v.state()))
      return done(v.run("time.stop", args({{"id", textOf(*running, "id")}, {"at", "2026-10-25T17:30:00+01:00"}})));
    return done(v.run("time.start", args({{"id", "r" + std::to_string(++added_)},
                                          {"at", instantOn(addDays(kTotalsMonday, 13), 16 * 60 + static_cast<int>(pick(60)))},
                                          {"project", project().empty() ? Json() : Json("project:b")}})));
  }

  // A project's new rate or colour.
  bool rate(Vault& v) {
    // These ops touch no entry, yet they change the amounts and colours of every view that shows
    // the project, so remembered totals must notice them too.
    const bool colour = pick(2);
    const char* colours[] = {"teal", "rose", "amber"};
    return done(v.run("prop.set", args({{"id", pick(2) ? "project:a" : "project:b"}, {"key", colour ? "color" : "rate"},
                                        {"value", colour ? Json(colours[pick(3)]) : Json(1000 * (1 + static_cast<int>(pick(9))))}})));
  }

  bool undo(Vault& v) {
    if (results_.empty()) return false;
    // Half the draws take the latest op back, the others one from anywhere in the list, so undo
    // also runs out of order.
    const std::size_t i = pick(2) ? results_.size() - 1 : pick(static_cast<unsigned>(results_.size()));
    const Json result = results_[i];
    // Removed before the undo runs, so a result whose undo is refused is not tried again. The copy
    // above is needed because erasing ends the element's life.
    results_.erase(results_.begin() + static_cast<std::ptrdiff_t>(i));
    if (!result.contains("txId")) return false;
    v.undo(result);
    return true;
  }

  std::mt19937 rng_;
  int added_ = 0;
  std::vector<Json> results_;
};

TEST(DayTotals, FollowRandomOpsExactlyAsARecomputation) {
  // An archived entry inside the second week: both ways of answering have to treat it alike.
  Json archived = duration("old", "2026-10-20", 45, "Archived", "project:a");
  archived["archived"] = "2026-10-21T00:00:00";
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    Vault v({project("a", 5000), project("b"), archived,
             timed("seed", "2026-10-13T09:00:00+02:00", "2026-10-13T10:30:00+02:00", "Seed", "project:a", true)});
    RandomOps ops(seed);
    int applied = 0;
    for (int i = 0; i < 150; ++i) {
      if (!ops.step(v)) continue;
      ++applied;
      // Compared after each applied op, and the test ends at the first difference, because later
      // ones would only follow from it. The seed and op number say where to look.
      ASSERT_EQ(totalsViewsOf(v.state()), totalsViewsOf(*totalsAfresh(v.state()))) << "seed " << seed << ", op " << i;
    }
    // Guards against an empty pass: if most ops were refused or found nothing to do, few
    // comparisons would have been made.
    EXPECT_GT(applied, 100) << "seed " << seed;
  }
}

}  // namespace
}  // namespace sarn::time
