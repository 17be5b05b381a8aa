#!/usr/bin/env bash
# Builds the static Qt that the Windows window links against, from Debian's
# own sources of the Qt installed on this machine, and prints its folder.
#   tools/build-qt-windows.sh           -> ~/.cache/korvane/qt-VERSION-mingw64
# The build is cached: it runs again only when the folder is missing, the
# installed Qt's version changed, or what makes the Qt did (the configure
# line below or the toolchain); editing the rest of this script keeps the
# cache. Each build works in a folder of its own and moves the finished Qt
# into place, so that two builds at once never undo each other's work.
# KORVANE_QT_CACHE moves the cache, KORVANE_QT_JOBS sets the build's
# parallel jobs (8 at most by default).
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

# The smallest Qt the window needs: Core, Gui, Widgets (and Test for the
# tests), the windows, minimal and offscreen platforms, the windowsvista
# style; the third-party libraries Qt bundles, none of the system's.
# Direct2D stays: Qt Gui builds the DirectWrite font database only with it.
# The offscreen platform needs FreeType. The +dfsg sources lack the wintab
# headers, hence no tablet events.
# Of Qt Widgets, what the window shows (labels, buttons, combo boxes, a list,
# message boxes, tooltips, shortcuts) and what the windowsvista style's code
# names without asking (spin boxes, text edits, input dialogs, tab widgets,
# table and tree views, the main window's tool bars): the other widgets,
# dialogs and features are left out, and so is what only they use in Qt Core
# and Qt Gui (proxy models, time zones, the MIME database, processes, PDF,
# the rich text writers, undo stacks...). Each of these lines was tried by a
# build and by the Windows tests under wine.
configure_options=(
  -xplatform win32-g++ -qt-host-path /usr
  -static -static-runtime -release -opensource -confirm-license
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-fontconfig -no-libjpeg
  -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion
  -no-feature-network -no-feature-sql -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml -no-feature-vulkan
  -no-feature-direct2d1_1 -no-feature-tabletevent
  -no-feature-style-fusion -no-feature-style-stylesheet
  -no-feature-treewidget -no-feature-tablewidget -no-feature-columnview
  -no-feature-datawidgetmapper -no-feature-completer -no-feature-fscompleter
  -no-feature-commandlinkbutton -no-feature-datetimeedit -no-feature-calendarwidget
  -no-feature-textbrowser -no-feature-syntaxhighlighter -no-feature-keysequenceedit
  -no-feature-splashscreen -no-feature-splitter -no-feature-lcdnumber -no-feature-dial
  -no-feature-fontcombobox -no-feature-toolbox -no-feature-mdiarea -no-feature-statusbar
  -no-feature-progressbar -no-feature-sizegrip -no-feature-scroller -no-feature-undoview
  -no-feature-graphicsview -no-feature-graphicseffect
  -no-feature-colordialog -no-feature-filedialog -no-feature-fontdialog
  -no-feature-progressdialog -no-feature-errormessage -no-feature-wizard
  -no-feature-filesystemmodel -no-feature-systemtrayicon -no-feature-whatsthis
  -no-feature-sessionmanager -no-feature-undocommand -no-feature-undostack
  -no-feature-undogroup -no-feature-pdf -no-feature-picture -no-feature-movie
  -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
  -no-feature-gif -no-feature-imageformat_ppm -no-feature-imageformat_xbm
  -no-feature-identityproxymodel -no-feature-sortfilterproxymodel
  -no-feature-transposeproxymodel -no-feature-concatenatetablesproxymodel
  -no-feature-stringlistmodel -no-feature-mimetype -no-feature-xmlstream
  -no-feature-process -no-feature-sharedmemory -no-feature-systemsemaphore
  -no-feature-filesystemwatcher -no-feature-timezone -no-feature-datetimeparser
  -no-feature-jalalicalendar -no-feature-islamiccivilcalendar -no-feature-hijricalendar
  -no-feature-sha3-fast
)
# HarfBuzz compiled as one file, as its own amalgamation is meant to be: each
# of its 54 sources includes the same large headers, which one file parses
# once (a quarter of the time). Added to the sources' CMakeLists.txt.
harfbuzz_unity='set_target_properties(BundledHarfbuzz PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)'
# The stamp names the version and the recipe: the configure line, the line
# added to the sources and the toolchain, nothing else of this script.
recipe=$( { printf '%s\n' "${configure_options[@]}" "$harfbuzz_unity"; cat "$toolchain_source"; } | sha256sum | cut -c1-16)
wanted="qtbase $base_version recipe $recipe"
# Caches stamped when the whole script was hashed, each with the recipe it
# was built by (the same configure line and toolchain as that recipe).
declare -A earlier_stamps=([e54a09227f6ac17f]=c4d5c199e544aa2e)

cached() {
  [ -f "$stamp" ] || return 1
  local held
  held=$(cat "$stamp")
  [ "$held" = "$wanted" ] && return 0
  local old=${held##* recipe }
  [ "${held% recipe *}" = "qtbase $base_version" ] && [ "${earlier_stamps[$old]:-}" = "$recipe" ]
}

if cached; then
  echo "$prefix"
  exit 0
fi

nproc_jobs=$(nproc)
jobs=${KORVANE_QT_JOBS:-$(( nproc_jobs < 8 ? nproc_jobs : 8 ))}
# This build's own folders: its sources and objects, and the stage it
# installs into before the finished Qt replaces the cache's.
work="$cache_root/work-${base_version}.$$"
stage="$work/stage"
apt_dir="$work/apt"
trap 'rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" \
         "$apt_dir/sources.list.d" "$work/src"
# The Qt built refers to its toolchain by this path for ever: one file per
# toolchain content, outside every Qt folder, written whole or not at all.
toolchain="$cache_root/toolchains/toolchain-mingw64-qt-$(sha256sum < "$toolchain_source" | cut -c1-16).cmake"
if [ ! -f "$toolchain" ]; then
  mkdir -p "$(dirname "$toolchain")"
  cp "$toolchain_source" "$toolchain.$$"
  mv "$toolchain.$$" "$toolchain"
fi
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
  echo "$harfbuzz_unity" >> "$base_src/src/3rdparty/harfbuzz-ng/CMakeLists.txt"

  mkdir -p "$work/build-base"
  cd "$work/build-base"
  {
    "$base_src/configure" -prefix "$prefix" "${configure_options[@]}" \
      -- -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    cmake --build . --parallel "$jobs"
    DESTDIR="$stage" cmake --install .
  } >&2

} 2> >(tee "$work/qt-build.log" >&2)

# The finished Qt, stamped, takes the place of the cache's in two renames
# on one file system; the one it replaces goes last.
cp "$toolchain_source" "$stage$prefix/toolchain-mingw64-qt.cmake"
echo "$wanted" > "$stage$prefix/korvane-qt.stamp"
mv "$work/qt-build.log" "$cache_root/qt-build.log"
mv "$stage$prefix" "$prefix.new.$$"
if [ -d "$prefix" ]; then mv "$prefix" "$prefix.old.$$"; fi
mv "$prefix.new.$$" "$prefix"
rm -rf "$prefix.old.$$"
echo "$prefix"
