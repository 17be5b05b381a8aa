#!/usr/bin/env bash
# The command line's benchmark: builds it (Release), makes a 1,000,000-record
# directory table in FOLDER (default: /tmp; give /dev/shm to leave the disk
# out) and times korvane-cli against the engine doing the same job in one
# process, warm cache, with `cat FILE > /dev/null` as the floor.
#
#   bench/cli.sh [FOLDER [RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
folder=${1:-/tmp}
runs=${2:-9}

build=$(build_bench cli)
"$build/cli_bench" "$folder" 1000000 "$runs"
