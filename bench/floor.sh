#!/usr/bin/env bash
# The job against its floor, whole processes side by side in one run: cat,
# the floor program (one pread of every block, one pwrite of every dirty
# page run, one fsync) and korvane-cli's run and undo at 1M, 5M and 10M
# records, on FOLDER (default /tmp, the disk) and on /dev/shm, then pinned
# to two cores; then 1,000 small tables in one folder against ten folders.
# The journals go to the folder of the tables (XDG_STATE_HOME), so that the
# same medium carries both. KORVANE_BENCH_TMPFS names another folder on a
# tmpfs than /dev/shm (two benchmarks at once must not share their tables).
#
#   bench/floor.sh [FOLDER [RUNS [RECORDS...]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
folder=${1:-/tmp}
tmpfs=${KORVANE_BENCH_TMPFS:-/dev/shm}
mkdir -p "$folder" "$tmpfs"
runs=${2:-9}
shift $(( $# > 2 ? 2 : $# )) || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 5000000 10000000)

build=$(build_bench floor)
bench="$build/floor_bench"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for where in "$folder" "$tmpfs"; do
  export XDG_STATE_HOME="$where/korvane-bench-state"
  for records in "${sizes[@]}"; do
    nice "$bench" job "$where" "$records" "$runs"
  done
  nice "$bench" folders "$where" "$runs"
done
export XDG_STATE_HOME="$tmpfs/korvane-bench-state"
echo "-- pinned to 2 cores (taskset -c 0,1), $tmpfs"
for records in "${sizes[@]}"; do
  nice taskset -c 0,1 "$bench" job "$tmpfs" "$records" "$runs"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
