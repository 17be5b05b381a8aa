#!/usr/bin/env bash
# The window read by Orca, the screen reader, driven from the keyboard alone:
# an X server of its own (Xvfb) with a window manager, a private D-Bus session
# with the accessibility bus, Orca in French writing its debug log, then the
# window started in TABLE's folder: Tab to the file list and Down (the table
# picked), Alt+N and Down (the second field; FIELD_DOWNS=2, the third), Alt+V,
# Alt+P, Alt+T (the run),
# Ctrl+Z and Alt+O (the undo). What Orca said is printed from its
# log (its « SPEECH OUTPUT » lines); the whole log stays in OUT.
#
#   tools/orca-session.sh KORVANE TABLE OUT [DISPLAY]
# Needs Xvfb, xdotool, openbox, orca, at-spi2-core and the fr_FR.UTF-8 locale.
set -euo pipefail
korvane=$(realpath "$1")
table=$(realpath "$2")
out=$(mkdir -p "$3" && realpath "$3")
display=${4:-:66}

export LANG=fr_FR.UTF-8 LANGUAGE=fr LC_ALL=fr_FR.UTF-8
export DISPLAY=$display
Xvfb "$display" -screen 0 1280x800x24 -dpi 96 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export HOME=$out/home XDG_CONFIG_HOME=$out/home/.config XDG_DATA_HOME=$out/home/.local/share \
  XDG_STATE_HOME=$out/home/.local/state XDG_RUNTIME_DIR=$out/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# No audio device here: a speech server of our own answers Orca and keeps
# what it was asked to say.
/usr/bin/python3 "$(dirname "$0")/fake_speechd.py" "$out/speechd.sock" "$out/spoken.txt" &
speechd=$!
trap 'kill $xvfb $speechd 2>/dev/null || true' EXIT
export SPEECHD_ADDRESS=unix_socket:$out/speechd.sock

OUT=$out KORVANE=$korvane TABLE=$table dbus-run-session -- bash -c '
  set -u
  openbox >"$OUT/openbox.log" 2>&1 &
  openbox=$!
  for property in IsEnabled ScreenReaderEnabled; do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
      org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:$property variant:boolean:true >/dev/null
  done
  orca --replace --debug-file="$OUT/orca-debug.txt" >"$OUT/orca.log" 2>&1 &
  orca=$!
  sleep 4
  cd "$(dirname "$TABLE")"
  QT_QPA_PLATFORM=xcb "$KORVANE" >"$OUT/korvane.log" 2>&1 &
  korvane=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "Transformation des Korvane" | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  sleep 3
  key() { echo "$(date +%T.%N | cut -c1-12) key $*" >>"$OUT/keys.log"; xdotool key --clearmodifiers "$@"; sleep "${PAUSE:-2}"; }
  for _ in $(seq "${TABS:-3}"); do key Tab; done
  key Down
  key alt+n
  for _ in $(seq "${FIELD_DOWNS:-1}"); do key Down; done
  key alt+v
  key alt+p
  key alt+t
  # The run: as long as the meter shows.
  sleep "${RUN_SECONDS:-5}"
  key ctrl+z
  key alt+o
  sleep "${UNDO_SECONDS:-5}"
  kill $korvane $orca $openbox 2>/dev/null
  wait 2>/dev/null
' || true
grep -a "SPEECH OUTPUT" "$out/orca-debug.txt" | sed 's/^.*SPEECH OUTPUT: //' > "$out/speech.txt" || true
cat "$out/speech.txt"
