#!/usr/bin/env bash
# Builds the Debian package from a finished build, installs it on this machine
# with apt-get, runs the installed korvane-cli on a sample table, then removes
# the package and checks that none of its files is left behind.
#
# usage: try-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build=$(realpath "${1:-build}")
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

(cd "$build" && rm -f korvane_*.deb && cpack -G DEB)
deb=$(ls "$build"/korvane_*.deb)
dpkg-deb --field "$deb" Package Version Section Depends Recommends

sample=$(mktemp -d)
clean_up() {
  rm -rf "$sample"
  if dpkg-query -W korvane >/dev/null 2>&1; then
    apt_get remove -y korvane >/dev/null
  fi
}
trap clean_up EXIT

apt_get install -y --reinstall "$deb"
installed_files=$(dpkg-query -L korvane)

"$build/tools/korvane-exemple" "$sample/ANNUAIRE.DBF"
/usr/bin/korvane-cli --version
/usr/bin/korvane-cli --liste-champs "$sample/ANNUAIRE.DBF"
man -w korvane-cli >/dev/null

apt_get remove -y korvane
left=""
while IFS= read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then
    left+=" $path"
  fi
done <<<"$installed_files"
if [ -n "$left" ]; then
  echo "ÉCHEC : fichiers laissés après apt-get remove :$left" >&2
  exit 1
fi
echo "paquet installé, essayé et retiré sans reste : $(basename "$deb")"
