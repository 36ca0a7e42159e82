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
# A benchmark fails when what it times failed (a refresh, a load) or the program logged an error:
# it then reports no figure, and the run fails. A target whose figure is missing fails the run too;
# a figure short of its target is reported ("NOT met") and does not, as the machines are noisy.
failed=$(grep -E 'ERROR OCCURRED' "$summary" || true)
echo
echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg), $((SECONDS - start)) s for the run"
echo "== summary"
grep -E '^[a-z0-9_]+ [-0-9.e+]+ [^ ]+$' "$summary" || true
# The targets: metric, comparison, bound. A ratio compares a new figure with its full-copy figure
# of the same run, which holds from machine to machine where absolute times do not.
targets="
startup_rebuild_1m_trades_1k_changed_s <= 0.3
startup_rebuild_1k_changed_ratio_to_full <= 0.05
startup_to_main_window_1m_trades_s <= 1.5
save_1m_trades_1k_changed_s <= 0.3
save_1k_changed_ratio_to_full <= 0.1
startup_save_1m_trades_1k_changed_s <= 0.3
startup_save_1k_changed_ratio_to_full <= 0.1
save_1m_trades_s <= 1.80
refresh_200_strikes_ms <= 5
refresh_1000_strikes_ms <= 20
refresh_200_strikes_moving_ms <= 5
refresh_1000_strikes_moving_ms <= 15
feed_arrival_500_lines_50_sheets_ms <= 10
bulk_import_250_files_s <= 4
delete_1000_listed_trades_1m_book_ms <= 1000
startup_full_copy_peak_rss_mb <= 250
load_first_20_windows_records_per_s >= 90000
pricing_ratio_to_floor <= 1.8
load_first_ratio_to_floor <= 2.5
load_duplicates_records_per_s >= 400000
peak_rss_1m_trades_mb <= 300
startup_peak_rss_1m_trades_mb <= 300
timed_tick_100k_file_10_new_ms <= 100
startup_record_check_1m_trades_ms <= 50
net_position_one_day_ms <= 50
net_position_one_day_ratio_to_whole <= 0.25
"
echo "== targets (save_1m_trades_s: no slower than the last recorded figure, docs/performance.md)"
missing=""
while read -r metric op bound; do
  [ -n "$metric" ] || continue
  value=$(awk -v m="$metric" '$1 == m { v = $2 } END { print v }' "$summary")
  if [ -z "$value" ]; then
    echo "$metric $op $bound: not measured"
    missing="$missing $metric"
  elif awk -v v="$value" -v b="$bound" -v op="$op" \
      'BEGIN { exit !((op == "<=" && v <= b) || (op == ">=" && v >= b)) }'; then
    echo "$metric $value $op $bound: met"
  else
    echo "$metric $value $op $bound: NOT met"
  fi
done <<<"$targets"
status=0
if [ -n "$failed" ]; then
  echo "== failed benchmarks"
  echo "$failed"
  status=1
fi
if [ -n "$missing" ]; then
  echo "== targets not measured:$missing"
  status=1
fi
exit $status
