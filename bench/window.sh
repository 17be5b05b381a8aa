#!/usr/bin/env bash
# The window's benchmark: builds it (Release), makes directory tables of
# 100 (the fixed cost of a run), 1,000,000 and 5,000,000 records in FOLDER (default: /tmp; give /dev/shm to
# leave the disk out) and times the window's run, driven through
# TransfererClick offscreen with the meter shown, against korvane-cli's run
# of the same table: the ratio of the two and the time per record.
#
#   bench/window.sh [FOLDER [RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
folder=${1:-/tmp}
runs=${2:-7}

build=$(build_bench window)
QT_QPA_PLATFORM=offscreen "$build/window_bench" "$folder" 100 $((runs * 5))
for records in 1000000 5000000; do
  QT_QPA_PLATFORM=offscreen "$build/window_bench" "$folder" "$records" "$runs"
done
