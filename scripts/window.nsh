; The Windows installer's part for the window, halvoris.exe: installed beside the command line,
; a Start-menu entry, and the finish page's offer to start it. The installer script includes this
; file and inserts the macros:
;   !include "window.nsh"
;   !insertmacro HALVORIS_WINDOW_FINISH_PAGE      ; before !insertmacro MUI_PAGE_FINISH
;   !insertmacro HALVORIS_WINDOW_INSTALL "<build-windows>\app\halvoris.exe"   ; in the install section
;   !insertmacro HALVORIS_WINDOW_UNINSTALL         ; in the uninstall section

!define HALVORIS_WINDOW_NAME "Halvoris企业版导库程序"

!macro HALVORIS_WINDOW_FINISH_PAGE
  !define MUI_FINISHPAGE_RUN "$INSTDIR\halvoris.exe"
  !define MUI_FINISHPAGE_RUN_TEXT "运行 ${HALVORIS_WINDOW_NAME}"
!macroend

!macro HALVORIS_WINDOW_INSTALL PROGRAM
  SetOutPath "$INSTDIR"
  File "${PROGRAM}"
  CreateDirectory "$SMPROGRAMS\${HALVORIS_WINDOW_NAME}"
  CreateShortcut "$SMPROGRAMS\${HALVORIS_WINDOW_NAME}\${HALVORIS_WINDOW_NAME}.lnk" "$INSTDIR\halvoris.exe" "" \
    "$INSTDIR\halvoris.exe" 0
!macroend

!macro HALVORIS_WINDOW_UNINSTALL
  Delete "$SMPROGRAMS\${HALVORIS_WINDOW_NAME}\${HALVORIS_WINDOW_NAME}.lnk"
  RMDir "$SMPROGRAMS\${HALVORIS_WINDOW_NAME}"
  Delete "$INSTDIR\halvoris.exe"
!macroend
