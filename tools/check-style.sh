#!/usr/bin/env bash
# The tree's style and the faults clang-tidy finds, as CI checks them:
#
#   tools/check-style.sh [BUILD_DIR]        default build/
#
# 1. clang-format 16 (.clang-format) over every C++ file git tracks: a file
#    it would change fails, its diff shown. `clang-format-16 -i FILE` mends it.
# 2. clang-tidy 16 (.clang-tidy) over the sources of the modules without Qt
#    (dbf/, cli/, tools/, fuzz/), compiled as BUILD_DIR's
#    compile_commands.json says; BUILD_DIR is configured first if it is not.
# Installs clang-format-16 and clang-tidy-16 when they are missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bash "$root/tools/setup-debian.sh" clang-format-16 clang-tidy-16
cd "$root"
jobs="$(nproc)"

echo "== format (clang-format 16)"
misformatted=()
while IFS= read -r file; do
  clang-format-16 "$file" | cmp -s "$file" - || misformatted+=("$file")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#misformatted[@]} -gt 0 ]; then
  for file in "${misformatted[@]:0:3}"; do clang-format-16 "$file" | diff -u "$file" - || true; done
  printf 'mal formé : %s\n' "${misformatted[@]}"
  echo "${#misformatted[@]} fichier(s) à passer par clang-format-16 -i" >&2
  exit 1
fi

echo "== tidy (clang-tidy 16)"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
# The sources once each, as the build compiles them (korvane_version.h and
# the other generated headers come from the configure step), the largest
# first: the longest analyses start at once, and the short ones fill in
# beside them instead of one long one ending alone on a core.
mapfile -t sources < <(/usr/bin/python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, sys
root = os.path.realpath(sys.argv[2])
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    if relative.split(os.sep)[0] in ("dbf", "cli", "tools", "fuzz"):
        seen.add(path)
for path in sorted(seen, key=lambda p: (-os.path.getsize(p), p)):
    print(path)
PY
)
# clang's own count of the system headers' warnings, on stderr, is left out.
printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P "$jobs" sh -c 'clang-tidy-16 -p "$1" --quiet "$2" 2> /dev/null' tidy "$build" ||
  { echo "clang-tidy trouve à redire (ci-dessus)" >&2; exit 1; }
echo "${#sources[@]} sources sans reproche"
