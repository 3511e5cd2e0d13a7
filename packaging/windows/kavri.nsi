; Kavri's Windows installer. It installs for the current user only, so it needs no administrator
; rights, and it makes sure the WebView2 runtime that Kavri's window needs is there.
;
; Build with makensis -DSETTINGS=<settings.nsh>, the file that packaging/package.cmake generates.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "${SETTINGS}"
!include LogicLib.nsh
!include MUI2.nsh
!include "${FILES}"

!define APP_ID "com.pellora.kavri"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
; The WebView2 runtime's client id; its "pv" value is the installed version.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "Kavri"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kavri"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kavri.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Pellora Tech"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Kavri"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Kavri Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"

; A notice the user must read: a dialog normally; with /S, where no dialog may appear, a line in
; install.log beside the program. Both go to the details as well.
!macro Notice text
  DetailPrint "${text}"
  ${If} ${Silent}
    FileOpen $R9 "$INSTDIR\install.log" a
    FileSeek $R9 0 END
    FileWrite $R9 "${text}$\r$\n"
    FileClose $R9
  ${Else}
    MessageBox MB_OK|MB_ICONEXCLAMATION "${text}"
  ${EndIf}
!macroend

; Sets $0 to 1 when a WebView2 runtime is installed, for all users or for this one, else to 0.
Function WebView2Present
  ReadRegStr $1 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $1 == ""
  ${OrIf} $1 == "0.0.0.0"
    ReadRegStr $1 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $1 == ""
  ${OrIf} $1 == "0.0.0.0"
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
FunctionEnd

!define NOT_DOWNLOADED "Kavri is installed, but it needs the Microsoft Edge WebView2 Runtime, which is not on this computer and could not be downloaded. Connect to the internet and run this setup again, or install the WebView2 Runtime from Microsoft, before you start Kavri."
!define NOT_INSTALLED "Kavri is installed, but the Microsoft Edge WebView2 Runtime that it needs could not be installed. Install the WebView2 Runtime from Microsoft before you start Kavri."

; Without the runtime Kavri cannot open its window: fetch Microsoft's bootstrapper and let it
; install the runtime silently. Kavri stays installed whatever happens here.
Function EnsureWebView2
  Call WebView2Present
  ${IfThen} $0 == 1 ${|} Return ${|}

  DetailPrint "Downloading the Microsoft Edge WebView2 Runtime..."
  InitPluginsDir
  StrCpy $2 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
  System::Call 'urlmon::URLDownloadToFileW(p 0, w "${WEBVIEW2_BOOTSTRAPPER_URL}", w r2, i 0, p 0) i .r1'
  ${If} $1 != 0
    !insertmacro Notice "${NOT_DOWNLOADED}"
    Return
  ${EndIf}

  DetailPrint "Installing the Microsoft Edge WebView2 Runtime..."
  ClearErrors
  ExecWait '"$2" /silent /install' $1
  ${If} ${Errors}
  ${OrIf} $1 != 0
    !insertmacro Notice "${NOT_INSTALLED}"
  ${EndIf}
FunctionEnd

Section "Kavri"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Kavri.lnk" "$INSTDIR\kavri.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kavri"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Pellora Tech"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kavri.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  Call EnsureWebView2
SectionEnd

; Removes exactly what the installer put there, so a folder the user chose keeps its other files.
; The browsing profile under %LOCALAPPDATA%\com.pellora.kavri is the user's and stays.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Kavri.lnk"
  !insertmacro UninstallFiles
  Delete "$INSTDIR\install.log"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
