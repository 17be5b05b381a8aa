#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Korvane need,
# and only those that are missing. Run as root (or through sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev
  libshp-dev python3-dbf python3-dbfread
  xvfb xauth xdotool x11-apps imagemagick fonts-dejavu-core fonts-liberation2
  at-spi2-core dbus-daemon python3-pyatspi
  clang-16 libclang-rt-16-dev
  desktop-file-utils appstream-util man-db groff-base
  dpkg-dev file bash-completion
  libfuse3-dev fuse3 e2fsprogs util-linux
)
# Extra packages named on the command line (the Windows build adds its own).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installation des paquets manquants : ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get -o DPkg::Lock::Timeout=600 update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
