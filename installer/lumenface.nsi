; The Lumenface setup program. It installs lumenface.scr into System32, where
; the Screen Saver settings list it, can make it the current user's saver,
; and registers an uninstaller with Apps & features.
;
; installer/CMakeLists.txt runs makensis with these definitions:
;   VERSION        the project version ("1.2.3"), shown and registered
;   VERSION_QUAD   the same as four numbers ("1.2.3.0") for the version resource
;   SAVER          the lumenface.scr to install
;   ICON           the program's icon
;   WIZARD_BITMAP  the welcome and finish pages' side picture (164 x 314)
;   OUTFILE        the setup program to write
;   PUBLISHER_URL  the publisher's web address
;
; Exit codes: 0 installed (or removed), 1 cancelled by the user, 2 failed
; (nothing changed). Silent use: setup.exe /S; uninstall.exe /S, with
; /REMOVESETTINGS to remove the user's settings as well.

Target amd64-unicode
Unicode true
!if ${NSIS_PTR_SIZE} != 8
  !error "Build the 64-bit installer (Target amd64-unicode): a 32-bit one would see the 32-bit System32."
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh
!include Sections.nsh

!define PRODUCT "Lumenface"
!define PUBLISHER "Varnholt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumenface"
!define SETTINGS_KEY "Software\Varnholt\Lumenface"
!define DESKTOP_KEY "Control Panel\Desktop"
; A 64-bit process sees the real System32 ($SYSDIR), no WOW64 redirection.
!define SAVER_PATH "$SYSDIR\lumenface.scr"
!define SAVER_NEW "$SYSDIR\lumenface.scr.new"
!define SAVER_OLD "$SYSDIR\lumenface.scr.old"
!define UNINSTALLER "uninstall.exe"
!define EXIT_FAILED 2

; The details list shows what was done in words; the file operations'
; own lines (renames of files users never see) stay out of it.
!macro SAY text
  SetDetailsPrint both
  DetailPrint "${text}"
  SetDetailsPrint none
!macroend
!define SAY "!insertmacro SAY"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; No build times of the packed files inside: the same files give the same setup program.
SetDateSave off
ManifestDPIAware true
ManifestSupportedOS all
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

; Set in .onInit: the line about a running saver only when one may be installed.
Var WelcomeText
!define MUI_WELCOMEPAGE_TEXT "$WelcomeText"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
; The list of what was done stays up until Next.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_TEXT "${PRODUCT} has been installed on your computer.$\r$\n$\r$\nThe Screen Saver settings can show it now, selected, with its preview and its Settings button."
!define MUI_FINISHPAGE_RUN_TEXT "Open the Screen Saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "This removes ${SAVER_PATH}, and the uninstaller from the folder below. Click Next to continue."
!insertmacro MUI_UNPAGE_CONFIRM
; Removing needs no space: the page shows no "Space required" line, and the
; list's label is short enough for one line.
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "What to remove:"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.HideSpaceRequired
!insertmacro MUI_UNPAGE_COMPONENTS
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} has been removed"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} has been removed from your computer.$\r$\n$\r$\nClick Finish to close this wizard."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "OriginalFilename" "lumenface-${VERSION}-setup.exe"
VIAddVersionKey "LegalCopyright" "© ${PUBLISHER}"

; Moves lumenface.scr out of the way as lumenface.scr.old, to be deleted now
; or, when a running saver still holds it, at the next reboot. A running
; program's file cannot be deleted but can be renamed, so this works while the
; saver runs. $R0 is 1 when it was moved, 0 (nothing changed) when it cannot
; be (read-only, or locked by another program).
; (Results go in $R0, not the error flag: testing that flag clears it.)
!macro MOVE_SAVER_ASIDE un
Function ${un}MoveSaverAside
  StrCpy $R0 0
  Delete "${SAVER_OLD}"
  ${If} ${FileExists} "${SAVER_OLD}"
    Return
  ${EndIf}
  ClearErrors
  Rename "${SAVER_PATH}" "${SAVER_OLD}"
  ${If} ${Errors}
    Return
  ${EndIf}
  Delete /REBOOTOK "${SAVER_OLD}"
  ; A leftover file to delete at the reboot needs no reboot to work.
  SetRebootFlag false
  StrCpy $R0 1
FunctionEnd
!macroend
!insertmacro MOVE_SAVER_ASIDE ""
!insertmacro MOVE_SAVER_ASIDE "un."

Function .onInit
  SetRegView 64
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} needs 64-bit Windows." /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Quit
  ${EndIf}
  StrCpy $WelcomeText "This installs ${PRODUCT} ${VERSION}, a glowing clock screen saver, into the Windows folder where the Screen Saver settings list it.$\r$\n$\r$\n"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ${If} $0 != ""
    StrCpy $WelcomeText "$WelcomeText${PRODUCT} is installed already: a running ${PRODUCT} keeps running; the new version is used from its next start.$\r$\n$\r$\n"
  ${EndIf}
  StrCpy $WelcomeText "$WelcomeTextClick Next to continue."
FunctionEnd

; A write that failed part-way (a full disk) ends the installation at once,
; before the section's own clean-up: the part-written file goes here.
Function .onInstFailed
  Delete "${SAVER_NEW}"
FunctionEnd

; Swaps the new file, already written beside the old one as lumenface.scr.new,
; in, so that the file in System32 is always whole: the old one or the new
; one. $R0 is 1 when it is in place, 0 (nothing changed) when not.
Function SwapSaverIn
  StrCpy $R1 0  ; 1 when the old file was moved aside
  ${If} ${FileExists} "${SAVER_PATH}"
    Call MoveSaverAside
    ${If} $R0 == 0
      Delete "${SAVER_NEW}"
      Return
    ${EndIf}
    StrCpy $R1 1
  ${EndIf}
  StrCpy $R0 1
  ClearErrors
  Rename "${SAVER_NEW}" "${SAVER_PATH}"
  ${If} ${Errors}
    ${If} $R1 == 1
      Rename "${SAVER_OLD}" "${SAVER_PATH}"
    ${EndIf}
    Delete "${SAVER_NEW}"
    StrCpy $R0 0
  ${EndIf}
FunctionEnd

; The size of a file in bytes, or 0 when it is missing.
!macro FILE_SIZE path var
  StrCpy ${var} 0
  ClearErrors
  FileOpen $R9 "${path}" r
  ${IfNot} ${Errors}
    FileSeek $R9 0 END ${var}
    FileClose $R9
  ${EndIf}
!macroend

; $R0 is 1 when every value was written, 0 when not.
Function WriteUninstallEntry
  ; In KiB, rounded up, as Apps & features shows it.
  !insertmacro FILE_SIZE "${SAVER_PATH}" $1
  !insertmacro FILE_SIZE "$INSTDIR\${UNINSTALLER}" $2
  IntOp $1 $1 + $2
  IntOp $1 $1 + 1023
  IntOp $1 $1 / 1024
  ClearErrors
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${PUBLISHER_URL}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "${SAVER_PATH},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  StrCpy $R0 1
  ${If} ${Errors}
    StrCpy $R0 0
  ${EndIf}
FunctionEnd

Function Fail
  SetErrorLevel ${EXIT_FAILED}
  Abort
FunctionEnd

Section "${PRODUCT} screen saver" SecSaver
  SectionIn RO
  SetDetailsPrint none
  ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "UninstallString"  ; "" on a first install
  ${Do}
    ; Written here, in the section, so that the components page counts its size.
    Delete "${SAVER_NEW}"
    ClearErrors
    File "/oname=${SAVER_NEW}" "${SAVER}"
    ${If} ${Errors}
      Delete "${SAVER_NEW}"
    ${Else}
      Call SwapSaverIn
      ${If} $R0 == 1
        ${Break}
      ${EndIf}
    ${EndIf}
    MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL \
      "${SAVER_PATH} cannot be written: it is read-only or in use by another program.$\r$\n$\r$\nClose that program and choose Retry, or Cancel to leave everything as it is." \
      /SD IDCANCEL IDRETRY continue
    ${SAY} "${SAVER_PATH} cannot be written; nothing was changed."
    Call Fail
    continue:
  ${Loop}
  ${SAY} "Installed ${SAVER_PATH}"

  ClearErrors
  CreateDirectory "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  StrCpy $4 1
  ${If} ${Errors}
    StrCpy $4 0
  ${EndIf}
  Call WriteUninstallEntry
  ${If} $4 == 0
  ${OrIf} $R0 == 0
    ${SAY} "The uninstaller or its Apps & features entry cannot be written."
    ${If} $3 == ""  ; a first install: take back what was written
      Delete "${SAVER_PATH}"
      Delete "$INSTDIR\${UNINSTALLER}"
      RMDir "$INSTDIR"
      DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${EndIf}
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} could not be registered for uninstalling." /SD IDOK
    Call Fail
  ${EndIf}
  ${SAY} "Added ${PRODUCT} to Apps & features, its uninstaller in $INSTDIR"
SectionEnd

Section "Make it my current screen saver" SecCurrent
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "${SAVER_PATH}"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Let the system and open settings windows see it now:
  ; SPI_SETSCREENSAVEACTIVE, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE.
  System::Call "user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)"
  ${SAY} "${PRODUCT} is now the current screen saver"
SectionEnd

; The command that the .scr file's Install verb runs.
Function OpenScreenSaverSettings
  Exec '"$SYSDIR\rundll32.exe" $SYSDIR\desk.cpl,InstallScreenSaver ${SAVER_PATH}'
FunctionEnd

Function un.Fail
  SetErrorLevel ${EXIT_FAILED}
  Abort
FunctionEnd

; The current saver, when it names our file (in its long form, or in its
; short form $5, taken while the file was there), is reset to none; another
; saver is left alone. The comparison ignores case, as Windows paths do.
Function un.ResetCurrentSaver
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == ""
    Return
  ${EndIf}
  ${If} $0 == "${SAVER_PATH}"
  ${OrIf} $0 == $5
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${SAY} "${PRODUCT} is no longer the current screen saver"
  ${EndIf}
FunctionEnd

Function un.HideSpaceRequired
  ShowWindow $mui.ComponentsPage.SpaceRequired ${SW_HIDE}
FunctionEnd

Section "un.${PRODUCT} screen saver" UnSecSaver
  SectionIn RO
  SetDetailsPrint none
  GetFullPathName /SHORT $5 "${SAVER_PATH}"
  ; What an installation that failed part-way, or an update while the saver
  ; ran, may have left beside it.
  Delete "${SAVER_NEW}"
  ${If} ${FileExists} "${SAVER_PATH}"
    ${Do}
      Call un.MoveSaverAside
      ${If} $R0 == 1
        ${Break}
      ${EndIf}
      MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL \
        "${SAVER_PATH} cannot be removed: it is read-only or in use by another program.$\r$\n$\r$\nClose that program and choose Retry, or Cancel to leave everything as it is." \
        /SD IDCANCEL IDRETRY continue
      ${SAY} "${SAVER_PATH} cannot be removed; nothing was changed."
      Call un.Fail
      continue:
    ${Loop}
  ${Else}
    Delete /REBOOTOK "${SAVER_OLD}"
    SetRebootFlag false
  ${EndIf}
  ${SAY} "Removed ${SAVER_PATH}"
  Call un.ResetCurrentSaver
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${SAY} "Removed the uninstaller and the Apps & features entry"
SectionEnd

Section /o "un.Remove my ${PRODUCT} settings" UnSecSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\${PUBLISHER}"
  ${SAY} "Removed the settings in HKCU\${SETTINGS_KEY}"
SectionEnd

; The settings are kept unless the box is ticked, or, for a silent
; uninstall, /REMOVESETTINGS is given.
Function un.onInit
  SetRegView 64
  ; $INSTDIR is the folder the uninstaller was started from, or the one named
  ; by _?=. Where that holds no uninstaller (_?= given in quotes, which NSIS
  ; does not take), the registered folder is the one to clean.
  ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
