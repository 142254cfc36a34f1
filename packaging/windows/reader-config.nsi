; The installer of the tool for 64-bit Windows, made by makeinstaller.sh
; beside this file (package.sh stages the tree and calls it), which passes:
;   VERSION          the four-part version (1.0.0.14)
;   OUTFILE          the installer to write
;   SIZE_KB          the staged tree's size, for the system's program list
;   INSTALL_FILES    the tree's File lines, folder by folder
;   UNINSTALL_FILES  a Delete line for each of those files, an RMDir for each folder
;   ALLOWLIST        (when given) the bridge's allow-list to put into ProgramData
; For all users, into Program Files; /S installs silently, and the
; uninstaller takes /S too. The uninstaller removes what was installed and
; leaves the user's files (CR.ini, card lists), wherever they are. An install
; over an older copy removes the older copy's program files first.

Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "Reader Config"
!define PUBLISHER "Reader Config developers"
!define HOMEPAGE "https://readerconfig.org"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ReaderConfig"
!define STARTMENU "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\reader-config.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Russian first: the tool's own language, and the installer's where the
; system's language is neither.
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

LangString ToolLink ${LANG_RUSSIAN} "Настройка считывателя карт"
LangString ToolLink ${LANG_ENGLISH} "Reader Config"
LangString HelpLink ${LANG_RUSSIAN} "Справка"
LangString HelpLink ${LANG_ENGLISH} "Help"
LangString HelpPage ${LANG_RUSSIAN} "index.html"
LangString HelpPage ${LANG_ENGLISH} "index.en.html"
LangString UninstallLink ${LANG_RUSSIAN} "Удалить ${PRODUCT}"
LangString UninstallLink ${LANG_ENGLISH} "Uninstall ${PRODUCT}"

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

; The folders that hold program files alone (the plugins Qt loads, the
; translations, the help, the licences), never the user's.
!macro RemoveProgramFolders DIR
    RMDir /r "${DIR}\platforms"
    RMDir /r "${DIR}\styles"
    RMDir /r "${DIR}\translations"
    RMDir /r "${DIR}\help"
    RMDir /r "${DIR}\licenses"
!macroend

; An upgrade: the older copy's program files go before the new ones come,
; so that none of them stays beside the new copy (Qt loads every plugin it
; finds in platforms\ and styles\, whatever version it is of). The older
; copy's uninstaller removes the files it installed and leaves the user's;
; the program folders go whole, whatever an older copy put in them. Only a
; folder that holds the program is touched.
Function RemoveOlderCopy
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCmp $0 "" older_done
    IfFileExists "$0\reader-config.exe" +2 0
    IfFileExists "$0\uninstall.exe" 0 older_done
    IfFileExists "$0\uninstall.exe" 0 older_folders
    ; In place (_?=), so that it is waited for; it cannot remove itself so.
    ExecWait '"$0\uninstall.exe" /S _?=$0'
    Delete "$0\uninstall.exe"
  older_folders:
    !insertmacro RemoveProgramFolders "$0"
    ; Stays when the user's files are in it.
    RMDir "$0"
  older_done:
    ; A copy in the folder chosen now that the program list does not know.
    IfFileExists "$INSTDIR\reader-config.exe" 0 here_done
    !insertmacro RemoveProgramFolders "$INSTDIR"
  here_done:
FunctionEnd

Section
    Call RemoveOlderCopy
    !include "${INSTALL_FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

!ifdef ALLOWLIST
    ; The bridge's allow-list is the system's: put there where none is (an
    ; administrator's own stays, over upgrades and uninstalls), in a folder
    ; only administrators may change, since ProgramData lets every user create
    ; files below it. ($APPDATA is ProgramData for all users.)
    IfFileExists "$APPDATA\reader-config\ovusb-allow.list" allowlist_done
    IfFileExists "$APPDATA\reader-config\*.*" allowlist_folder
    CreateDirectory "$APPDATA\reader-config"
    nsExec::Exec 'icacls "$APPDATA\reader-config" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX'
    Pop $0
  allowlist_folder:
    SetOutPath "$APPDATA\reader-config"
    File "/oname=ovusb-allow.list" "${ALLOWLIST}"
    SetOutPath "$INSTDIR"
  allowlist_done:
!endif

    CreateDirectory "${STARTMENU}"
    CreateShortcut "${STARTMENU}\$(ToolLink).lnk" "$INSTDIR\reader-config.exe"
    CreateShortcut "${STARTMENU}\$(HelpLink).lnk" "$INSTDIR\help\$(HelpPage)"
    CreateShortcut "${STARTMENU}\$(UninstallLink).lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\reader-config.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    !include "${UNINSTALL_FILES}"
    Delete "$INSTDIR\uninstall.exe"
    ; Stays when the user's files are in it.
    RMDir "$INSTDIR"

    ; The links under either language's names, whichever the install used.
    Delete "${STARTMENU}\Настройка считывателя карт.lnk"
    Delete "${STARTMENU}\Reader Config.lnk"
    Delete "${STARTMENU}\Справка.lnk"
    Delete "${STARTMENU}\Help.lnk"
    Delete "${STARTMENU}\Удалить ${PRODUCT}.lnk"
    Delete "${STARTMENU}\Uninstall ${PRODUCT}.lnk"
    RMDir "${STARTMENU}"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
