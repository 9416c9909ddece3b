// The time views over a generated vault: 20000 entries over three years and
// 50 projects. "Cold" runs compute on a fresh state (nothing memoised yet);
// "Tick" runs repeat a call on the same state with a later `now`, as the time
// page does every second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "bench_records.h"
#include "text/dates.h"
#include "time/entry_rules.h"
#include "time/instant.h"
#include "time/views.h"
#include "vault/state.h"
#include "worktime/balance.h"

namespace {

using namespace sarn;
using namespace sarn::time;

// If this changes, check that the last entry still falls on a timed slot: 19999 % 18 is 1, which
// is what gives the vault its one open entry.
constexpr int kEntries = 20000;
constexpr int kProjects = 50;
const char* kFirstDay = "2024-01-01";

using bench::instant;

const char* offsetFor(const std::string& date) { return bench::offsetFor(date, "10-26"); }

StatePtr generatedVault() {
  std::mt19937 rng(20261019);
  std::vector<Json> recs;
  for (int p = 0; p < kProjects; ++p) {
    Json project = bench::project(p);
    project["tag"] = "p" + std::to_string(p);
    project["status"] = "Active";
    if (p % 3 != 0) project["rate"] = 4000 + 500 * (p % 7);
    project["color"] = "blue";
    project["archived"] = p % 10 == 9 ? Json("2025-06-01T00:00:00") : Json();
    recs.push_back(project);
  }
  const int days = 3 * 365;
  for (int i = 0; i < kEntries; ++i) {
    const std::string date = addDays(kFirstDay, static_cast<std::int64_t>(i) * days / kEntries);
    const int slot = i % 18;
    Json e = Json::object();
    e["id"] = "timeentry:e" + std::to_string(i);
    e["type"] = "timeentry";
    e["slug"] = "e" + std::to_string(i);
    e["title"] = nullptr;
    if (rng() % 8 != 0) e["project"] = "project:p" + std::to_string(rng() % kProjects);
    e["desc"] = "Session " + std::to_string(i % 97) + (i % 5 == 0 ? " review, \"quoted\"" : "");
    e["date"] = date;
    if (slot == 17) {
      e["minutes"] = 15 + static_cast<int>(rng() % 120);
    } else {
      const int start = 7 * 60 + slot * 40 + static_cast<int>(rng() % 10);
      const char* offset = offsetFor(date);
      e["start"] = instant(date, start, offset);
      e["end"] = i == kEntries - 1 ? Json() : Json(instant(date, start + 20 + static_cast<int>(rng() % 30), offset));
    }
    e["tags"] = i % 4 == 0 ? Json::array({"deep", "client"}) : Json::array();
    e["billable"] = e.contains("project") && rng() % 2 == 0;
    e["aliases"] = Json::array();
    e["archived"] = nullptr;
    recs.push_back(e);
  }
  return makeState(recs, {}, 1);
}

// Built on the first call and then shared by every benchmark in the program. Callers that need
// empty memos must go through fresh() instead.
const StatePtr& vault() {
  static const StatePtr state = generatedVault();
  return state;
}

// A new state object over the same records: every memo starts empty.
StatePtr fresh() { return applyChanges(vault(), {}, vault()->rev() + 1); }

// 2024 is a leap year, so the last of the 1095 days is 2026-12-30. This must stay above kNow,
// which is built from it when the program starts.
const std::string kLastDay = addDays(kFirstDay, 3 * 365 - 1);
// The week is found from 2026-12-28, two days before the last day, so it takes in the days around
// the running entry.
const std::string kWeek = weekStart(addDays(kFirstDay, 3 * 365 - 3));
const std::int64_t kNow = *momentOf(kLastDay + "T20:00:00+01:00");

void BM_WeekSheetAndReport_Week_Cold(benchmark::State& st) {
  for (auto _ : st) {
    st.PauseTiming();
    StatePtr s = fresh();
    st.ResumeTiming();
    benchmark::DoNotOptimize(weekSheet(*s, kWeek, kNow));
    // Runs second on the same state, so it can meet whatever the sheet has already memoised.
    benchmark::DoNotOptimize(reportFor(*s, kWeek, addDays(kWeek, 6), kNow));
  }
}
BENCHMARK(BM_WeekSheetAndReport_Week_Cold)->Unit(benchmark::kMicrosecond);

// As above, with the engine's shared records-by-type index already built (the
// state after an op builds it once for every view).
void BM_WeekSheetAndReport_Week_ColdViews(benchmark::State& st) {
  for (auto _ : st) {
    st.PauseTiming();
    StatePtr s = fresh();
    // Called only for its effect on the state; the returned list is not needed.
    recordsOfType(*s, "timeentry");
    st.ResumeTiming();
    benchmark::DoNotOptimize(weekSheet(*s, kWeek, kNow));
    benchmark::DoNotOptimize(reportFor(*s, kWeek, addDays(kWeek, 6), kNow));
  }
}
BENCHMARK(BM_WeekSheetAndReport_Week_ColdViews)->Unit(benchmark::kMicrosecond);

void BM_WeekSheetAndReport_Week_Tick(benchmark::State& st) {
  // One state serves all rounds, so only the first can find its memos empty.
  StatePtr s = fresh();
  std::int64_t now = kNow;
  for (auto _ : st) {
    // Moves on one second before the calls, so no round repeats an earlier moment.
    now += 1000;
    benchmark::DoNotOptimize(weekSheet(*s, kWeek, now));
    benchmark::DoNotOptimize(reportFor(*s, kWeek, addDays(kWeek, 6), now));
  }
}
BENCHMARK(BM_WeekSheetAndReport_Week_Tick)->Unit(benchmark::kMicrosecond);

void BM_Report_AllTime_Cold(benchmark::State& st) {
  for (auto _ : st) {
    st.PauseTiming();
    StatePtr s = fresh();
    st.ResumeTiming();
    benchmark::DoNotOptimize(reportFor(*s, kFirstDay, kLastDay, kNow));
  }
}
BENCHMARK(BM_Report_AllTime_Cold)->Unit(benchmark::kMillisecond);

void BM_EntriesCsv_AllTime(benchmark::State& st) {
  // The report is made once, outside the loop, which leaves only the CSV text to be measured.
  const Report r = reportFor(*vault(), kFirstDay, kLastDay, kNow);
  std::size_t bytes = 0;
  for (auto _ : st) {
    std::string csv = entriesCsv(r.rows, *vault(), kNow);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv);
  }
  st.counters["rows"] = static_cast<double>(r.rows.size());
  // Holds the size from the last round; it is printed beside the timing so that a change in output
  // size shows up.
  st.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EntriesCsv_AllTime)->Unit(benchmark::kMillisecond);

void BM_ReviewRange_Year(benchmark::State& st) {
  // The reference points into the shared vault state, which lives until the program ends.
  const auto& entries = recordsOfType(*vault(), "timeentry");
  std::vector<std::string> projects;
  for (const auto& p : recordsOfType(*vault(), "project"))
    if (!isArchived(*p)) projects.push_back(textOf(*p, "id"));
  // With both ends counted this covers 365 days, from 2025-12-31 to 2026-12-30.
  const std::string from = addDays(kLastDay, -364);
  for (auto _ : st) benchmark::DoNotOptimize(reviewRange(entries, from, kLastDay, projects));
}
BENCHMARK(BM_ReviewRange_Year)->Unit(benchmark::kMillisecond);

// ---- Working time --------------------------------------------------------

// The same vault with a schedule from its first day (changed once), a yearly
// holiday per month, a vacation week per quarter and a starting balance.
StatePtr workVault() {
  auto stamp = [](Json r) {
    r["title"] = nullptr;
    r["aliases"] = Json::array();
    r["archived"] = nullptr;
    r["created"] = "2026-10-19T09:00:00";
    r["createdBy"] = "manual";
    r["updated"] = "2026-10-19T09:00:00";
    r["updatedBy"] = "manual";
    return r;
  };
  std::vector<Change> changes;
  auto add = [&changes](Json r) {
    std::string id = r["id"].get<std::string>();
    changes.push_back(Change::rec(std::move(id), Json(), std::move(r)));
  };
  add(stamp({{"id", "schedule:2024-01-01"}, {"type", "schedule"}, {"slug", "2024-01-01"}, {"from", "2024-01-01"},
             {"minutes", {480, 480, 480, 480, 480, 0, 0}}}));
  add(stamp({{"id", "schedule:2025-07-01"}, {"type", "schedule"}, {"slug", "2025-07-01"}, {"from", "2025-07-01"},
             {"minutes", {420, 420, 420, 420, 240, 0, 0}}}));
  add(stamp({{"id", "worktime:main"}, {"type", "worktime"}, {"slug", "main"},
             {"start", {{"date", "2024-01-01"}, {"minutes", 750}}}, {"allowance", 25}}));
  for (int m = 1; m <= 12; ++m) {
    const std::string date = makeDate(2024, m, 10 + m);
    add(stamp({{"id", "holiday:" + date}, {"type", "holiday"}, {"slug", date}, {"date", date},
               {"name", "Holiday " + std::to_string(m)}, {"yearly", true}}));
  }
  for (int q = 0; q < 12; ++q) {
    const std::string from = addDays(kFirstDay, 30 + q * 91);
    add(stamp({{"id", "absence:v" + std::to_string(q)}, {"type", "absence"}, {"slug", "v" + std::to_string(q)},
               {"kind", "vacation"}, {"from", from}, {"to", addDays(from, 6)}}));
  }
  return applyChanges(vault(), changes, vault()->rev() + 1);
}

const StatePtr& worked() {
  static const StatePtr state = workVault();
  return state;
}

// A week's days and the running balance over three years, on a state no view
// has read yet (as after an op), with the records-by-type index built.
// The state of the run before is let go outside the timing: freeing its
// memos (the index by type holds every record) is not the balance's work.
void BM_WorkBalance_Week_ThreeYears_Cold(benchmark::State& st) {
  StatePtr s;
  for (auto _ : st) {
    st.PauseTiming();
    s = applyChanges(worked(), {}, worked()->rev() + 1);
    recordsOfType(*s, "timeentry");
    st.ResumeTiming();
    benchmark::DoNotOptimize(sarn::work::workBalance(*s, kWeek, addDays(kWeek, 6), kLastDay, kNow));
  }
}
BENCHMARK(BM_WorkBalance_Week_ThreeYears_Cold)->Unit(benchmark::kMicrosecond);

// The same after an op changed one entry, on a state whose balance was read
// before the op (as the page reads it after every change).
void BM_WorkBalance_Week_ThreeYears_AfterAChange(benchmark::State& st) {
  StatePtr s = applyChanges(worked(), {}, worked()->rev() + 1);
  sarn::work::workBalance(*s, kWeek, addDays(kWeek, 6), kLastDay, kNow);
  const std::vector<RecordPtr> entries = recordsOfType(*s, "timeentry");
  std::size_t i = 0;
  for (auto _ : st) {
    st.PauseTiming();
    Json before = *s->record(entries[i++ % 1000]->at("id").get<std::string>());
    Json after = before;
    after["desc"] = "Edited " + std::to_string(i);
    if (after.contains("minutes")) after["minutes"] = after["minutes"].get<int>() + 1;
    StatePtr next = applyChanges(s, {Change::rec(after["id"].get<std::string>(), before, after)}, s->rev() + 1);
    st.ResumeTiming();
    benchmark::DoNotOptimize(sarn::work::workBalance(*next, kWeek, addDays(kWeek, 6), kLastDay, kNow));
    st.PauseTiming();
    s = next;
    st.ResumeTiming();
  }
}
BENCHMARK(BM_WorkBalance_Week_ThreeYears_AfterAChange)->Unit(benchmark::kMicrosecond);

// Three years of days, one by one, on a state read before.
void BM_WorkBalance_ThreeYears_Warm(benchmark::State& st) {
  StatePtr s = applyChanges(worked(), {}, worked()->rev() + 1);
  for (auto _ : st) benchmark::DoNotOptimize(sarn::work::workBalance(*s, kFirstDay, kLastDay, kLastDay, kNow));
}
BENCHMARK(BM_WorkBalance_ThreeYears_Warm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
