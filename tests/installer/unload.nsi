; Calls HTTPDownload with URL and TARGET twice, then with BROKEN_URL (a download that fails
; midway), then with URL again, each call loading the plug-in afresh and unloading it afterwards.
; Writes each result followed by "u" when the module was gone after the call, "l" when it was
; still loaded.
Unicode true
Target ${ARCH}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"

!macro DownloadAndUnload ADDRESS
  Delete "${TARGET}"
  System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(w "${ADDRESS}", w "${TARGET}") i .r0 ?cu'
  System::Call 'kernel32::GetModuleHandleW(w "$PLUGINSDIR\Corvane.dll") p .r1'
  StrCmp $1 0 0 +3
    StrCpy $0 "$0u"
    Goto +2
  StrCpy $0 "$0l"
  StrCpy $9 "$9$0 "
!macroend

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
  StrCpy $9 ""
  !insertmacro DownloadAndUnload "${URL}"
  !insertmacro DownloadAndUnload "${URL}"
  !insertmacro DownloadAndUnload "${BROKEN_URL}"
  !insertmacro DownloadAndUnload "${URL}"
  FileOpen $2 "${RESULT}" w
  FileWrite $2 "$9"
  FileClose $2
SectionEnd
