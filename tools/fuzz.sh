#!/usr/bin/env bash
# Fuzzes the table engine: builds fuzz/ with clang and libFuzzer (AddressSanitizer
# and UndefinedBehaviorSanitizer on), writes the seeds, and runs the fuzzer.
#
#   tools/fuzz.sh [SECONDS] [BUILD_DIR]     default 600 s, build-fuzz/
#
# The corpus that grows lives in BUILD_DIR/corpus and is kept between runs;
# a finding is saved in BUILD_DIR/findings/ and makes the script fail.
# Exits 77 (a skip, for ctest) when no clang 16 or later is installed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
build="${2:-$root/build-fuzz}"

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
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$compiler" > "$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" > "$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }

"$build/korvane_fuzz_seeds" "$build/seeds"
export TMPDIR="${TMPDIR:-/tmp}"
# Parallel workers (KORVANE_FUZZ_WORKERS) each make their own scratch file;
# their logs land in BUILD_DIR/fuzz-N.log.
parallel=()
workers="${KORVANE_FUZZ_WORKERS:-1}"
[ "$workers" -gt 1 ] && parallel=(-workers="$workers" -jobs="$workers")
cd "$build"
exec ./korvane_fuzz_table -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/findings/" \
  "${parallel[@]}" "$build/corpus" "$build/seeds"
