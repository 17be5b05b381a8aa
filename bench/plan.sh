#!/usr/bin/env bash
# The CPU time of the undo journal's plan over a directory table's records,
# in-process, one thread (see bench/plan_bench.cpp): builds the benchmark
# (Release), makes the table in FOLDER (default /dev/shm) unless it is
# there, and times RUNS rounds (default 9). The journal's unpublished file
# goes to FOLDER/korvane-plan-state. PLAN_BENCH=PATH times that build of the
# benchmark instead (another version of the engine, under the same load).
#
#   bench/plan.sh [FOLDER [RUNS [RECORDS]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
folder=${1:-/dev/shm}
runs=${2:-9}
records=${3:-5000000}
export XDG_STATE_HOME="$folder/korvane-plan-state"

bench=${PLAN_BENCH:-}
if [ -z "$bench" ]; then
  build=$(build_bench plan)
  bench="$build/plan_bench"
fi
table="$folder/korvane-plan-$records.dbf"
[ -f "$table" ] || "$bench" make "$table" "$records"
nice "$bench" time "$table" "$runs"
