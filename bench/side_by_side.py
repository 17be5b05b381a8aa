#!/usr/bin/env python3
"""Two or more builds of korvane-cli side by side on one table: each round runs
`cat TABLE`, then each build's run (TEL 0 -> 9) and its undo, in turn, so that
a machine whose speed drifts (a virtual machine's host) weighs on every build
alike. Prints min / median / max of each, and of undo / run and run / cat.

    bench/side_by_side.py TABLE ROUNDS CORES CLI [CLI...]

CORES is given to `taskset -c` (0-14, 0,1...). The journals go beside the
table (XDG_STATE_HOME), as bench/floor.sh puts them.
"""
import os
import statistics
import subprocess
import sys
import time


def timed(cores, args):
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", cores] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=False)
    return (time.perf_counter() - start) * 1000


def spread(values):
    return "%7.2f %7.2f %7.2f" % (min(values), statistics.median(values), max(values))


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    table, rounds, cores, clis = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    os.environ["XDG_STATE_HOME"] = os.path.join(os.path.dirname(os.path.abspath(table)), "korvane-bench-state")
    cat = []
    runs = {cli: ([], []) for cli in clis}
    for _ in range(rounds):
        cat.append(timed(cores, ["cat", table]))
        for cli in clis:
            runs[cli][0].append(timed(cores, [cli, "--champ", "TEL", "--avant", "0", "--apres", "9", table]))
            runs[cli][1].append(timed(cores, [cli, "--annuler", table]))
    print("%s, %d rounds, cores %s (min median max, ms)" % (table, rounds, cores))
    print("  %-28s %s" % ("cat", spread(cat)))
    for cli, (run, undo) in runs.items():
        print("  %-28s run  %s   undo %s" % (cli[-28:], spread(run), spread(undo)))
        print("  %-28s undo/run %s   run/cat %s" % ("", spread([u / r for r, u in zip(run, undo)]),
                                                   spread([r / c for r, c in zip(run, cat)])))


if __name__ == "__main__":
    main()
