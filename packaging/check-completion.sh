#!/usr/bin/env bash
# The bash completion of korvane-cli, run as bash runs it on a line whose
# cursor stands at its end: the options, the tables and folders of the
# current folder, and the field names of the table named on the line.
#
# usage: check-completion.sh COMPLETION_FILE KORVANE_CLI
# Exit status: 0 all good, 1 a case failed, 77 bash-completion is missing.
set -uo pipefail

completion=$(realpath "$1")
program=$(realpath "$2")
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
  echo "bash-completion absent (tools/setup-debian.sh l'installe) ; vérification sautée" >&2
  exit 77
fi
export LC_ALL=C.UTF-8

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir dossier
touch notes.txt AUTRE.DBF
# A dBASE III table of two fields, NOM C 12 and TÉL C 10 (its É in Windows
# 1252, as the header holds it), and one record.
{
  printf '\003\137\007\032\001\000\000\000\141\000\027\000'
  printf '\000%.0s' $(seq 20)
  printf 'NOM\000\000\000\000\000\000\000\000C\000\000\000\000\014\000'
  printf '\000%.0s' $(seq 14)
  printf 'T\311L\000\000\000\000\000\000\000\000C\000\000\000\000\012\000'
  printf '\000%.0s' $(seq 14)
  printf '\015 DUPONT      45678901  \032'
} >annuaire.dbf

# shellcheck source=/dev/null
source "$framework"
# shellcheck source=korvane-cli.bash-completion
source "$completion"
_korvane_cli_program=$program

failures=0
# expect "WANTED REPLIES" WORD...: the replies for the line of these words,
# the cursor at the end of the last one.
expect() {
  local wanted=$1
  shift
  COMP_WORDS=(korvane-cli "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _korvane_cli korvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  got=${got% }
  if [ "$got" != "$wanted" ]; then
    echo "ÉCHEC : korvane-cli $* : « $got » au lieu de « $wanted »" >&2
    failures=$((failures + 1))
  fi
}

expect "--simulation" --s
expect "--annuler --apres --avant" --a
expect "--details" --simulation --de
expect "NOM TÉL" annuaire.dbf --champ ""
expect "TÉL" annuaire.dbf --champ T
expect "TÉL" annuaire.dbf --champ=T
expect "" --champ ""
expect "" annuaire.dbf --avant ""
expect "AUTRE.DBF annuaire.dbf dossier" ""
expect "annuaire.dbf" --liste-champs a

[ "$failures" -eq 0 ] || exit 1
echo "complétion conforme"
