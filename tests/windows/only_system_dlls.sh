#!/usr/bin/env bash
# Fails unless the Windows program needs only DLLs that every Windows has,
# so that the .exe runs alone, copied anywhere:
#   only_system_dlls.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1
program=$2
system='^(kernel32|msvcrt|shell32|user32|advapi32|ntdll|ucrtbase|api-ms-win-.*)\.dll$'
dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$(basename "$program") needs: $(echo $dlls)"
foreign=$(echo "$dlls" | grep -viE "$system" || true)
if [ -n "$foreign" ]; then
  echo "not part of Windows: $(echo $foreign)" >&2
  exit 1
fi
