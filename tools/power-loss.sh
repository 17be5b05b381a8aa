#!/usr/bin/env bash
# Power losses at random points of runs, reruns and undos, on the FUSE file
# system of the trust tests that keeps only what was synced (needs root and
# /dev/fuse). The test of the suite makes 30; this makes ROUNDS, from SEED.
#
#   tools/power-loss.sh [ROUNDS] [SEED] [BUILD_DIR]   default 1000 rounds, seed 24, build/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-1000}"
seed="${2:-24}"
build="${3:-$root/build}"
test="$build/tests/trust/korvane_trust_tests"
[ -x "$test" ] || { echo "power-loss : $test introuvable ; construisez d'abord (make build)" >&2; exit 1; }
KORVANE_POWER_ROUNDS="$rounds" KORVANE_POWER_SEED="$seed" "$test" --gtest_filter='PowerLoss.*'
