// Sync over a vault of 18823 time entries whose every field carries a stamp
// (as after joining a sync folder): appending one op's changes to the device
// log, writing the stamp table the vault keeps, and merging 1000 changes of
// another device (the merge plan and the sync.apply op). Targets: appending
// under 5 ms, merging under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "json/json.h"
#include "ops/engine.h"
#include "sync/changes.h"
#include "sync/log_format.h"
#include "sync/merge.h"
#include "sync/stamps.h"
#include "vault/state.h"

namespace {

using namespace sarn;

constexpr int kEntries = 18823;
constexpr std::int64_t kMonday = 1798963200000;

std::string instant(int day, int minute) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "2026-%02d-%02dT%02d:%02d:00+01:00", 1 + day / 28 % 12, 1 + day % 28, minute / 60,
                minute % 60);
  return buf;
}

Json entry(const std::string& key, int i) {
  Json e = Json::object();
  e["id"] = "timeentry:" + key;
  e["type"] = "timeentry";
  e["slug"] = key;
  e["title"] = nullptr;
  e["project"] = "project:p" + std::to_string(i % 40);
  e["desc"] = "Session " + std::to_string(i % 97);
  const int start = 7 * 60 + (i % 18) * 40;
  e["date"] = instant(i / 18, start).substr(0, 10);
  e["start"] = instant(i / 18, start);
  e["end"] = instant(i / 18, start + 30);
  e["tags"] = Json::array();
  e["billable"] = false;
  e["aliases"] = Json::array();
  e["archived"] = nullptr;
  return e;
}

struct Fixture {
  StatePtr state;
  sync::StampTable stamps;
  std::string log;
  std::vector<sync::FieldChange> incoming;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture f;
    std::vector<Json> recs;
    for (int p = 0; p < 40; ++p)
      recs.push_back({{"id", "project:p" + std::to_string(p)}, {"type", "project"}, {"slug", "p" + std::to_string(p)},
                      {"title", "Project " + std::to_string(p)}, {"status", "Active"}});
    for (int i = 0; i < kEntries; ++i) recs.push_back(entry("e" + std::to_string(i), i));
    f.state = makeState(recs, {}, 1);
    // The snapshot a joining device writes: every record and field stamped.
    sync::Clock clock("deva");
    Json snapshot = Json{{"changes", Json::array()}};
    for (const auto& r : recs) snapshot["changes"].push_back({{"kind", "rec"}, {"id", r["id"]}, {"before", nullptr}, {"after", r}});
    auto changes = sync::syncChangesOf(snapshot, clock, kMonday);
    f.stamps.recordOwn(changes);
    f.log = sync::writeLog(changes);
    // Another device: 100 new entries and 450 edits of existing ones, 1000 field changes.
    sync::Clock other("devb");
    for (int i = 0; i < 50; ++i) {
      const sync::Stamp s = other.tick(kMonday + 60000 + i);
      Json e = entry("b" + std::to_string(i), i);
      f.incoming.push_back({std::string(e["id"]), sync::kPresence, Json(true), s});
      for (auto it = e.begin(); it != e.end(); ++it)
        if (it.key() != "id") f.incoming.push_back({std::string(e["id"]), it.key(), *it, s});
    }
    for (int i = 0; f.incoming.size() < 1000; ++i) {
      const sync::Stamp s = other.tick(kMonday + 120000 + i);
      f.incoming.push_back({"timeentry:e" + std::to_string(i * 37 % kEntries), "desc", Json("Edited " + std::to_string(i)), s});
    }
    return f;
  }();
  return f;
}

Json actor() { return Json{{"who", "ollen"}, {"device", "deva"}}; }

// One edit on this device: the op's stamped changes, taken into the stamp
// table and appended to the log.
void BM_AppendOneChange_18823Entries(benchmark::State& st) {
  const Fixture& f = fixture();
  sync::StampTable stamps = f.stamps;
  std::string log = f.log;
  sync::Clock clock("deva", sync::Stamp{kMonday, 0, "deva"});
  ops::Request req{"bench-append-0000001", "time.edit",
                   Json{{"id", "timeentry:e9000"}, {"fields", {{"desc", "Edited here"}}}}, "2027-01-04T09:00:00",
                   actor()};
  ops::Env env{req.at, actor(), nullptr};
  const Json result = ops::execOp(f.state, req, env).result;
  std::int64_t now = kMonday + 1000;
  for (auto _ : st) {
    auto changes = sync::syncChangesOf(result, clock, ++now);
    stamps.recordOwn(changes);
    for (const auto& c : changes) sync::appendRecord(log, c);
    benchmark::DoNotOptimize(log.data());
  }
}
BENCHMARK(BM_AppendOneChange_18823Entries)->Unit(benchmark::kMillisecond);

// Storing the table the core holds: the whole of it as JSON text, written
// straight from the table (and, for comparison, through a JSON tree).
void BM_WriteStampTable_18823Entries(benchmark::State& st) {
  const Fixture& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(f.stamps.toText());
  st.counters["bytes"] = static_cast<double>(f.stamps.toText().size());
}
BENCHMARK(BM_WriteStampTable_18823Entries)->Unit(benchmark::kMillisecond);

void BM_WriteStampTableThroughJson_18823Entries(benchmark::State& st) {
  const Fixture& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(stringify(f.stamps.toJson()));
}
BENCHMARK(BM_WriteStampTableThroughJson_18823Entries)->Unit(benchmark::kMillisecond);

// 1000 changes of another device, as the open vault merges them: the plan over
// the held table (only the records named are copied), sync.apply with its
// repairs, and the planned records taken into the table.
void BM_Merge1000Changes_18823Entries(benchmark::State& st) {
  const Fixture& f = fixture();
  for (auto _ : st) {
    st.PauseTiming();
    sync::StampTable held = f.stamps;
    st.ResumeTiming();
    sync::MergePlan plan = sync::planMergeOver(*f.state, held, f.incoming);
    Json request = sync::mergeRequest(plan);
    ops::Request req{"bench-merge-00000001", "sync.apply", request["args"], "2027-01-04T09:00:00", actor()};
    ops::Env env{req.at, actor(), nullptr};
    benchmark::DoNotOptimize(ops::execOp(f.state, req, env));
    held.take(std::move(plan.stamps));
  }
}
BENCHMARK(BM_Merge1000Changes_18823Entries)->Unit(benchmark::kMillisecond);

// Reading the other device's log of those 1000 changes.
void BM_Read1000ChangeLog(benchmark::State& st) {
  const std::string log = sync::writeLog(fixture().incoming);
  for (auto _ : st) benchmark::DoNotOptimize(sync::readLog(log));
}
BENCHMARK(BM_Read1000ChangeLog)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
