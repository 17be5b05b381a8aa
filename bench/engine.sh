#!/usr/bin/env bash
# The engine's benchmark: builds it (Release), makes tables of 1,000,000 and
# 5,000,000 directory records in FOLDER (default: /tmp; give /dev/shm to leave
# the disk out), compares the jobs in one run, warm cache, and measures each
# job's peak memory with /usr/bin/time -v. The engine's job includes the fsync
# at close; on /dev/shm that fsync costs nothing. The runs' undo journals go
# to FOLDER too (XDG_STATE_HOME=FOLDER/korvane-bench-state), so that the same
# medium carries both; the walk is timed with and without its journal.
#
#   bench/engine.sh [FOLDER [RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
folder=${1:-/tmp}
runs=${2:-5}
export XDG_STATE_HOME="$folder/korvane-bench-state"

build=$(build_bench engine)
bench="$build/engine_bench"

for records in 1000000 5000000; do
  table="$folder/korvane-bench-$records.dbf"
  [ -f "$table" ] || "$bench" make "$table" "$records"
  echo "== $records records, $(stat -c %s "$table") bytes, in $folder"
  "$bench" compare "$table" "$runs"
  for job in walk nojournal nochange shapelib; do
    rss=$(/usr/bin/time -v "$bench" "$job" "$table" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
    echo "peak memory of $job: $rss KiB"
  done
  rss=$(/usr/bin/time -v cat "$table" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
  echo "peak memory of cat: $rss KiB"
done
