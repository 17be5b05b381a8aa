#!/usr/bin/env bash
# Builds the static Qt that the Windows window links against, from Debian's
# own sources of the Qt installed on this machine, and prints its folder.
#   tools/build-qt-windows.sh           -> ~/.cache/korvane/qt-VERSION-mingw64
# The build is cached: it runs again only when the folder is missing, the
# installed Qt's version changed, or this script or its toolchain did. KORVANE_QT_CACHE moves the cache,
# KORVANE_QT_JOBS sets the build's parallel jobs (8 at most by default).
#
# The sources come through apt-get with a source list and state folder of
# our own (its -o Dir:: options), so the system's apt configuration stays as
# it is. Qt's host tools (moc, rcc, uic) are the installed Linux ones.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
toolchain_source="$here/../cmake/toolchain-mingw64-qt.cmake"

version_of() { dpkg-query -W -f='${Version}' "$1"; }
base_version=$(version_of qt6-base-dev)
cache_root=${KORVANE_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane}
prefix="$cache_root/qt-${base_version}-mingw64"
stamp="$prefix/korvane-qt.stamp"
# The stamp names the version and this script with its toolchain, so that a
# change of either builds Qt again.
recipe=$(cat "$0" "$toolchain_source" | sha256sum | cut -c1-16)
wanted="qtbase $base_version recipe $recipe"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "$prefix"
  exit 0
fi

nproc_jobs=$(nproc)
jobs=${KORVANE_QT_JOBS:-$(( nproc_jobs < 8 ? nproc_jobs : 8 ))}
work="$cache_root/work-${base_version}"
apt_dir="$work/apt"
rm -rf "$prefix" "$work"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" \
         "$apt_dir/sources.list.d" "$work/src"
# Debian 12's main archive, sources only.
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  > "$apt_dir/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State=$apt_dir/state"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root"
  -q
)

echo "Qt pour Windows : construction de qtbase $base_version dans $prefix ($jobs tâches)" >&2
TIMEFORMAT="Qt pour Windows : %0R s écoulées, %0U s de processeur (utilisateur) et %0S s (système)"
time {
  {
    apt-get "${apt_options[@]}" update
    cd "$work/src"
    apt-get "${apt_options[@]}" source --download-only "qt6-base=$base_version"
    dpkg-source --no-check -x ./qt6-base_*.dsc
  } >&2
  base_src=$(ls -d "$work"/src/qt6-base-*/)

  mkdir -p "$prefix"
  cp "$toolchain_source" "$prefix/toolchain-mingw64-qt.cmake"

  # The smallest Qt the window needs: Core, Gui, Widgets (and Test for the
  # tests), the windows, minimal and offscreen platforms, the windowsvista
  # style; the third-party libraries Qt bundles, none of the system's.
  # Direct2D stays: Qt Gui builds the DirectWrite font database only with it.
  # The offscreen platform needs FreeType. The +dfsg sources lack the wintab
  # headers, hence no tablet events.
  mkdir -p "$work/build-base"
  cd "$work/build-base"
  {
    "$base_src/configure" -prefix "$prefix" \
      -xplatform win32-g++ -qt-host-path /usr \
      -static -static-runtime -release -opensource -confirm-license \
      -nomake examples -nomake tests \
      -no-opengl -no-dbus -no-icu -no-fontconfig -no-libjpeg \
      -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion \
      -no-feature-network -no-feature-sql -no-feature-printsupport \
      -no-feature-concurrent -no-feature-xml -no-feature-vulkan \
      -no-feature-direct2d1_1 -no-feature-tabletevent \
      -- -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain-mingw64-qt.cmake" \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    cmake --build . --parallel "$jobs"
    cmake --install .
  } >&2

} 2> >(tee "$cache_root/qt-build.log" >&2)

rm -rf "$work"
echo "$wanted" > "$stamp"
echo "$prefix"
