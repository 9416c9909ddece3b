// Closed years in volumes at 100000 realistic entries (8 to 25 a working day,
// descriptions of 2 to 8 words, 0 to 3 tags, 40 projects, a third of them with
// a rate), ending on 2026-12-31 with 2025 and 2026 open: the move of a year
// out of a live document that holds three, the index it keeps, and the totals
// that read closed years from it beside the same over the open year.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>

#include "bench_records.h"
#include "text/dates.h"
#include "time/instant.h"
#include "vault/document.h"
#include "vault/state.h"
#include "volumes/volume_index.h"
#include "volumes/volume_move.h"
#include "volumes/volume_totals.h"

namespace {

using namespace sarn;
using namespace sarn::volumes;

constexpr int kEntries = 100000;
constexpr int kProjects = 40;
constexpr int kCurrentYear = 2027;

const char* kWords[] = {"review", "plan",    "draft",   "call",     "client",   "design",   "fix",     "bug",
                        "write",  "report",  "meeting", "sync",     "budget",   "invoice",  "email",   "research",
                        "test",   "deploy",  "refactor", "notes",   "slides",   "proposal", "contract", "feedback",
                        "sprint", "backlog", "roadmap", "workshop", "analytics", "migration", "api",     "layout"};
const char* kTags[] = {"deep", "admin", "remote", "onsite", "urgent", "follow-up", "billing", "travel"};

Json stamped(Json r) {
  r["aliases"] = Json::array();
  r["archived"] = nullptr;
  r["created"] = "2015-01-01T00:00:00";
  r["createdBy"] = "import";
  r["updated"] = "2015-01-01T00:00:00";
  r["updatedBy"] = "import";
  return r;
}

using bench::instant;

// The seed, the projects and every entry (a document past the bounds: what
// the live document would be if no year had moved).
Json everything() {
  std::mt19937 rng(20270104);
  auto rand = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Json doc = seedVault();
  for (int p = 0; p < kProjects; ++p) {
    Json rec = bench::project(p);
    rec["folder"] = "folder:wiki-projects";
    rec["tag"] = "p" + std::to_string(p);
    rec["status"] = "Active";
    rec["color"] = "blue";
    if (p % 3 == 0) rec["rate"] = 4000 + 500 * (p % 9);
    doc["recs"].push_back(stamped(rec));
  }
  // Days backwards from the last one, then written oldest first.
  std::vector<std::pair<std::string, int>> days;
  int left = kEntries;
  for (std::string day = "2026-12-31"; left > 0; day = addDays(day, -1)) {
    const int weekday = sarn::weekday(day);
    if (weekday == 0 || (weekday == 6 && rand(4))) continue;
    const int n = std::min(left, 8 + rand(18));
    days.emplace_back(day, n);
    left -= n;
  }
  int key = 0;
  for (auto it = days.rbegin(); it != days.rend(); ++it) {
    const auto& [date, n] = *it;
    const int month = std::stoi(date.substr(5, 2));
    const char* offset = month >= 4 && month <= 10 ? "+02:00" : "+01:00";
    const int slot = 720 / n;
    int minute = 480 + rand(30);
    for (int i = 0; i < n; ++i, minute += slot) {
      const int p = rand(12) ? rand(kProjects) : -1;
      std::string desc;
      for (int w = 2 + rand(7); w > 0; --w) desc += (desc.empty() ? "" : " ") + std::string(kWords[rand(32)]);
      Json tags = Json::array();
      for (int t = rand(4); t > 0; --t) {
        const char* tag = kTags[rand(8)];
        if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
      }
      Json e = Json::object();
      e["id"] = "timeentry:g" + std::to_string(key);
      e["type"] = "timeentry";
      e["slug"] = "g" + std::to_string(key++);
      e["title"] = nullptr;
      if (p >= 0) e["project"] = "project:p" + std::to_string(p);
      e["desc"] = desc;
      e["date"] = date;
      e["start"] = instant(date, minute, offset);
      e["end"] = instant(date, minute + std::max(5, slot * (55 + rand(40)) / 100), offset);
      e["tags"] = std::move(tags);
      e["billable"] = p >= 0 && p % 3 == 0;
      doc["recs"].push_back(stamped(e));
    }
  }
  return doc;
}

struct Fixture {
  Json live;                 // 2024 to 2026 live, every older year in its volume
  std::vector<int> years;    // the closed years moved
  StatePtr state;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture out;
    Json all = everything();
    // The live document: everything but the entries before 2024, which then
    // go straight to their volumes, as an import puts them.
    Json doc = all;
    doc["recs"] = Json::array();
    std::map<int, std::vector<Json>> older;
    int first = 9999;
    for (auto& r : all["recs"]) {
      const int year = r["type"] == "timeentry" ? std::stoi(r["date"].get<std::string>().substr(0, 4)) : 0;
      if (year && year < 2024) {
        first = std::min(first, year);
        older[year].push_back(std::move(r));
      } else {
        doc["recs"].push_back(std::move(r));
      }
    }
    for (auto& [year, entries] : older) {
      doc = moveYear(doc, year, {}, std::move(entries)).live;
      out.years.push_back(year);
    }
    out.live = std::move(doc);
    out.state = stateFromDocument(out.live);
    std::fprintf(stderr, "%d entries: %zu volumes (%d–2023), %zu live records, index %zu bytes\n", kEntries,
                 vaultVolumes(out.live).size(), first, out.live["recs"].size(),
                 stringify(vaultVolumes(out.live)).size());
    return out;
  }();
  return f;
}

const time::Now kNow = *time::momentOf("2027-01-04T12:00:00+01:00");

// 2024 out of a live document holding 2024, 2025 and 2026: what the save that
// passes a bound does first.
void BM_MoveYear(benchmark::State& st) {
  const Fixture& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(moveYear(f.live, 2024));
}
BENCHMARK(BM_MoveYear)->Unit(benchmark::kMillisecond);

void BM_PlanMoves(benchmark::State& st) {
  const Fixture& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(planMoves(f.live, kCurrentYear));
}
BENCHMARK(BM_PlanMoves)->Unit(benchmark::kMillisecond);

// The index as the function table answers it (its JSON text).
void BM_VaultVolumes(benchmark::State& st) {
  const Fixture& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(stringify(vaultVolumes(f.live)));
}
BENCHMARK(BM_VaultVolumes)->Unit(benchmark::kMicrosecond);

// The week sheet of a week in a closed year (from the index) and of one in
// the open year (from the entries).
void BM_WeekSheetClosedYear(benchmark::State& st) {
  const Fixture& f = fixture();
  const Json index = vaultVolumes(f.live);
  for (auto _ : st) benchmark::DoNotOptimize(weekSheetAcross(*f.state, index, "2019-06-10", kNow));
}
BENCHMARK(BM_WeekSheetClosedYear)->Unit(benchmark::kMicrosecond);

void BM_WeekSheetOpenYear(benchmark::State& st) {
  const Fixture& f = fixture();
  const Json index = vaultVolumes(f.live);
  for (auto _ : st) benchmark::DoNotOptimize(weekSheetAcross(*f.state, index, "2026-06-08", kNow));
}
BENCHMARK(BM_WeekSheetOpenYear)->Unit(benchmark::kMicrosecond);

void BM_ProjectTotalsClosedYear(benchmark::State& st) {
  const Fixture& f = fixture();
  const Json index = vaultVolumes(f.live);
  for (auto _ : st) benchmark::DoNotOptimize(projectTotals(*f.state, index, "2019-01-01", "2019-12-31", kNow));
}
BENCHMARK(BM_ProjectTotalsClosedYear)->Unit(benchmark::kMicrosecond);

void BM_ProjectTotalsOpenYear(benchmark::State& st) {
  const Fixture& f = fixture();
  const Json index = vaultVolumes(f.live);
  for (auto _ : st) benchmark::DoNotOptimize(projectTotals(*f.state, index, "2026-01-01", "2026-12-31", kNow));
}
BENCHMARK(BM_ProjectTotalsOpenYear)->Unit(benchmark::kMicrosecond);

void BM_YearTotalsAllYears(benchmark::State& st) {
  const Fixture& f = fixture();
  const Json index = vaultVolumes(f.live);
  for (auto _ : st) benchmark::DoNotOptimize(yearTotals(*f.state, index, kNow));
}
BENCHMARK(BM_YearTotalsAllYears)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
