// A maximal vault (20000 records, near 5 MB of JSON, mostly time entries and
// projects): whole-document validation, and building a state and applying a
// change to it.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <string>

#include "json/json.h"
#include "session/session.h"
#include "vault/document.h"
#include "vault/state.h"

namespace {

using sarn::Json;

// Takes the record by value so that the loops below can move theirs in, and adds the fields that
// projects and time entries share.
Json stamped(Json r) {
  r["aliases"] = Json::array();
  r["archived"] = nullptr;
  r["created"] = "2026-10-19T09:00:00";
  r["createdBy"] = "manual";
  r["updated"] = "2026-10-19T09:00:00";
  r["updatedBy"] = "manual";
  return r;
}

// The seed, 400 projects, and time entries up to the record limit: two thirds
// timed sessions, one third logged durations. Keys are short so that the
// whole document stays near the 5 MB a stored vault may hold.
Json maximalVault() {
  Json doc = sarn::seedVault();
  Json& recs = doc["recs"];
  const int projects = 400;
  for (int p = 0; p < projects; ++p) {
    Json r = Json::object();
    r["id"] = "project:p" + std::to_string(p);
    r["type"] = "project";
    r["slug"] = "p" + std::to_string(p);
    r["title"] = "Client project " + std::to_string(p);
    r["folder"] = "folder:wiki-projects";
    r["tag"] = "p" + std::to_string(p);
    // Projects 0, 7, 14 and so on are Done, the others Active.
    r["status"] = p % 7 ? "Active" : "Done";
    r["rate"] = 6500;
    r["color"] = "teal";
    recs.push_back(stamped(std::move(r)));
  }
  char buf[64];
  // The bound is the size of recs and not i, so the vault ends at exactly the limit however many
  // records the seed brings.
  for (int i = 0; recs.size() < sarn::kMaxRecords; ++i) {
    Json e = Json::object();
    // BM_ApplyOneChange looks up timeentry:5 by this id, so the two must change together.
    e["id"] = "timeentry:" + std::to_string(i);
    e["type"] = "timeentry";
    e["slug"] = std::to_string(i);
    e["title"] = nullptr;
    // Wraps round after 400 entries, so each entry points at a project created above.
    e["project"] = "project:p" + std::to_string(i % projects);
    e["desc"] = i % 4 ? "Design review" : "";
    // Days stop at 28, which keeps the date valid in every month. Entry 30 gives month 2, day 3
    // and hour 11; after 336 entries the dates begin again in January.
    const int month = 1 + (i / 28) % 12, day = 1 + i % 28, hour = 8 + i % 9;
    std::snprintf(buf, sizeof buf, "2026-%02d-%02d", month, day);
    e["date"] = buf;
    if (i % 3) {
      std::snprintf(buf, sizeof buf, "2026-%02d-%02dT%02d:00:00+01:00", month, day, hour);
      e["start"] = buf;
      std::snprintf(buf, sizeof buf, "2026-%02d-%02dT%02d:45:00+01:00", month, day, hour);
      e["end"] = buf;
    } else {
      // Logged durations run from 15 to 214 minutes.
      e["minutes"] = 15 + i % 200;
    }
    e["tags"] = i % 5 ? Json::array() : Json::array({"client"});
    e["billable"] = i % 3 != 0;
    recs.push_back(stamped(std::move(e)));
  }
  return doc;
}

const Json& vault() {
  // The document is built and its size printed once, on first use. The line goes to stderr so that
  // it does not mix with results written to stdout.
  static const Json doc = [] {
    Json d = maximalVault();
    std::fprintf(stderr, "vault: %zu records, %zu bytes of JSON\n", d["recs"].size(), sarn::stringify(d).size());
    return d;
  }();
  return doc;
}

void BM_ValidateVault(benchmark::State& state) {
  const Json& doc = vault();
  // validateVault returns a reference, so passing its address keeps the call from being optimised
  // away without copying a document.
  for (auto _ : state) benchmark::DoNotOptimize(&sarn::validateVault(doc));
}
BENCHMARK(BM_ValidateVault)->Unit(benchmark::kMillisecond);

void BM_ParseAndValidate(benchmark::State& state) {
  // The text is made before the loop. Each round then pays for parsing, validating and freeing its
  // own document.
  const std::string text = sarn::stringify(vault());
  for (auto _ : state) {
    Json doc = sarn::parseJson(text);
    benchmark::DoNotOptimize(&sarn::validateVault(doc));
  }
}
BENCHMARK(BM_ParseAndValidate)->Unit(benchmark::kMillisecond);

void BM_MakeState(benchmark::State& state) {
  const Json& doc = vault();
  for (auto _ : state) benchmark::DoNotOptimize(sarn::stateFromDocument(doc));
}
BENCHMARK(BM_MakeState)->Unit(benchmark::kMillisecond);

void BM_ApplyOneChange(benchmark::State& state) {
  auto base = sarn::stateFromDocument(vault());
  // This is a copy, so the edit below leaves the record inside base as it was.
  Json changed = *base->record("timeentry:5");
  changed["desc"] = "Edited";
  const std::vector<sarn::Change> changes = {
      sarn::Change::rec(changed["id"], nullptr, changed)};
  // The result is dropped and base stays the same, so every round applies one change to the full
  // vault instead of building on the round before.
  for (auto _ : state) benchmark::DoNotOptimize(sarn::applyChanges(base, changes));
}
BENCHMARK(BM_ApplyOneChange)->Unit(benchmark::kMicrosecond);

// Opening a checked document (the second half of an unlock): the session
// takes the parsed records and builds its state over them.
void BM_OpenChecked(benchmark::State& state) {
  const std::string text = sarn::stringify(vault());
  for (auto _ : state) {
    state.PauseTiming();
    sarn::session::Session session;
    auto token = session.check(sarn::parseJson(text), "time");
    state.ResumeTiming();
    session.openChecked(*token);
    state.PauseTiming();
    session.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenChecked)->Unit(benchmark::kMillisecond);

// Heap bytes in use, in MiB (glibc's count of what malloc handed out).
double heapMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Where the memory of an open vault goes: the document's text, its parse, the
// session once it is open, and after a first save (the prepared text dropped).
void BM_OpenVaultMemory(benchmark::State& state) {
  std::string text = sarn::stringify(vault());
  double textMiB = 0, parsedMiB = 0, openMiB = 0, savedMiB = 0;
  for (auto _ : state) {
    const double start = heapMiB();
    Json doc = sarn::parseJson(text);
    parsedMiB = heapMiB() - start;
    sarn::session::Session session;
    auto token = session.check(std::move(doc), "time");
    session.openChecked(*token);
    openMiB = heapMiB() - start;
    Json request = {{"opId", "tx-memory"},
                    {"op", "time.edit"},
                    {"args", {{"id", "timeentry:7"}, {"fields", {{"desc", "Edited"}}}}},
                    {"at", "2026-10-20T10:00:00"},
                    {"actor", {{"who", "ollen"}, {"device", "bench"}}}};
    benchmark::DoNotOptimize(session.prepare(sarn::ops::Request::fromJson(request)));
    session.adopt();
    savedMiB = heapMiB() - start;
  }
  textMiB = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  state.counters["text_MiB"] = textMiB;
  state.counters["parsed_MiB"] = parsedMiB;
  state.counters["open_MiB"] = openMiB;
  state.counters["saved_MiB"] = savedMiB;
}
BENCHMARK(BM_OpenVaultMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
