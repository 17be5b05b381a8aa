#!/usr/bin/env bash
# Fails unless the Windows program needs only DLLs that every Windows has,
# so that the .exe runs alone, copied anywhere:
#   only_system_dlls.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1
program=$2
# The window adds those of Windows' graphics, text, input, shell and COM
# that Qt uses.
system='^(kernel32|msvcrt|shell32|user32|advapi32|ntdll|ucrtbase|api-ms-win-.*|gdi32|comdlg32|ole32|oleaut32|imm32|winmm|ws2_32|uxtheme|dwmapi|dwrite|d2d1|d3d9|d3d11|dxgi|version|shlwapi|shcore|userenv|netapi32|wtsapi32|authz|setupapi|cfgmgr32|mpr|crypt32|secur32|bcrypt)\.dll$'
dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$(basename "$program") needs: $(echo $dlls)"
foreign=$(echo "$dlls" | grep -viE "$system" || true)
if [ -n "$foreign" ]; then
  echo "not part of Windows: $(echo $foreign)" >&2
  exit 1
fi
