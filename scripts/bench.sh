#!/usr/bin/env bash
# Runs every benchmark program and ends with their `metric value unit` lines as one summary.
set -euo pipefail
build=${1:-build}
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
start=$SECONDS
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 --benchmark_color=false | tee -a "$summary"
done
echo
echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg), $((SECONDS - start)) s for the run"
echo "== summary"
grep -E '^[a-z0-9_]+ [-0-9.e+]+ [^ ]+$' "$summary" || true
