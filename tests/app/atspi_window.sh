#!/bin/sh
# The window read over AT-SPI, the accessibility bus that screen readers use:
# a display of its own (Xvfb), a private D-Bus session with the AT-SPI bus
# launched in it and switched on as a screen reader does, the window started
# beside a sample table and a damaged one, then atspi_window_check.py.
#
# atspi_window.sh KORVANE KORVANE-EXEMPLE CHECK-SCRIPT
# Exits 77 (skipped) when a piece of the bus or of the display is missing.
set -u
. "$(dirname "$0")/../support/xvfb.sh"
korvane=$(realpath "$1")
exemple=$(realpath "$2")
check=$(realpath "$3")

for tool in Xvfb xdotool dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing (at-spi2-core, dbus, xvfb, xdotool)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 77; }

work=$(mktemp -d)
xvfb_pid=
finish() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

start_xvfb "$work"

mkdir "$work/annuaires"
"$exemple" "$work/annuaires/ANNUAIRE.DBF" >/dev/null || { echo "FAILED: korvane-exemple"; exit 1; }
printf 'pas une table' >"$work/annuaires/ABIME.DBF"

# Everything below runs inside the private session and ends with it.
export KORVANE WORK CHECK
KORVANE=$korvane WORK=$work CHECK=$check dbus-run-session -- sh -c '
  # The bus is started, and switched on as a screen reader does, before the
  # program looks for it.
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true \
    >/dev/null || { echo "skipped: the AT-SPI bus did not start"; exit 77; }
  cd "$WORK/annuaires" && QT_QPA_PLATFORM=xcb "$KORVANE" ANNUAIRE.DBF >"$WORK/korvane.log" 2>&1 &
  korvane_pid=$!
  /usr/bin/python3 "$CHECK" "$WORK/annuaires"
  status=$?
  kill "$korvane_pid" 2>/dev/null
  wait "$korvane_pid" 2>/dev/null
  if [ "$status" != 0 ]; then echo "--- korvane output"; cat "$WORK/korvane.log"; fi
  exit "$status"
' 2>"$work/session.log"
status=$?
[ "$status" = 0 ] || cat "$work/session.log"
exit "$status"
