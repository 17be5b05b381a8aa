#!/usr/bin/env bash
# The installer in a fresh wine prefix: installed silently (/S), what it put
# there checked (both programs, the Start menu entry, « Ouvrir avec Korvane »
# on .dbf tables, its uninstall entry), then uninstalled silently, and the
# prefix's files and registry compared with what they were before.
#
# installer_under_wine.sh WINE SETUP.exe PREFIX
set -euo pipefail
wine=$1
setup=$(realpath "$2")
export WINEPREFIX=$3
export WINEDEBUG=-all
# No menu entries or file types on the Linux desktop of the machine.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
wineserver="$(dirname "$wine")/wineserver"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Every file of the prefix's C: drive, and the parts of its registry that
# programs install into (the machine's and the user's Software), without the
# times wine writes beside each key. Wine itself rewrites its hardware keys
# and its own settings at each start: those are left out.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 -printf '%y %P\n' | sort) >"$1.files"
  for hive in system user; do
    sed -e 's/^\(\[.*\]\) [0-9]*$/\1/' -e '/^#time=/d' "$WINEPREFIX/$hive.reg" |
      awk '/^\[/ { keep = ($0 ~ /^\[Software/ && $0 !~ /^\[Software\\\\Wine/ &&
                            $0 !~ /^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\NetworkCards/) }
           keep'
  done >"$1.reg"
  cat "$WINEPREFIX"/*.reg >"$1.all"
}
# Waits until every program of the prefix has ended and the server has
# written the registry out.
settle() { "$wineserver" -w; }

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1
settle
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
snapshot "$work/before"

"$wine" "$setup" /S
settle
installed="$WINEPREFIX/drive_c/Program Files/Korvane"
for file in korvane.exe korvane-cli.exe desinstaller.exe; do
  [ -f "$installed/$file" ] || fail "$file is not installed"
done
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvane"
[ -f "$menu/Korvane.lnk" ] || fail "no Start menu entry"
[ -f "$menu/Désinstaller Korvane.lnk" ] || fail "no Start menu entry for the uninstaller"
reg_value() { "$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p'; }
verb='HKLM\Software\Classes\SystemFileAssociations\.dbf\shell\Korvane'
[ "$(reg_value "$verb")" = "Ouvrir avec Korvane" ] || fail "no « Ouvrir avec Korvane » on .dbf tables"
[ "$(reg_value "$verb\\command")" = '"C:\Program Files\Korvane\korvane.exe" "%1"' ] ||
  fail "the verb's command is $(reg_value "$verb\\command")"
"$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane' /v UninstallString >/dev/null ||
  fail "no uninstall entry"
# The installed command line runs.
version=$("$wine" "C:\\Program Files\\Korvane\\korvane-cli.exe" --version | tr -d '\r') ||
  fail "the installed korvane-cli.exe did not run"
echo "installed korvane-cli.exe --version: $version"
settle
echo "installed: $(cd "$installed" && ls | tr '\n' ' ')"

"$wine" "C:\\Program Files\\Korvane\\desinstaller.exe" /S
# The uninstaller runs from a copy in the temporary folder, which Windows
# deletes at the next start: wine's restart does the same.
settle
"$wine" wineboot --restart >/dev/null 2>&1
settle
snapshot "$work/after"

if ! diff -u "$work/before.files" "$work/after.files" >"$work/files.diff"; then
  cat "$work/files.diff" >&2
  fail "files were left behind or removed"
fi
if ! diff -u "$work/before.reg" "$work/after.reg" >"$work/reg.diff"; then
  cat "$work/reg.diff" >&2
  fail "the registry differs after uninstalling"
fi
if grep -qi korvane "$work/after.all"; then
  grep -i korvane "$work/after.all" >&2
  fail "the registry still names Korvane"
fi
echo "installed and uninstalled silently; the prefix's files and registry are as before"
