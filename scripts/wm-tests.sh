#!/usr/bin/env bash
# Runs the end-to-end tests that check what a window manager does (stacking, transient owners,
# the focus after a message, keys on a maximised main window) on a 1366x768 Xvfb screen under
# openbox, as the program runs on a laptop.
set -euo pipefail
tests=$1
filter=${2:-BoxOwners.*:DialogFocus.*:LaptopScreen.*:Minimising.*:OwnedWindows.*:SheetWindowFit.*}
exec xvfb-run -a -s "-screen 0 1366x768x24" sh -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  start=$(date +%s)
  # The tests need the manager in place before their first window: it is awaited, for as long
  # as a very busy machine may need, and the tests do not start without it.
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    if ! kill -0 $wm 2>/dev/null; then echo "openbox ended before it managed the screen" >&2; exit 1; fi
    if [ $(( $(date +%s) - start )) -gt 60 ]; then echo "openbox did not start in 60 s" >&2; exit 1; fi
    sleep 0.1
  done
  QT_QPA_PLATFORM=xcb "$0" --gtest_filter="$1"
  status=$?
  kill $wm 2>/dev/null
  exit $status' "$tests" "$filter"
