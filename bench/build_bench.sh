# Sourced by the benchmark scripts, from the top of the tree:
# build_bench NAME configures and builds bench/NAME (Release) into
# build-bench-NAME, quietly, and prints that folder. A failed build fails
# the call (the script's `set -e` does not reach into `$(...)`).
build_bench() {
  local build="build-bench-$1"
  cmake -S "bench/$1" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || return 1
  cmake --build "$build" >/dev/null || return 1
  echo "$build"
}
