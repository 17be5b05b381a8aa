#!/usr/bin/env bash
# The window's benchmark: builds it (Release), makes a 1,000,000-record
# directory table in FOLDER (default: /tmp; give /dev/shm to leave the disk
# out) and times the window's run, driven through TransfererClick offscreen
# with the meter shown, against korvane-cli's run of the same table.
#
#   bench/window.sh [FOLDER [RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/tmp}
runs=${2:-7}
build=build-bench-window

cmake -S bench/window -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/window_bench" "$folder" 1000000 "$runs"
