#!/usr/bin/env bash
# Stops korvane-cli part-way through a 200,000-record table again and again
# (SIGKILL, SIGINT, SIGTERM at points spread over the walk, moved by a random
# number of records each round) and checks each time that a second run gives
# the uninterrupted result, and that the undo then gives back the original
# table byte for byte. The test command runs one round; this runs many.
#
#   tools/kill-loop.sh [ROUNDS] [BUILD_DIR]     default 50 rounds, build/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-50}"
build="${2:-$root/build}"
test="$build/tests/trust/korvane_trust_tests"
[ -x "$test" ] || { echo "kill-loop : $test introuvable ; construisez d'abord (make build)" >&2; exit 1; }

failed=0
stops=0
landed=0
undone=0
for ((round = 1; round <= rounds; round++)); do
  shift_records=$(( (RANDOM * 32768 + RANDOM) % 10000 ))
  log="$(mktemp)"
  if ! KORVANE_TRUST_STOP_SHIFT="$shift_records" "$test" --gtest_filter='Signals/*' > "$log" 2>&1; then
    failed=$((failed + 1))
    echo "tour $round (décalage $shift_records) : ÉCHEC" >&2
    grep -E "Failure|STOP|FAILED" "$log" >&2 || true
  fi
  stops=$((stops + $(grep -c "signal .* asked" "$log" || true)))
  landed=$((landed + $(grep -c "stopped the run" "$log" || true)))
  undone=$((undone + $(grep -c "UNDO     \] original" "$log" || true)))
  rm -f "$log"
done
echo "$rounds tours, $stops arrêts demandés, $landed en cours de parcours, $undone annulations rendant l'original, $failed tours en échec"
[ "$failed" -eq 0 ]
