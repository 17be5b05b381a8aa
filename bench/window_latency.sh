#!/usr/bin/env bash
# How soon the window answers during a run, on an X server of its own
# (Xvfb): the window runs a directory table of RECORDS (default 2,000,000)
# in FOLDER ten times while xdotool moves the mouse over it; it prints the
# gaps between its event passes, the delay of each mouse move and of a
# repaint. Needs Xvfb and xdotool.
#
#   bench/window_latency.sh [FOLDER [RECORDS [DISPLAY]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
folder=${1:-/tmp}
records=${2:-2000000}
display=${3:-:99}

build=$(build_bench window)

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=$display
QT_QPA_PLATFORM=xcb "$build/window_latency" "$folder" "$records" &
bench=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name "Transformation des Korvane" | head -n 1)
xdotool windowfocus "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"
# The mouse goes to and fro over the window until the benchmark ends.
while kill -0 "$bench" 2>/dev/null; do
  xdotool mousemove $((X + 100)) $((Y + 100)) sleep 0.01 mousemove $((X + 140)) $((Y + 120)) sleep 0.01 \
    mousemove $((X + 100)) $((Y + 140)) sleep 0.01 mousemove $((X + 140)) $((Y + 100)) 2>/dev/null || true
done
wait "$bench"
