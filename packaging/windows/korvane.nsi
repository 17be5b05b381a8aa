; The installer of Korvane for Windows, in French:
;   makensis -DKORVANE_EXE=... -DKORVANE_CLI_EXE=... -DKORVANE_ICON=...
;            -DKORVANE_VERSION=1.0 -DOUTFILE=korvane-1.0-setup.exe korvane.nsi
; It installs both programs for every user of the machine, a Start menu
; entry and « Ouvrir avec Korvane » on .dbf tables; its uninstaller removes
; every file and registry entry that it wrote. /S runs either silently.
; A 64-bit installer for the 64-bit programs: it runs where they run.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define PRODUCT "Korvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane"
!define APP_KEY "Software\Classes\Applications\korvane.exe"
!define VERB_KEY "Software\Classes\SystemFileAssociations\.dbf\shell\Korvane"
!define OPENWITH_KEY "Software\Classes\.dbf\OpenWithList\korvane.exe"

Name "${PRODUCT} ${KORVANE_VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${KORVANE_VERSION}.0.0"
VIAddVersionKey /LANG=1036 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de ${PRODUCT}"
VIAddVersionKey /LANG=1036 "FileVersion" "${KORVANE_VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${KORVANE_VERSION}"
VIAddVersionKey /LANG=1036 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "© 2026 ${PRODUCT}"

!define MUI_ICON "${KORVANE_ICON}"
!define MUI_UNICON "${KORVANE_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvane.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Function .onInit
  ; The registry of 64-bit programs, not its 32-bit view.
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Korvane" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=korvane.exe" "${KORVANE_EXE}"
  File "/oname=korvane-cli.exe" "${KORVANE_CLI_EXE}"
  WriteUninstaller "$INSTDIR\desinstaller.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\korvane.exe" "" "$INSTDIR\korvane.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Désinstaller ${PRODUCT}.lnk" "$INSTDIR\desinstaller.exe"

  ; « Ouvrir avec Korvane » in the menu of every .dbf table, and Korvane in
  ; its « Ouvrir avec » list.
  WriteRegStr HKLM "${VERB_KEY}" "" "Ouvrir avec ${PRODUCT}"
  WriteRegStr HKLM "${VERB_KEY}" "Icon" "$INSTDIR\korvane.exe,0"
  WriteRegStr HKLM "${VERB_KEY}\command" "" '"$INSTDIR\korvane.exe" "%1"'
  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\korvane.exe" "%1"'
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" ".dbf" ""
  WriteRegStr HKLM "${OPENWITH_KEY}" "" ""

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${KORVANE_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\korvane.exe"
  Delete "$INSTDIR\korvane-cli.exe"
  Delete "$INSTDIR\desinstaller.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Désinstaller ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  DeleteRegKey HKLM "${VERB_KEY}"
  ; The keys above it were made for the verb; each goes only when empty.
  DeleteRegKey /ifempty HKLM "Software\Classes\SystemFileAssociations\.dbf\shell"
  DeleteRegKey /ifempty HKLM "Software\Classes\SystemFileAssociations\.dbf"
  DeleteRegKey /ifempty HKLM "Software\Classes\SystemFileAssociations"
  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey HKLM "${OPENWITH_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Classes\.dbf\OpenWithList"
  DeleteRegKey /ifempty HKLM "Software\Classes\.dbf"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; This runs from a copy in the temporary folder, which Windows deletes at
  ; its next start: the folder first (still holding the copy, so it stays),
  ; then the copy. Asking for the folder once more, after the copy, leaves
  ; nothing there.
  StrCmp "$EXEDIR" "$INSTDIR" +2
    RMDir /REBOOTOK "$EXEDIR"
SectionEnd
