// Reports over a generated year: 20000 entries in 2026 across 50 projects,
// 97 descriptions and a few tags. "Cold" runs compute on a fresh state
// (nothing memoised yet); "Tick" runs repeat the call on the same state with
// a later `now`, as the reports panel does every second while a timer runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "bench_records.h"
#include "ops/engine.h"
#include "reports/report_entries.h"
#include "reports/report_groups.h"
#include "reports/report_query.h"
#include "reports/report_table.h"
#include "reports/summary_csv.h"
#include "reports/tag_list.h"
#include "text/dates.h"
#include "time/instant.h"
#include "vault/state.h"

namespace {

using namespace sarn;
using namespace sarn::reports;

constexpr int kEntries = 20000;
constexpr int kProjects = 50;
const char* kFirstDay = "2026-01-01";

using bench::instant;

// Hides the summer end that 2026 needs. Dates compare as text and the end is exclusive, so
// 2026-10-24 gets +02:00 and 2026-10-25 already +01:00.
const char* offsetFor(const std::string& date) { return bench::offsetFor(date, "10-25"); }

Json stamps(Json r) {
  r["aliases"] = Json::array();
  r["archived"] = nullptr;
  r["created"] = "2026-01-01T08:00:00";
  r["createdBy"] = "manual";
  r["updated"] = "2026-01-01T08:00:00";
  r["updatedBy"] = "manual";
  return r;
}

// The fixed seed gives every run the same vault. Draws are taken in sequence, so one more or one
// fewer rng() call changes all the records after it and makes older figures incomparable.
StatePtr generatedYear() {
  std::mt19937 rng(20270104);
  std::vector<Json> recs;
  for (int p = 0; p < kProjects; ++p) {
    Json project = bench::project(p);
    project["tag"] = "p" + std::to_string(p);
    project["status"] = "Active";
    // Every third project has no rate key at all. The others range from 4000 (p = 7) to 7000 (p =
    // 13).
    if (p % 3 != 0) project["rate"] = 4000 + 500 * (p % 7);
    project["color"] = "blue";
    recs.push_back(stamps(project));
  }
  const char* tags[] = {"deep", "client", "call", "admin"};
  for (int i = 0; i < kEntries; ++i) {
    // Integer division spreads the entries evenly and in date order: i = 0 to 54 fall on 1
    // January, i = 55 on the 2nd, and i = 19999 gives day 364, 31 December.
    const std::string date = addDays(kFirstDay, static_cast<std::int64_t>(i) * 365 / kEntries);
    const int slot = i % 18;
    Json e = Json::object();
    e["id"] = "timeentry:e" + std::to_string(i);
    e["type"] = "timeentry";
    e["slug"] = "e" + std::to_string(i);
    e["title"] = nullptr;
    // About one entry in eight has no project key. The second draw happens only when there is a
    // project.
    if (rng() % 8 != 0) e["project"] = "project:p" + std::to_string(rng() % kProjects);
    e["desc"] = "Session " + std::to_string(i % 97);
    e["date"] = date;
    // One entry in 18 is a bare duration of 15 to 134 minutes, without start or end.
    if (slot == 17) {
      e["minutes"] = 15 + static_cast<int>(rng() % 120);
    } else {
      // Slots start 40 minutes apart, from 07:00 to 17:49 at the latest. With at most 49 minutes
      // added, a session ends by 18:38, so the minute of the day never passes midnight in
      // instant().
      const int start = 7 * 60 + slot * 40 + static_cast<int>(rng() % 10);
      const char* offset = offsetFor(date);
      e["start"] = instant(date, start, offset);
      // The last entry stays open, as a running timer. It has to land in a timed slot: 19999 % 18
      // is 1, but a kEntries divisible by 18 would put it in slot 17 and leave nothing running for
      // the Tick runs.
      e["end"] = i == kEntries - 1 ? Json() : Json(instant(date, start + 20 + static_cast<int>(rng() % 30), offset));
    }
    Json list = Json::array();
    // 5000 entries get a first tag. Multiples of 12 are multiples of 4 too, so the second draw
    // only ever adds to a list that has one; an equal pair is cut back to a single tag.
    if (i % 4 == 0) list.push_back(tags[rng() % 4]);
    if (i % 12 == 0) list.push_back(tags[rng() % 4]);
    if (list.size() == 2 && list[0] == list[1]) list.erase(1);
    e["tags"] = list;
    e["billable"] = e.contains("project") && rng() % 2 == 0;
    recs.push_back(stamps(e));
  }
  return makeState(recs, {}, 1);
}

// Built on the first call and then shared by all benchmarks here, so whatever a call memoises on
// this state is still there for later ones. Runs that must start cold use fresh().
const StatePtr& vault() {
  static const StatePtr state = generatedYear();
  return state;
}

StatePtr fresh() { return applyChanges(vault(), {}, vault()->rev() + 1); }

// In milliseconds, on the evening of the last generated day, after the open entry's start and
// every other session's end.
const std::int64_t kNow = *time::momentOf("2026-12-31T20:00:00+01:00");

ReportQuery yearBy(Json group) {
  return readQuery(Json::object({{"from", "2026-01-01"}, {"to", "2026-12-31"}, {"group", std::move(group)}}));
}

// The year grouped by project, then description: the figure to keep under 10 ms.
void BM_ReportGroups_Year_ProjectDescription_Cold(benchmark::State& st) {
  // Built before the loop, so reading the query is not part of the figure.
  const ReportQuery q = yearBy({"project", "description"});
  std::size_t groups = 0;
  for (auto _ : st) {
    st.PauseTiming();
    StatePtr s = fresh();
    st.ResumeTiming();
    // Timing runs to the end of the loop body, so releasing the result and this run's hold on the
    // state counts as well.
    const ReportGroups r = reportGroups(*s, q, kNow);
    groups = r.groups.size();
    benchmark::DoNotOptimize(r);
  }
  st.counters["entries"] = kEntries;
  st.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_ReportGroups_Year_ProjectDescription_Cold)->Unit(benchmark::kMillisecond);

// A filter changed, or an op stored: the query is new to the state, while the
// state's indexes (records by type, dates, entry facts) are built or carried over.
void BM_ReportGroups_Year_ProjectDescription_NewQuery(benchmark::State& st) {
  const ReportQuery q = yearBy({"project", "description"});
  for (auto _ : st) {
    st.PauseTiming();
    StatePtr s = fresh();
    // Grouping by day builds the shared indexes while leaving the project and description query
    // unseen by this state. The result itself is not needed.
    reportTable(*s, yearBy({"day"}), kNow, TableSort{TableColumn::Date, false, 0, 1});
    st.ResumeTiming();
    benchmark::DoNotOptimize(reportGroups(*s, q, kNow));
  }
}
BENCHMARK(BM_ReportGroups_Year_ProjectDescription_NewQuery)->Unit(benchmark::kMillisecond);

// Same preparation as the NewQuery run, with reportEntries in place of reportGroups, so the two
// figures can be set side by side. It takes no `now`.
void BM_ReportEntries_Year_NewState(benchmark::State& st) {
  const ReportQuery q = yearBy({"project", "description"});
  for (auto _ : st) {
    st.PauseTiming();
    StatePtr s = fresh();
    reportTable(*s, yearBy({"day"}), kNow, TableSort{TableColumn::Date, false, 0, 1});
    st.ResumeTiming();
    benchmark::DoNotOptimize(reportEntries(*s, q));
  }
}
BENCHMARK(BM_ReportEntries_Year_NewState)->Unit(benchmark::kMillisecond);

void BM_ReportGroups_Year_ProjectDescription_Tick(benchmark::State& st) {
  const ReportQuery q = yearBy({"project", "description"});
  // One state for the whole loop: the first call fills the memos, and the later ones show the cost
  // of a tick.
  StatePtr s = fresh();
  std::int64_t now = kNow;
  for (auto _ : st) {
    // Moves on by one second before each call, so no call repeats an earlier `now`.
    now += 1000;
    benchmark::DoNotOptimize(reportGroups(*s, q, now));
  }
}
BENCHMARK(BM_ReportGroups_Year_ProjectDescription_Tick)->Unit(benchmark::kMillisecond);

void BM_ReportGroups_Year_TagDay_Tick(benchmark::State& st) {
  const ReportQuery q = yearBy({"tag", "day"});
  StatePtr s = fresh();
  std::int64_t now = kNow;
  for (auto _ : st) {
    now += 1000;
    benchmark::DoNotOptimize(reportGroups(*s, q, now));
  }
}
BENCHMARK(BM_ReportGroups_Year_TagDay_Tick)->Unit(benchmark::kMillisecond);

void BM_ReportGroups_Json_Year_ProjectDescription(benchmark::State& st) {
  const ReportGroups r = reportGroups(*vault(), yearBy({"project", "description"}), kNow);
  for (auto _ : st) benchmark::DoNotOptimize(stringify(reportGroupsJson(r)));
}
BENCHMARK(BM_ReportGroups_Json_Year_ProjectDescription)->Unit(benchmark::kMillisecond);

// The pair of the run above without stringify: the difference between the two is the cost of
// writing the text.
void BM_ReportGroups_JsonValue_Year_ProjectDescription(benchmark::State& st) {
  const ReportGroups r = reportGroups(*vault(), yearBy({"project", "description"}), kNow);
  for (auto _ : st) benchmark::DoNotOptimize(reportGroupsJson(r));
}
BENCHMARK(BM_ReportGroups_JsonValue_Year_ProjectDescription)->Unit(benchmark::kMillisecond);

// The detailed table sorted by duration, one screen of rows answered.
void BM_ReportTable_Year_ByDuration_OneScreen(benchmark::State& st) {
  const ReportQuery q = yearBy({"project"});
  TableSort sort;
  sort.column = TableColumn::Duration;
  sort.descending = true;
  sort.limit = 60;
  for (auto _ : st) benchmark::DoNotOptimize(reportTable(*vault(), q, kNow, sort));
}
BENCHMARK(BM_ReportTable_Year_ByDuration_OneScreen)->Unit(benchmark::kMillisecond);

void BM_SummaryCsv_Year_ProjectDescription(benchmark::State& st) {
  const ReportGroups r = reportGroups(*vault(), yearBy({"project", "description"}), kNow);
  for (auto _ : st) benchmark::DoNotOptimize(summaryCsv(r));
}
BENCHMARK(BM_SummaryCsv_Year_ProjectDescription)->Unit(benchmark::kMillisecond);

void BM_TagList(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(tagList(*vault(), kNow));
}
BENCHMARK(BM_TagList)->Unit(benchmark::kMillisecond);

// Renaming a tag that a few hundred entries hold, as one op.
void BM_TagRename_Call(benchmark::State& st) {
  ops::Request r;
  r.opId = "op-bench-0123456789";
  r.op = "time.tag.rename";
  r.args = Json::object({{"from", "call"}, {"to", "calls"}});
  r.at = "2026-12-31T20:00:00";
  r.actor = Json::object({{"who", "ollen"}});
  ops::Env env{r.at, r.actor, nullptr};
  std::size_t changed = 0;
  for (auto _ : st) {
    // The outcome is not fed back into vault(), so each iteration finds the old tag again and does
    // the full rename.
    ops::ExecResult out = ops::execOp(vault(), r, env);
    changed = out.changes.size();
    benchmark::DoNotOptimize(out);
  }
  // Here the counter holds the number of changes the op produced, not the size of the vault.
  st.counters["entries"] = static_cast<double>(changed);
}
BENCHMARK(BM_TagRename_Call)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
