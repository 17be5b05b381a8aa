#!/usr/bin/env bash
# Where a run's and an undo's time goes, from the system's own trace points
# (perf, as root): for each, medians over ROUNDS of
#   pre      from exec to the first thread started (loading, opening, the
#            journal's making or reading),
#   pass     from there to the start of the last group of threads (the pass
#            before the first write, and the journal's plan for a run),
#   rewrite  from there to the table's sync once its threads have left,
#   end      from that sync to the exit (syncs, the journal's end or removal),
#   total.
# TABLE is run 0 -> 9 and undone, ROUNDS times (default 9), its journals
# beside it; CORES (default all) pins both, as `taskset -c` takes it.
#
#   bench/phases.sh TABLE [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
table=${1:?a table made by bench/floor.sh, e.g. /dev/shm/KORVANE_FLOOR_5000000.DBF}
rounds=${2:-9}
cores=${CORES:-0-$(($(nproc) - 1))}
command -v perf >/dev/null || { echo "perf is needed (linux-perf)" >&2; exit 1; }

cli="$(build_bench floor)/cli/korvane-cli"
XDG_STATE_HOME="$(dirname "$table")/korvane-bench-state"
export XDG_STATE_HOME
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
events=(-e sched:sched_process_exec -e sched:sched_process_exit -e syscalls:sys_enter_clone3
        -e syscalls:sys_enter_fsync)

# One process's phases, from its trace, as "pre pass rewrite end total" (ms).
phases() {
  perf script -i "$1" -F time,event 2>/dev/null | awk '
    { t = $1 * 1000; e = $2 }
    NR == 1 { t0 = t }
    e ~ /clone3/ { if (last !~ /clone3/) group = t; if (!first) first = t }
    e ~ /process_exit/ { workerExit = lastExit; lastExit = t }
    e ~ /fsync/ { syncs[++n] = t }
    { last = e; end = t }
    END {
      # The rewrite ends at the first sync after its threads have all left.
      for (i = 1; i <= n && syncs[i] <= workerExit; ++i) {}
      printf "%.2f %.2f %.2f %.2f %.2f\n", first - t0, group - first, syncs[i] - group, end - syncs[i], end - t0
    }'
}

for _ in $(seq "$rounds"); do
  perf record -q "${events[@]}" -o "$work/run.data" taskset -c "$cores" "$cli" --champ TEL --avant 0 --apres 9 \
    "$table" >/dev/null 2>&1
  phases "$work/run.data" >>"$work/run"
  perf record -q "${events[@]}" -o "$work/undo.data" taskset -c "$cores" "$cli" --annuler "$table" >/dev/null 2>&1
  phases "$work/undo.data" >>"$work/undo"
done
echo "$table, $rounds rounds, cores $cores: medians in ms"
# The median of column $2 of file $1.
median() {
  cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for what in run undo; do
  line=$(printf '  %-5s' "$what")
  column=1
  for name in pre pass rewrite end total; do
    line+=$(printf '  %s %7.1f' "$name" "$(median "$work/$what" "$column")")
    column=$((column + 1))
  done
  echo "$line"
done
