#!/usr/bin/env bash
# Runs the Windows build's tests under wine64: tools/test-windows.sh BUILD_DIR
# The wine prefix lives in the build tree (BUILD_DIR/wine); the first start
# makes it. One wineserver is kept for the whole run, so that each test .exe
# starts in a fraction of a second instead of booting wine anew.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
wine_dir=/usr/lib/wine
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all

# The server stays up 60 seconds after its last program ends, then leaves
# (exit status 2: a server of this prefix is running already).
mkdir -p "$WINEPREFIX"
"$wine_dir/wineserver" -p60 || [ $? -eq 2 ]
# Make (or bring up to date) the prefix before any test starts: test
# discovery gives a program a few seconds only, and a first start takes more.
"$wine_dir/wine64" wineboot --init

# The offscreen platform of the tests reads its fonts from a folder.
export QT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu'

cd "$build"
if ctest --output-on-failure -j "$(nproc)"; then exit 0; fi
# Wine now and then fails to start a program under load, before any of its
# code runs. The tests that failed run once more, one at a time; the
# failures above stay in the log, and a test that fails again fails the run.
echo "Des tests ont échoué ; ils sont relancés une fois, un par un :" >&2
ctest --rerun-failed --output-on-failure
