#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tree:
# every file in place and nothing else, the desktop entry, the AppStream
# metadata and the MIME package valid, both manual pages rendered without a
# warning, and the installed korvane-cli runs.
#
# usage: check-install.sh CMAKE BUILD_DIR WITH_WINDOW(ON|OFF) APPSTREAM_ID VERSION ICON_SIZE...
# Exit status: 0 all good, 1 a check failed, 77 a checking tool is missing.
set -uo pipefail

cmake_command=$1
build_dir=$2
with_window=$3
appstream_id=$4
project_version=$5
shift 5
icon_sizes=("$@")

failures=0
fail() {
  echo "ÉCHEC : $*" >&2
  failures=$((failures + 1))
}

needed_tools=(man groff)
[ "$with_window" = ON ] && needed_tools+=(desktop-file-validate appstream-util update-mime-database)
for tool in "${needed_tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "outil absent : $tool (tools/setup-debian.sh l'installe) ; vérification sautée" >&2
    exit 77
  fi
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

if ! "$cmake_command" --install "$build_dir" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  echo "ÉCHEC : cmake --install" >&2
  exit 1
fi
rm -f "$prefix.log"

expected=(bin/korvane-cli share/man/man1/korvane-cli.1 share/bash-completion/completions/korvane-cli)
if [ "$with_window" = ON ]; then
  expected+=(
    bin/korvane
    share/applications/korvane.desktop
    share/mime/packages/korvane-dbf.xml
    "share/metainfo/$appstream_id.metainfo.xml"
    share/man/man1/korvane.1
    share/icons/hicolor/scalable/apps/korvane.svg
  )
  for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/korvane.png")
  done
fi

# Every file in place, and no file that nobody asked for.
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
missing=$(comm -13 <(echo "$installed") <(echo "$wanted"))
extra=$(comm -23 <(echo "$installed") <(echo "$wanted"))
[ -z "$missing" ] || fail "fichiers absents : $(echo $missing)"
[ -z "$extra" ] || fail "fichiers en trop : $(echo $extra)"
for program in bin/korvane-cli bin/korvane; do
  [ -e "$prefix/$program" ] && { [ -x "$prefix/$program" ] || fail "$program n'est pas exécutable"; }
done

# Reads a PNG's width and height from its IHDR chunk.
png_size() {
  local header
  header=$(od -An -tx1 -N24 "$1" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || { echo "pas un PNG"; return; }
  echo "$((16#${header:32:8}))x$((16#${header:40:8}))"
}

if [ "$with_window" = ON ]; then
  for size in "${icon_sizes[@]}"; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/korvane.png"
    [ -f "$png" ] || continue
    actual=$(png_size "$png")
    [ "$actual" = "${size}x${size}" ] || fail "icône ${size}x${size} : $actual"
  done

  desktop="$prefix/share/applications/korvane.desktop"
  if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate korvane.desktop"
    grep -qx 'Icon=korvane' "$desktop" || fail "korvane.desktop : Icon=korvane attendu"
    grep -q '^Exec=korvane .*%[fFuU]' "$desktop" || fail "korvane.desktop : Exec=korvane %f attendu"
    grep -q '^Categories=.*Office;' "$desktop" || fail "korvane.desktop : catégorie Office attendue"
    grep -q '^MimeType=.*application/x-dbf;' "$desktop" || fail "korvane.desktop : MimeType application/x-dbf attendu"
    grep -q '^MimeType=.*application/dbase;' "$desktop" || fail "korvane.desktop : MimeType application/dbase attendu"
    grep -q '^Name\[fr\]=\|^Name=' "$desktop" || fail "korvane.desktop : Name attendu"
    grep -q '^Comment' "$desktop" || fail "korvane.desktop : Comment attendu"
  fi

  metainfo="$prefix/share/metainfo/$appstream_id.metainfo.xml"
  if [ -f "$metainfo" ]; then
    appstream-util validate-relax --nonet "$metainfo" || fail "appstream-util validate-relax"
    grep -q '<launchable type="desktop-id">korvane.desktop</launchable>' "$metainfo" ||
      fail "métadonnées AppStream : le lanceur korvane.desktop n'est pas nommé"
  fi

  # The MIME package compiles and gives *.dbf to the dBASE type.
  if [ -f "$prefix/share/mime/packages/korvane-dbf.xml" ]; then
    if XDG_DATA_DIRS="$prefix/share:/usr/share" update-mime-database "$prefix/share/mime" 2>"$prefix/mime.err" && [ ! -s "$prefix/mime.err" ]; then
      grep -q ':application/x-dbf:\*\.dbf' "$prefix/share/mime/globs2" ||
        fail "base MIME : *.dbf n'est pas application/x-dbf"
    else
      cat "$prefix/mime.err" >&2
      fail "update-mime-database refuse korvane-dbf.xml"
    fi
  fi
fi

# Both manual pages render, at 80 columns, without a warning of groff or man.
for page in "$prefix"/share/man/man1/*.1; do
  [ -f "$page" ] || continue
  name=$(basename "$page")
  if ! warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null); then
    fail "man -l $name"
  fi
  [ -z "$warnings" ] || fail "man -l $name : $warnings"
  groff_warnings=$(groff -man -ww -K utf8 -Tutf8 -z "$page" 2>&1)
  [ -z "$groff_warnings" ] || fail "groff $name : $groff_warnings"
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
  for section in NOM SYNOPSIS DESCRIPTION "CODE DE RETOUR" EXEMPLES; do
    grep -q "^$section" <<<"$rendered" || fail "$name : section $section absente"
  done
  grep -q "Korvane $project_version" <<<"$rendered" || fail "$name : la version $project_version n'y est pas"
done

# The installed command line runs and says its version.
if [ -x "$prefix/bin/korvane-cli" ]; then
  if version=$("$prefix/bin/korvane-cli" --version 2>&1); then
    [ "$version" = "korvane-cli $project_version" ] ||
      fail "korvane-cli --version : « $version » ne donne pas $project_version"
  else
    fail "korvane-cli --version a échoué : $version"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures vérification(s) en échec" >&2
  exit 1
fi
echo "arbre installé conforme : ${#expected[@]} fichiers"
