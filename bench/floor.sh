#!/usr/bin/env bash
# The job against its floor, whole processes side by side in one run: cat,
# the floor program (one pread of every block, one pwrite of every dirty
# page run, one fsync) and korvane-cli's run and undo at 1M, 5M and 10M
# records, on FOLDER (default /tmp, the disk) and on /dev/shm, then pinned
# to two cores; then 1,000 small tables in one folder against ten folders.
# The journals go to the folder of the tables (XDG_STATE_HOME), so that the
# same medium carries both.
#
#   bench/floor.sh [FOLDER [RUNS [RECORDS...]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
folder=${1:-/tmp}
runs=${2:-9}
shift $(( $# > 2 ? 2 : $# )) || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 5000000 10000000)

build=$(build_bench floor)
bench="$build/floor_bench"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for where in "$folder" /dev/shm; do
  export XDG_STATE_HOME="$where/korvane-bench-state"
  for records in "${sizes[@]}"; do
    nice "$bench" job "$where" "$records" "$runs"
  done
  nice "$bench" folders "$where" "$runs"
done
export XDG_STATE_HOME=/dev/shm/korvane-bench-state
echo "-- pinned to 2 cores (taskset -c 0,1), /dev/shm"
for records in "${sizes[@]}"; do
  nice taskset -c 0,1 "$bench" job /dev/shm "$records" "$runs"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
