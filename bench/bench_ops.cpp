// One op on vaults of 1000 and 20000 records: execOp alone, and the whole
// commit path minus sealing (execOp, the committed document, validateVault and
// the JSON text), as the session's prepare runs it.
#include <benchmark/benchmark.h>

#include "json/json.h"
#include "ops/engine.h"
#include "session/session.h"
#include "vault/document.h"
#include "vault/state.h"

namespace {

using namespace sarn;

// A seed vault grown to `size` records (less the two a new project adds, so
// the largest vault stays within the limit): projects, time entries and notes.
Json grownVault(int size) {
  // The loop below fills up to this reduced count, so a run asked for 1000 records holds 998
  // before any op is applied.
  size -= 2;
  Json doc = seedVault();
  Json& recs = doc["recs"];
  Json& bodies = doc["bodies"];
  // Taken before anything is pushed, because recs grows inside the loop. The loop then stops when
  // the seed's records plus the added ones reach size; a seed that is already that large gets
  // nothing added.
  const int base = static_cast<int>(recs.size());
  auto stamp = [](Json r) {
    r["aliases"] = Json::array();
    r["archived"] = nullptr;
    r["created"] = "2026-10-19T00:00:00";
    r["updated"] = "2026-10-19T00:00:00";
    r["createdBy"] = "manual";
    r["updatedBy"] = "manual";
    return r;
  };
  for (int i = 0; base + i < size; ++i) {
    std::string n = std::to_string(i);
    // This test has to come before the one for 10, since multiples of 50 pass both. Each full run
    // of 50 gives one project, four notes (such as 10, 20, 30 and 40) and 45 time entries. The
    // first round creates project:p0, which the time entries refer to and prop.set later edits.
    if (i % 50 == 0) {
      recs.push_back(stamp({{"id", "project:p" + n}, {"type", "project"}, {"slug", "project-" + n},
                            {"title", "Project " + n}, {"folder", "folder:wiki-projects"},
                            {"tag", "p" + n}, {"status", "Active"}, {"color", "blue"}}));
    } else if (i % 10 == 0) {
      recs.push_back(stamp({{"id", "note:n" + n}, {"type", "item"}, {"slug", "note-" + n},
                            {"title", "Note " + n}, {"body", {{"folder", "folder:notes-inbox"}}}}));
      // A note's text is kept outside its record, as an [id, text] pair that must carry the same
      // id.
      bodies.push_back(Json::array({"note:n" + n, "# Note " + n + "\n\nSome text for the note."}));
    } else {
      recs.push_back(stamp({{"id", "timeentry:t" + n}, {"type", "timeentry"}, {"slug", "t" + n},
                            {"title", nullptr}, {"project", "project:p0"}, {"desc", "Work " + n},
                            {"date", "2026-10-19"}, {"start", "2026-10-19T09:00:00+02:00"},
                            {"end", "2026-10-19T10:00:00+02:00"}, {"tags", Json::array()}, {"billable", false}}));
    }
  }
  return doc;
}

// Builds the n-th request. Callers raise n each round, so operation ids differ, as do the ids of
// new pages; a name other than page.create falls through to prop.set.
ops::Request requestFor(const std::string& which, int n) {
  ops::Request r;
  r.opId = "tx-bench-" + std::to_string(n);
  r.at = "2026-10-20T10:00:00";
  r.actor = Json{{"who", "ollen"}, {"device", "cli"}};
  if (which == "page.create") {
    r.op = "page.create";
    r.args = {{"id", "project:new" + std::to_string(n)}, {"type", "project"},
              {"title", "Fresh project " + std::to_string(n)}, {"boundFolderId", "folder:new" + std::to_string(n)}};
  } else {
    r.op = "prop.set";
    // The amount runs from 1,50 to 100,50 and then wraps: n = 1 gives "2,50", n = 99 gives
    // "100,50" and n = 100 gives "1,50". Neighbouring rounds therefore write different values.
    r.args = {{"id", "project:p0"}, {"key", "rate"}, {"value", std::to_string(n % 100 + 1) + ",50"}};
  }
  return r;
}

// The base state is built once and never replaced, so every round runs against the same records.
void execOnly(benchmark::State& st, const std::string& which) {
  Json doc = grownVault(static_cast<int>(st.range(0)));
  StatePtr state = stateFromDocument(doc);
  int n = 0;
  for (auto _ : st) {
    // A fresh state each round, as after a commit: per-state indexes start empty.
    st.PauseTiming();
    StatePtr fresh = applyChanges(state, {}, state->rev() + 1);
    // Built while the clock is stopped, so that string and JSON assembly stays out of the measured
    // time.
    ops::Request r = requestFor(which, ++n);
    ops::Env env{r.at, r.actor, nullptr};
    st.ResumeTiming();
    benchmark::DoNotOptimize(ops::execOp(fresh, r, env));
  }
}

void commitPath(benchmark::State& st, const std::string& which) {
  Json doc = grownVault(static_cast<int>(st.range(0)));
  int n = 0;
  session::Session s;
  s.open(doc, "time");
  for (auto _ : st) {
    // Unlike in execOnly, building the request is part of the measured time here.
    session::Prepared p = s.prepare(requestFor(which, ++n));
    benchmark::DoNotOptimize(p.documentText);
    st.PauseTiming();
    // Each prepare is followed by a discard before the next one, with the clock stopped so that
    // only the preparation counts.
    s.discard();
    st.ResumeTiming();
  }
}

void BM_ExecOp_PageCreate(benchmark::State& st) { execOnly(st, "page.create"); }
void BM_ExecOp_PropSet(benchmark::State& st) { execOnly(st, "prop.set"); }
void BM_Commit_PageCreate(benchmark::State& st) { commitPath(st, "page.create"); }
void BM_Commit_PropSet(benchmark::State& st) { commitPath(st, "prop.set"); }

BENCHMARK(BM_ExecOp_PageCreate)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecOp_PropSet)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commit_PageCreate)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commit_PropSet)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
