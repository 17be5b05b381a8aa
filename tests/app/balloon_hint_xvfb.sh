#!/bin/sh
# The balloon hint on a real X server: the mouse rests on the file list of
# the window, a balloon with the list's short hint appears above-right of the
# mouse, one move leaves it up and a second move takes it down.
#
# balloon_hint_xvfb.sh KORVANE KORVANE-EXEMPLE [SCREENSHOT-FOLDER [SCALE]]
# SCALE (a whole number, 1 by default) is the program's QT_SCALE_FACTOR: the
# window and the balloon then cover SCALE x SCALE screen pixels for each of
# their own, and every place and count below is scaled with it.
# Exits 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -u
. "$(dirname "$0")/../support/xvfb.sh"
. "$(dirname "$0")/../support/balloon_on_screen.sh"
korvane=$(realpath "$1")
exemple=$(realpath "$2")
shots=${3:-}
scale=${4:-1}

require_tools Xvfb xdotool import convert

work=$(mktemp -d)
xvfb_pid=
korvane_pid=
finish() {
  [ -n "$korvane_pid" ] && kill "$korvane_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# A display of its own: Xvfb picks a free number and writes it.
start_xvfb "$work"

mkdir "$work/annuaires"
"$exemple" "$work/annuaires/annuaire.dbf" >/dev/null || fail "korvane-exemple"
# On the X server, whatever platform the tests around it are given.
(cd "$work/annuaires" && QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale exec "$korvane") >"$work/korvane.log" 2>&1 &
korvane_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name "Transformation des Korvane" | head -n 1)
[ -n "$window" ] || fail "the window did not appear"
# Without a window manager nothing activates the window, and Qt shows hints
# only for the active one.
xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"

# FileListBox1 lies at (15, 30), 171 x 191 at 120 pixels per inch: at 96,
# (12, 24), 137 x 153 inside the window. The mouse goes to its middle.
mouse_x=$((X + (12 + 68) * scale))
mouse_y=$((Y + (24 + 76) * scale))
# As many screen pixels as the balloon has at scale 1.
shown_least=$((1000 * scale * scale))
gone_most=$((50 * scale * scale))

# The pixels of the balloon's yellow on the screen now.
yellow() { balloon_pixels "$work/shot.png" "$mouse_x" "$mouse_y" "$scale"; }
keep() {
  [ -n "$shots" ] && mkdir -p "$shots" && cp "$work/shot.png" "$shots/x$scale-$1"
  return 0
}

shown=0
rest_mouse_for_balloon "$work/shot.png" "$mouse_x" "$mouse_y" "$scale" "$shown_least" 25 0.2 && shown=1
keep balloon-hint.png
[ "$shown" = 1 ] || fail "no balloon after the mouse rested on the file list"

# The first move after the showing passes.
xdotool mousemove $((mouse_x + 2)) $((mouse_y + 2))
sleep 0.2
[ "$(yellow)" -gt "$shown_least" ] || fail "the first move took the balloon down"
# The second takes it down; it would only come back once the mouse has
# rested the full hint delay again.
xdotool mousemove $((mouse_x + 4)) $((mouse_y + 4))
sleep 0.15
gone=$(yellow)
keep balloon-hint-gone.png
[ "$gone" -lt "$gone_most" ] || fail "the second move left the balloon up ($gone yellow pixels)"

kill -0 "$korvane_pid" 2>/dev/null || fail "the program ended"
echo "balloon shown on the file list at scale $scale and taken down by the second move"
