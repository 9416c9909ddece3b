#!/usr/bin/env python3
"""Runs the request scripts in scripts/ through `sarn-engine exec` and compares
every printed line with the expected one.

Each scripts/NAME.jsonl holds requests (one JSON object per line) and runs on a
fresh seed vault in a temporary folder; scripts/NAME.expected holds the lines
the driver must print. A script whose first line is {"write": true} runs with
--write, and the written vault is then checked to hold the revision and write
count of the requests that changed something.

usage: run_scripts.py SARN_ENGINE [--update]
"""
import json
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent


def seed(engine):
    out = subprocess.run([engine, "call", "seedVault", "[]"], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)["ok"]


def run_script(engine, script, update):
    lines = script.read_text().splitlines()
    write = False
    if lines and json.loads(lines[0]).get("write"):
        write = True
        lines = lines[1:]
    with tempfile.TemporaryDirectory() as tmp:
        vault = pathlib.Path(tmp) / "vault.json"
        vault.write_text(json.dumps(seed(engine)))
        args = [engine, "exec", "--vault", str(vault)] + (["--write"] if write else [])
        out = subprocess.run(args, input="\n".join(lines) + "\n", capture_output=True, text=True)
        if out.returncode != 0:
            return [f"{script.name}: exit {out.returncode}: {out.stderr.strip()}"]
        got = out.stdout.splitlines()
        expected_file = script.with_suffix(".expected")
        if update:
            expected_file.write_text(out.stdout)
        expected = expected_file.read_text().splitlines()
        problems = []
        if len(got) != len(expected):
            problems.append(f"{script.name}: {len(got)} lines, expected {len(expected)}")
        for i, (g, e) in enumerate(zip(got, expected), 1):
            if json.loads(g) != json.loads(e):
                problems.append(f"{script.name} line {i}:\n  got      {g}\n  expected {e}")
        if write:
            stored = json.loads(vault.read_text())
            changed = sum(1 for g in got if json.loads(g).get("result", {}).get("changes"))
            if stored["meta"]["rev"] != changed or stored["meta"]["writes"] != changed:
                problems.append(f"{script.name}: written vault has meta {stored['meta']}, expected {changed} writes")
        return problems


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    engine = sys.argv[1]
    update = "--update" in sys.argv[2:]
    problems = []
    scripts = sorted((HERE / "scripts").glob("*.jsonl"))
    for script in scripts:
        problems += run_script(engine, script, update)
    # Bad invocations exit 2 with one line.
    for bad in (["exec"], ["exec", "--vault", "/nonexistent/vault.json"], ["exec", "--vault"]):
        out = subprocess.run([engine] + bad, input="", capture_output=True, text=True)
        if out.returncode != 2 or len(out.stderr.strip().splitlines()) != 1:
            problems.append(f"{' '.join(bad)}: exit {out.returncode}, stderr {out.stderr!r}")
    for p in problems:
        print(p)
    print(f"{len(scripts)} scripts, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
