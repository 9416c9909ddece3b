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

node "$ROOT/bench/timewarrior-data.mjs" "$WORK" "$TIMEWARRIORDB"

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
