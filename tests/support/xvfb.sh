# Sourced by the tests that drive the window on an X server of their own.
#
# start_xvfb FOLDER: starts Xvfb on a display number it picks itself (so that
# parallel tests never share one), keeps its number and log in FOLDER, sets
# xvfb_pid for the caller's clean-up and exports DISPLAY. Exits 77 (skipped)
# when Xvfb does not start.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -s "$1/display" ] && break
    sleep 0.1
  done
  [ -s "$1/display" ] || { echo "skipped: Xvfb did not start"; cat "$1/xvfb.log"; exit 77; }
  DISPLAY=:$(head -n 1 "$1/display")
  export DISPLAY
}

# require_tools TOOL...: exits 77 (skipped), naming it, when a tool is missing.
require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
  done
}

# fail MESSAGE: the test fails, saying why, and shows what the program wrote
# (the scripts keep its output in $work/korvane.log).
fail() {
  echo "FAILED: $*"
  cat "$work/korvane.log" 2>/dev/null
  exit 1
}
