#!/usr/bin/env bash
# Side-by-side benchmark against Timewarrior (Debian package `timewarrior`).
#
# Generates one set of 20000 completed sessions over three years and 50
# projects and writes it both as a Sarn vault document and as Timewarrior's own
# monthly data files in a throw-away database (a temporary TIMEWARRIORDB, never
# the person's own; this Timewarrior has no import command), then times, in one
# run:
#   - `timew summary` over the last year  against  our reportFor over that year
#   - `timew export` of everything        against  our entriesCsv of everything
# Each side is a fresh process that loads its data, as a command-line user
# would run it. Prints the best of RUNS runs and the ratios.
#
#   bench/timewarrior.sh            (uses build/bin/sarn-engine, or $SARN_ENGINE)
#   RUNS=5 bench/timewarrior.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ENGINE="${SARN_ENGINE:-$ROOT/build/bin/sarn-engine}"
RUNS="${RUNS:-3}"
command -v timew >/dev/null || { echo "timewarrior is not installed (apt-get install timewarrior)" >&2; exit 2; }
[[ -x "$ENGINE" ]] || { echo "no engine at $ENGINE; build first or set SARN_ENGINE" >&2; exit 2; }

WORK="$(mktemp -d /tmp/sarn-timew-bench.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
export TIMEWARRIORDB="$WORK/timewarrior"
mkdir -p "$TIMEWARRIORDB/data"
: >"$TIMEWARRIORDB/timewarrior.cfg"

"$ENGINE" call seedVault '[]' >"$WORK/seed.json"

node - "$WORK" "$TIMEWARRIORDB" <<'JS'
const fs = require('fs');
const dir = process.argv[2];
const timewDb = process.argv[3];
const seed = JSON.parse(fs.readFileSync(`${dir}/seed.json`, 'utf8')).ok;
let x = 20261019;
const rand = (n) => { x = (x * 1103515245 + 12345) % 2147483648; return x % n; };
const pad = (n) => String(n).padStart(2, '0');
const stamp = { aliases: [], archived: null, created: '2024-01-01T00:00:00', updated: '2024-01-01T00:00:00', createdBy: 'import', updatedBy: 'import' };
const projects = [];
for (let p = 0; p < 50; p++) {
  const rec = { id: `project:p${p}`, type: 'project', slug: `p${p}`, title: `Project ${p}`, folder: 'folder:wiki-projects', tag: `p${p}`, status: 'Active', color: 'blue', ...stamp };
  if (p % 3) rec.rate = 4000 + 500 * (p % 7);
  projects.push(rec);
}
const day0 = Date.UTC(2024, 0, 1);
const entries = [], intervals = [];
for (let i = 0; i < 20000; i++) {
  const day = new Date(day0 + Math.floor(i * 1095 / 20000) * 86400000);
  const date = day.toISOString().slice(0, 10);
  const summer = date.slice(5) >= '03-29' && date.slice(5) < '10-26';
  const offset = summer ? 2 : 1;
  const startMin = 7 * 60 + (i % 18) * 40 + rand(10);
  const endMin = startMin + 20 + rand(30);
  const local = (m) => `${date}T${pad(Math.floor(m / 60))}:${pad(m % 60)}:00+0${offset}:00`;
  const utc = (m) => new Date(Date.parse(local(m))).toISOString().replace(/[-:]/g, '').replace('.000', '');
  const project = rand(8) ? `p${rand(50)}` : null;
  const tags = i % 4 === 0 ? ['deep', 'client'] : [];
  const desc = `Session ${i % 97}`;
  const entry = { id: `timeentry:e${i}`, type: 'timeentry', slug: `e${i}`, title: null, desc, date, start: local(startMin), end: local(endMin), tags, billable: false, ...stamp };
  if (project) { entry.project = `project:${project}`; entry.billable = rand(2) === 0; }
  entries.push(entry);
  intervals.push({ start: utc(startMin), end: utc(endMin), tags: [...(project ? [`Project ${project.slice(1)}`] : []), ...tags], annotation: desc });
}
seed.recs.push(...projects, ...entries);
fs.writeFileSync(`${dir}/vault.json`, JSON.stringify(seed));
// Timewarrior's own data files: one per month, intervals in start order, and the tag counts.
const quote = (t) => (/[\s"#]/.test(t) ? JSON.stringify(t) : t);
const months = new Map(), tagCounts = {};
for (const iv of intervals.sort((a, b) => (a.start < b.start ? -1 : 1))) {
  const month = `${iv.start.slice(0, 4)}-${iv.start.slice(4, 6)}`;
  if (!months.has(month)) months.set(month, []);
  months.get(month).push(`inc ${iv.start} - ${iv.end} # ${iv.tags.map(quote).join(' ')} # ${JSON.stringify(iv.annotation)}`);
  for (const t of iv.tags) tagCounts[t] = { count: (tagCounts[t]?.count ?? 0) + 1 };
}
for (const [month, lines] of months) fs.writeFileSync(`${timewDb}/data/${month}.data`, lines.join('\n') + '\n');
fs.writeFileSync(`${timewDb}/data/tags.data`, JSON.stringify(tagCounts));
JS

echo "20000 intervals written to a temporary Timewarrior database"

FROM=2026-01-01
TO=2026-12-31
ALL_FROM=2024-01-01
ALL_TO=2026-12-31
printf '[%s,"%s","%s",null]' "$(cat "$WORK/vault.json")" "$FROM" "$TO" >"$WORK/report-args.json"
printf '[%s,"%s","%s",null]' "$(cat "$WORK/vault.json")" "$ALL_FROM" "$ALL_TO" >"$WORK/csv-args.json"
printf '[%s]' "$(cat "$WORK/vault.json")" >"$WORK/load-args.json"

# best TIME: runs a command RUNS times, prints the fastest wall time in ms.
best() {
  local bestMs="" start end ms
  for _ in $(seq "$RUNS"); do
    start=$(date +%s%N)
    "$@" >/dev/null || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [[ -z "$bestMs" || $ms -lt $bestMs ]]; then bestMs=$ms; fi
  done
  echo "$bestMs"
}

# engine FUNCTION ARGSFILE: one engine call with its arguments read from a file.
engine() { "$ENGINE" call "$1" - <"$2"; }

timewSummary=$(best timew summary "$FROM" - "$TO" :ids)
sarnReport=$(best engine reportFor "$WORK/report-args.json")
timewExport=$(best timew export)
sarnCsv=$(best engine exportCsv "$WORK/csv-args.json")
# The cost of starting the engine and loading the 20000-entry document alone.
sarnLoad=$(best engine runningEntry "$WORK/load-args.json")

# Check that both sides saw the same data.
rows=$(engine reportFor "$WORK/report-args.json" | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>console.log(JSON.parse(s).ok.rows.length))')
intervals=$(timew export "$FROM" - "$TO" | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>console.log(JSON.parse(s).length))')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }
echo
echo "year $FROM..$TO: $rows entries in our report, $intervals intervals in Timewarrior's"
printf '%-34s %8s ms\n' "timew summary (year)" "$timewSummary" "sarn-engine reportFor (year)" "$sarnReport" \
  "timew export (all)" "$timewExport" "sarn-engine exportCsv (all)" "$sarnCsv" \
  "sarn-engine load only" "$sarnLoad"
echo "ratio summary/report: $(ratio "$timewSummary" "$sarnReport")  (above 1: ours is faster)"
echo "ratio export/csv:     $(ratio "$timewExport" "$sarnCsv")  (above 1: ours is faster)"
