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
  # The tests need the manager in place before their first window.
  for i in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  QT_QPA_PLATFORM=xcb "$0" --gtest_filter="$1"
  status=$?
  kill $wm 2>/dev/null
  exit $status' "$tests" "$filter"
