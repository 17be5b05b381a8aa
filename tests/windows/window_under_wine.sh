#!/usr/bin/env bash
# korvane.exe as a user meets it, under wine on an X server of its own: the
# window found by its title and measured, a table clicked, the field picked
# with the keyboard, Alt+T, and the table checked byte for byte against the
# rewrite computed here; then a balloon over the file list.
#
# window_under_wine.sh WINE KORVANE.exe KORVANE-EXEMPLE.exe [SCREENSHOT-FOLDER]
# WINEPREFIX, from the caller, is this test's alone: wine's desktop process
# keeps the X display of the server's first program, so the prefix of the
# offscreen tests, started without one, cannot show windows. Exits 77
# (skipped) without Xvfb, xdotool or ImageMagick.
set -u
. "$(dirname "$0")/../support/xvfb.sh"
. "$(dirname "$0")/../support/balloon_on_screen.sh"
wine=$1
wineserver="$(dirname "$wine")/wineserver"
korvane=$(realpath "$2")
exemple=$(realpath "$3")
shots=${4:-}

require_tools Xvfb xdotool import convert

work=$(mktemp -d)
xvfb_pid=
korvane_pid=
finish() {
  [ -n "$korvane_pid" ] && kill "$korvane_pid" 2>/dev/null
  # The prefix's own server and desktop go with the display.
  "$wineserver" -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

keep() {
  [ -n "$shots" ] && mkdir -p "$shots" && cp "$work/shot.png" "$shots/$1"
  return 0
}
shoot() { import -window root "$work/shot.png" 2>/dev/null; }

# An X server of its own, on a display it picks itself.
start_xvfb "$work"

# A server of the prefix left by an interrupted run would keep a display
# that is gone.
mkdir -p "$WINEPREFIX"
"$wineserver" -k 2>/dev/null
"$wine" wineboot --init >/dev/null 2>&1 || fail "wineboot"

# The folder of tables: the sample directory and a table whose name holds
# accents, which the run must leave alone.
tables="$work/annuaires"
mkdir "$tables"
(cd "$tables" && "$wine" "$exemple" ANNUAIRE.DBF >/dev/null 2>&1) || fail "korvane-exemple.exe"
cp "$tables/ANNUAIRE.DBF" "$tables/Répertoire téléphonique.dbf"
cp "$tables/ANNUAIRE.DBF" "$work/before.dbf"

# No window manager: wine draws no frame, and the X window is the client area.
(cd "$tables" && exec "$wine" "$korvane") >"$work/korvane.log" 2>&1 &
korvane_pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name "^Transformation des Korvane$" | head -n 1)
[ -n "$window" ] || fail "the window did not appear"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 414 ] && [ "$HEIGHT" = 288 ] || fail "the window is ${WIDTH}x$HEIGHT, not 414x288 at 96 dpi"
echo "window $window at $X,$Y, ${WIDTH}x$HEIGHT"
shoot
keep window-under-wine.png

# FileListBox1 lies at (12, 24), 137 x 153 at 96 pixels per inch; its first
# row (ANNUAIRE.DBF, the names sorted) is clicked.
xdotool mousemove $((X + 40)) $((Y + 24 + 8)) click 1
sleep 1
# The tab order goes from the file list to ListeChamps, which lists NOM,
# PRENOM, TEL, ... with NOM selected: two steps down is TEL.
xdotool key Tab
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Down
sleep 0.5
shoot
keep field-chosen-under-wine.png
xdotool key alt+t

# The run is done when the table has changed and wine no longer writes it.
for _ in $(seq 100); do
  cmp -s "$tables/ANNUAIRE.DBF" "$work/before.dbf" || break
  sleep 0.2
done
sleep 1
shoot
keep after-run-under-wine.png

/usr/bin/python3 - "$work/before.dbf" "$tables/ANNUAIRE.DBF" "$tables/Répertoire téléphonique.dbf" <<'EOF' || fail "the table is not the one expected"
# The rewrite computed from the dBASE layout itself: every record whose TEL
# begins with "0" (deleted ones too) gets "7" there, the header takes the
# day's date, and nothing else changes.
import sys, time
before = open(sys.argv[1], "rb").read()
after = open(sys.argv[2], "rb").read()
untouched = open(sys.argv[3], "rb").read()
header = int.from_bytes(before[8:10], "little")
record = int.from_bytes(before[10:12], "little")
count = int.from_bytes(before[4:8], "little")
offset, tel = 1, None
for d in range(32, header - 1, 32):
    if before[d] == 0x0D:
        break
    name = before[d:d + 11].split(b"\0")[0]
    if name == b"TEL":
        tel = offset
    offset += before[d + 16]
expected = bytearray(before)
today = time.localtime()
expected[1:4] = bytes([today.tm_year - 1900, today.tm_mon, today.tm_mday])
changed = 0
for r in range(count):
    at = header + r * record + tel
    if expected[at:at + 1] == b"0":
        expected[at:at + 1] = b"7"
        changed += 1
if after != bytes(expected):
    diff = [i for i in range(min(len(after), len(expected))) if after[i] != expected[i]]
    print("differs at", diff[:20], "sizes", len(after), len(expected))
    sys.exit(1)
if untouched != before:
    print("the other table changed")
    sys.exit(1)
print(f"ANNUAIRE.DBF byte for byte: {changed} of {count} records rewritten, header date set")
EOF

# A balloon: the mouse rests on the middle of the file list.
shown=0
rest_mouse_for_balloon "$work/shot.png" $((X + 12 + 68)) $((Y + 24 + 76)) 1 1000 30 0.3 && shown=1
keep balloon-under-wine.png
[ "$shown" = 1 ] || fail "no balloon after the mouse rested on the file list"
echo "balloon shown over the file list"

kill -0 "$korvane_pid" 2>/dev/null || fail "the program ended"
xdotool key --window "$window" alt+q
for _ in $(seq 50); do
  kill -0 "$korvane_pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$korvane_pid" 2>/dev/null && fail "Alt+Q did not end the program"
korvane_pid=
echo "korvane.exe under wine: measured, run from the keyboard, balloon shown, ended by Alt+Q"
