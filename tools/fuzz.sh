#!/usr/bin/env bash
# Fuzzes the table engine: builds fuzz/ with clang and libFuzzer (AddressSanitizer
# and UndefinedBehaviorSanitizer on) and runs the fuzzer from the committed
# seed set, fuzz/seeds/, which `make test` replays as it stands.
#
#   tools/fuzz.sh [--seed N] [--runs N] [--merge] [SECONDS] [BUILD_DIR]
#   tools/fuzz.sh --write-seeds [BUILD_DIR]
#
# SECONDS (default 600) bounds the run; --runs N bounds it by inputs instead
# (SECONDS is then unused), and with --seed N (libFuzzer's random seed), one
# worker and the same BUILD_DIR/corpus the run is the same every time. The inputs it finds land in BUILD_DIR/corpus (default
# build-fuzz/), kept between runs; --merge then adds to fuzz/seeds/ those
# of 8 KiB at most that reach code the seeds do not, for a commit of their
# own. A finding is
# saved in BUILD_DIR/findings/ and makes the script fail.
# --write-seeds writes the made seeds (the trust tests' damaged tables and
# two good tables) into fuzz/seeds/ again, after their makers changed.
# Exits 77 (a skip) when no clang 16 or later is installed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seeds="$root/fuzz/seeds"
random_seed=""
runs=""
merge=0
write_seeds=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) random_seed="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --merge) merge=1; shift ;;
    --write-seeds) write_seeds=1; shift ;;
    *) break ;;
  esac
done
seconds="${1:-600}"
build="${2:-$root/build-fuzz}"
[ "$write_seeds" -eq 1 ] && build="${1:-$root/build-fuzz}"

compiler=""
for candidate in "${KORVANE_FUZZ_CXX:-}" clang++-19 clang++-18 clang++-17 clang++-16 clang++; do
  [ -n "$candidate" ] || continue
  command -v "$candidate" > /dev/null || continue
  major="$("$candidate" -dumpversion | cut -d. -f1)"
  if [ "$major" -ge 16 ]; then compiler="$(command -v "$candidate")"; break; fi
done
if [ -z "$compiler" ]; then
  echo "fuzz : aucun clang 16 ou plus récent (paquets clang-16 libclang-rt-16-dev) ; essai sauté" >&2
  exit 77
fi

mkdir -p "$build/corpus" "$build/findings"
build="$(cd "$build" && pwd)"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$compiler" > "$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" > "$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }

if [ "$write_seeds" -eq 1 ]; then
  rm -f "$seeds"/made-*
  exec "$build/korvane_fuzz_seeds" "$seeds"
fi

# The scratch tables in a folder of the run's own, empty at the start.
export TMPDIR="$build/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
# The runs' undo journals go to a state folder of the run's own, emptied
# first: not to the user's, and none left by an earlier run.
export XDG_STATE_HOME="$build/state"
rm -rf "$XDG_STATE_HOME" && mkdir -p "$XDG_STATE_HOME"
options=(-timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/findings/")
if [ -n "$runs" ]; then options+=(-runs="$runs"); else options+=(-max_total_time="$seconds"); fi
# A repeatable run reads its folders once: libFuzzer otherwise reads them
# again every second, at times that differ from run to run.
[ -n "$random_seed" ] && options+=(-seed="$random_seed" -reload=0)
# Parallel workers (KORVANE_FUZZ_WORKERS) each make their own scratch file;
# their logs land in BUILD_DIR/fuzz-N.log.
workers="${KORVANE_FUZZ_WORKERS:-1}"
[ "$workers" -gt 1 ] && options+=(-workers="$workers" -jobs="$workers")
cd "$build"
# New inputs go to the first folder only: the committed seeds stay as they are.
./korvane_fuzz_table "${options[@]}" "$build/corpus" "$seeds"
if [ "$merge" -eq 1 ]; then
  # Only inputs of 8 KiB at most join the committed set: nearly all of the
  # coverage for a tenth of the bytes.
  candidates="$build/merge-candidates"
  rm -rf "$candidates" && mkdir -p "$candidates"
  find "$build/corpus" -type f -size -8193c -exec cp {} "$candidates/" \;
  ./korvane_fuzz_table -merge=1 -timeout=10 -rss_limit_mb=2048 "$seeds" "$candidates"
fi
