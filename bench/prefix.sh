#!/usr/bin/env bash
# The renumbering benchmark: builds it (Release), makes tables of 1,000,000
# and 5,000,000 directory records in FOLDER (default: /tmp; give /dev/shm to
# leave the disk out) and times korvane-cli's one-digit run against a prefix
# of equal length and a longer one, changing the same records, and the
# longer job done by a python3-dbf script (PEER_RUNS runs at 1M records,
# one at 5M: it is slow). The journals go to FOLDER too.
#
#   bench/prefix.sh [FOLDER [RUNS [PEER_RUNS]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
folder=${1:-/tmp}
runs=${2:-9}
peer_runs=${3:-3}
export XDG_STATE_HOME="$folder/korvane-bench-state"

build=$(build_bench prefix)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
"$build/prefix_bench" "$folder" 1000000 "$runs" "$peer_runs"
"$build/prefix_bench" "$folder" 5000000 "$runs" $((peer_runs > 0 ? 1 : 0))
