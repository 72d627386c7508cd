; The Windows installer: the programs into Program Files, a Start-menu folder, an uninstaller,
; Simplified Chinese pages. Built by packaging/windows/CMakeLists.txt:
;   makensis -DVERSION=... -DAPP_DIR=<build>/app -DOUTFILE=... installer.nsi
Unicode true
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define PRODUCT "Halvoris企业版导库程序"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Halvoris"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Halvoris"
RequestExecutionLevel admin

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "Install"
  ; The Start-menu entries are every user's, like the folder in Program Files.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${APP_DIR}/halvoris-cli.exe"
  CreateDirectory "$SMPROGRAMS\Halvoris"
  ; The command line opens in a console of its own, with its usage shown.
  CreateShortcut "$SMPROGRAMS\Halvoris\${PRODUCT} (命令行).lnk" "$SYSDIR\cmd.exe" '/k "$INSTDIR\halvoris-cli.exe" --help' "$INSTDIR\halvoris-cli.exe"
!if /FileExists "${APP_DIR}/halvoris.exe"
  File "${APP_DIR}/halvoris.exe"
  CreateShortcut "$SMPROGRAMS\Halvoris\${PRODUCT}.lnk" "$INSTDIR\halvoris.exe"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Halvoris\卸载 ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\halvoris-cli.exe"
  Delete "$INSTDIR\halvoris.exe"
  ; The work folder, where it was the program folder's; the per-user one is each user's own.
  RMDir /r "$INSTDIR\OvindaleTemp"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Halvoris\*.lnk"
  RMDir "$SMPROGRAMS\Halvoris"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
