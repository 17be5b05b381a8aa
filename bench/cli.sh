#!/usr/bin/env bash
# The command line's benchmark: builds it (Release), makes a 1,000,000-record
# directory table in FOLDER (default: /tmp; give /dev/shm to leave the disk
# out) and times korvane-cli against the engine doing the same job in one
# process, warm cache, with `cat FILE > /dev/null` as the floor.
#
#   bench/cli.sh [FOLDER [RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/tmp}
runs=${2:-9}
build=build-bench-cli

cmake -S bench/cli -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
"$build/cli_bench" "$folder" 1000000 "$runs"
