; The memory soak: CALLS downloads of URL to TARGET in one installer, one command each, and
; after every call a line "RESULT HEAP WORKINGSET" in RESULT: the call's result (1 for a good one),
; the bytes in use on the process's heaps (MemoryProbe.dll, in PLAINDIR) and its working set (under
; 32-bit wine the emulator's own memory too; wine fills in no private bytes). CALL picks the command: "download"
; the plug-in's Download /SILENT, "system" HTTPDownload through System::Call with ?cu, "plain" the
; reference plain libcurl plug-in's Download. DLLDIR holds Corvane.dll, PLAINDIR PlainPlugin.dll.
; NSIS loads and unloads the DLL around every call in each form.
Unicode true
Target ${NSIS_TARGET}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"
!addplugindir /${NSIS_TARGET} "${DLLDIR}"
!addplugindir /${NSIS_TARGET} "${PLAINDIR}"

; PROCESS_MEMORY_COUNTERS: two DWORDs, then eight pointer-sized counters.
!if "${NSIS_TARGET}" == "amd64-unicode"
  !define PMC_SIZE 72
!else
  !define PMC_SIZE 40
!endif

; Appends "$0 HEAP WORKINGSET" to the result file $9.
Function Record
  Push $R0
  Push $R1
  Push $R2
  System::Call '$PLUGINSDIR\MemoryProbe.dll::HeapInUse() l .R2 ?c'
  System::Call '*(i ${PMC_SIZE}, i, p, p, p, p, p, p, p, p) p .R0'
  System::Call 'kernel32::K32GetProcessMemoryInfo(p -1, p R0, i ${PMC_SIZE}) i'
  System::Call '*$R0(i, i, p, p .R1)'
  System::Free $R0
  FileWrite $9 "$0 $R2 $R1$\r$\n"
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\MemoryProbe.dll" "${PLAINDIR}/MemoryProbe.dll"
  !if "${CALL}" == "system"
    File "/oname=$PLUGINSDIR\Corvane.dll" "${DLLDIR}/Corvane.dll"
  !endif
  FileOpen $9 "${RESULT}" w
  StrCpy $8 0
  loop:
    Delete "${TARGET}"
    !if "${CALL}" == "download"
      Corvane::Download /SILENT "${URL}" "${TARGET}" /END
      Pop $0
      StrCmp $0 OK 0 +2
        StrCpy $0 1
    !else if "${CALL}" == "plain"
      PlainPlugin::Download /SILENT "${URL}" "${TARGET}" /END
      Pop $0
      StrCmp $0 OK 0 +2
        StrCpy $0 1
    !else if "${CALL}" == "system"
      System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(w "${URL}", w "${TARGET}") i .r0 ?cu'
    !else
      !error "memory.nsi: no call form '${CALL}'"
    !endif
    Call Record
    IntOp $8 $8 + 1
    IntCmp $8 ${CALLS} 0 loop
  FileClose $9
SectionEnd
