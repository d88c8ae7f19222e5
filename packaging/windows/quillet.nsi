; Quillet's installer for Windows: one user's, no administrator asked. The programs, Qt and the
; fonts go into one folder (by default %LOCALAPPDATA%\Programs\Quillet), which is also where the
; shop's data lives: the programs use their own folder when they can write to it. So the
; uninstaller takes away only the files the installer put there (the list made from the staged
; tree) and the folder itself only when nothing else is left in it.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=4.2.7 -DOUTFILE=Quillet-4.2.7-setup.exe -DFILES=<lists>.nsh
;          quillet.nsi
; where the lists come from make-installer.cmake, which `ninja installer` runs after staging.
;
; Silent: Quillet-<versão>-setup.exe /S [/D=C:\pasta com espaços] (/D= last and unquoted), and
; uninstall.exe /S; exit status 0 when done, 2 when refused (a program of the folder running).

!ifndef VERSION | OUTFILE | FILES
  !error "VERSION, OUTFILE and FILES must be defined"
!endif

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillet"
!define STARTMENU "$SMPROGRAMS\Quillet"

!include "${FILES}"
!include MUI2.nsh
!include LogicLib.nsh

Name "Quillet"
OutFile "${OUTFILE}"
BrandingText "Quillet ${VERSION}"
; An earlier install is updated where it is, unless /D= or the directory page says otherwise.
InstallDir "$LOCALAPPDATA\Programs\Quillet"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1046 "ProductName" "Quillet"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do Quillet"
VIAddVersionKey /LANG=1046 "LegalCopyright" "Quillet"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillet.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir o Quillet agora"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

; A program of the folder that is running keeps its file locked: replacing or removing the others
; around it would leave half an install. Asks to close it first (silent: gives up at once).
!macro QUILLET_WAIT_CLOSED_FILE FILE ID
  quillet_retry_${ID}:
  ${If} ${FileExists} "$INSTDIR\${FILE}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${FILE}" a
    ${If} ${Errors}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "O Quillet está aberto (na área de notificação ou como serviço). Feche-o e clique em Repetir." \
        /SD IDCANCEL IDRETRY quillet_retry_${ID}
      Abort "O Quillet está aberto em $INSTDIR."
    ${EndIf}
    FileClose $0
  ${EndIf}
!macroend
!macro QUILLET_WAIT_CLOSED
  !insertmacro QUILLET_WAIT_CLOSED_FILE "quillet.exe" app
  !insertmacro QUILLET_WAIT_CLOSED_FILE "quilletd.exe" daemon
  !insertmacro QUILLET_WAIT_CLOSED_FILE "quillet-tool.exe" tool
!macroend

Section "Quillet"
  !insertmacro QUILLET_WAIT_CLOSED
  ; Over an earlier install, its own uninstaller first takes away what it put there (files an
  ; older version had and this one has not); the shop's data stays. Only Quillet's: a folder of
  ; another program may have an uninstall.exe too.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
  ${AndIf} ${FileExists} "$INSTDIR\quillet.exe"
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  ${EndIf}

  !insertmacro QUILLET_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Shortcuts start in the program folder, as the program itself would.
  SetOutPath "$INSTDIR"
  CreateDirectory "${STARTMENU}"
  CreateShortCut "${STARTMENU}\Quillet.lnk" "$INSTDIR\quillet.exe"
  CreateShortCut "${STARTMENU}\Desinstalar o Quillet.lnk" "$INSTDIR\uninstall.exe"
  ; The tray program starts with the user's session, as the autostart entry does on Linux.
  CreateShortCut "$SMSTARTUP\Quillet.lnk" "$INSTDIR\quillet.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quillet"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillet.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quillet"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${QUILLET_ESTIMATED_SIZE}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro QUILLET_WAIT_CLOSED
  !insertmacro QUILLET_UNINSTALL_FILES
  Delete "$INSTDIR\uninstall.exe"

  ; The shortcuts and the key are the registered install's: a copy in another folder leaves them.
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 == $INSTDIR
    Delete "${STARTMENU}\Quillet.lnk"
    Delete "${STARTMENU}\Desinstalar o Quillet.lnk"
    RMDir "${STARTMENU}"
    Delete "$SMSTARTUP\Quillet.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}

  ; Only when empty: the shop's data (CFe.ini, Vendas, Notas, xml...) keeps the folder.
  RMDir "$INSTDIR"
SectionEnd
