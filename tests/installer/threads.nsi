; Counts the installer's threads before the first HTTPDownload, after each call returns and
; after the plug-in is unloaded, and writes "BASELINE COUNT1 COUNT2 COUNT3 MODULE": MODULE is u
; when the plug-in was gone after the last call, l when it was still loaded. A count is taken
; once the threads have settled: it waits up to ten seconds for the count to come down to the
; baseline, since a thread that has ended stays listed for a moment.
;
; CALL picks how the plug-in is called. "system": through System::Call, loaded by the first call
; and unloaded by the last (?u). "command": the plug-in command HTTPDownload, "download" the command
; Download (its OK counts as 1), which NSIS loads and unloads around every call; they need DLLDIR,
; the folder of the plug-in. A new form gets its own branch of the Download macro below and
; its name in the ARGS of installer_threads (tests/installer/CMakeLists.txt), which runs each.
Unicode true
Target ${ARCH}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"
!ifdef DLLDIR
  !addplugindir /${ARCH} "${DLLDIR}"
!endif

!ifndef CALL
  !define CALL system
!endif

; Download ADDRESS UNLOAD: one call, its result in $0; UNLOAD is 1 for the call after which the
; plug-in is to be gone.
!macro Download ADDRESS UNLOAD
  Delete "${TARGET}"
  !if "${CALL}" == "system"
    !if ${UNLOAD} == 1
      System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(w "${ADDRESS}", w "${TARGET}") i .r0 ?cu'
    !else
      System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(w "${ADDRESS}", w "${TARGET}") i .r0 ?c'
    !endif
  !else if "${CALL}" == "command"
    Corvane::HTTPDownload "${ADDRESS}" "${TARGET}"
    Pop $0
  !else if "${CALL}" == "download"
    Corvane::Download "${ADDRESS}" "${TARGET}" /END
    Pop $0
    StrCmp $0 OK 0 +3
      StrCpy $0 1
      Goto +2
    StrCpy $0 0
  !else
    !error "threads.nsi: no call form '${CALL}'"
  !endif
!macroend

; The number of threads of this process, in $R0.
Function CountThreads
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  System::Call 'kernel32::GetCurrentProcessId() i .R1'
  ; TH32CS_SNAPTHREAD; THREADENTRY32 is seven DWORDs on both targets, the size first.
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 4, i 0) p .R2'
  System::Call '*(i 28, i 0, i 0, i 0, i 0, i 0, i 0) p .R3'
  StrCpy $R0 0
  System::Call 'kernel32::Thread32First(p R2, p R3) i .R4'
  next:
    StrCmp $R4 0 done
    System::Call '*$R3(i, i, i, i .R5)'
    StrCmp $R5 $R1 0 +2
      IntOp $R0 $R0 + 1
    System::Call 'kernel32::Thread32Next(p R2, p R3) i .R4'
    Goto next
  done:
  System::Free $R3
  System::Call 'kernel32::CloseHandle(p R2)'
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

; The settled count after a call, appended to $9.
Function SettledCount
  Push $R6
  StrCpy $R6 0
  again:
    Call CountThreads
    IntCmp $R0 $8 settled settled
    IntOp $R6 $R6 + 1
    IntCmp $R6 100 settled
    Sleep 100
    Goto again
  settled:
  StrCpy $9 "$9 $R0"
  Pop $R6
FunctionEnd

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
  Call CountThreads
  StrCpy $8 $R0
  StrCpy $9 $R0
  StrCpy $7 ""
  !insertmacro Download "${URL}" 0
  StrCpy $7 "$7$0"
  Call SettledCount
  !insertmacro Download "${BROKEN_URL}" 0
  StrCpy $7 "$7$0"
  Call SettledCount
  !insertmacro Download "${URL}" 1
  StrCpy $7 "$7$0"
  Call SettledCount
  System::Call 'kernel32::GetModuleHandleW(w "$PLUGINSDIR\Corvane.dll") p .r1'
  StrCmp $1 0 0 +3
    StrCpy $9 "$9 u"
    Goto +2
  StrCpy $9 "$9 l"
  FileOpen $2 "${RESULT}" w
  FileWrite $2 "$9 $7"
  FileClose $2
SectionEnd
