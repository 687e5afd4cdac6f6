; Background downloads in a silent installer. Writes to RESULT, for each of ROUNDS rounds, a line
; "ALONE STEP WAITED RESULTS": BIG downloaded alone (ms); BIG started in the background before a 3 s
; step (Sleep): the step's own time and the time from the start to Wait's return; then a line
; "HEAP1 HEAP4 SET1 SET4 RESULTS": the peak heap in use and working set while one MEDIUM download
; runs in the background, and while four run at once (bytes). Results are comma-separated. DLLDIR holds Corvane.dll, PLAINDIR
; the gauge MemoryProbe.dll.
Unicode true
Target ${NSIS_TARGET}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"
!addplugindir /${NSIS_TARGET} "${DLLDIR}"

; PROCESS_MEMORY_COUNTERS: two DWORDs, then eight pointer-sized counters.
!if "${NSIS_TARGET}" == "amd64-unicode"
  !define PMC_SIZE 72
!else
  !define PMC_SIZE 40
!endif

; Raises the peaks $R8 (heap in use) and $R9 (working set) to what the process holds now.
Function Sample
  System::Call '$PLUGINSDIR\MemoryProbe.dll::HeapInUse() l .R2 ?c'
  System::Call '*(i ${PMC_SIZE}, i, p, p, p, p, p, p, p, p) p .R0'
  System::Call 'kernel32::K32GetProcessMemoryInfo(p -1, p R0, i ${PMC_SIZE}) i'
  System::Call '*$R0(i, i, p, p .R1)'
  System::Free $R0
  IntCmp $R2 $R8 +2 +2
    StrCpy $R8 $R2
  IntCmp $R1 $R9 +2 +2
    StrCpy $R9 $R1
FunctionEnd

; Samples every 20 ms until the background download $0 has ended; its result in $R3.
Function SampleUntilEnd
  again:
    Call Sample
    Corvane::Query $0 "@STATUS@"
    Pop $R3
    StrCmp $R3 Running 0 done
    Sleep 20
    Goto again
  done:
FunctionEnd

Var Alone
Var Step
Var Waited
Var BigResult
Var Heap1
Var Set1
Var Results
Var Id1
Var Id2
Var Id3
Var Id4

!macro Tick VAR
  System::Call 'kernel32::GetTickCount() i .s'
  Pop ${VAR}
!macroend

; Samples until the background download ID has ended; appends its result to $Results.
!macro EndOf ID
  StrCpy $0 ${ID}
  Call SampleUntilEnd
  StrCpy $Results "$Results$R3,"
!macroend

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\MemoryProbe.dll" "${PLAINDIR}/MemoryProbe.dll"
  Corvane::Download /SILENT "${WARMUP}" "${FILE1}" /END
  Pop $0
  FileOpen $9 "${RESULT}" w
  StrCpy $8 0
  round:
    ; The download alone.
    !insertmacro Tick $5
    Corvane::Download /SILENT "${BIG}" "${FILE1}" /END
    Pop $BigResult
    !insertmacro Tick $6
    IntOp $Alone $6 - $5
    Delete "${FILE1}"
    ; Started before the step, waited for after it.
    !insertmacro Tick $5
    Corvane::Download /BACKGROUND "${BIG}" "${FILE1}" /END
    Pop $Id1
    Sleep 3000
    !insertmacro Tick $6
    Corvane::Wait /SILENT $Id1 /END
    Pop $0
    StrCpy $BigResult "$BigResult,$0"
    !insertmacro Tick $7
    IntOp $Step $6 - $5
    IntOp $Waited $7 - $5
    Delete "${FILE1}"
    FileWrite $9 "$Alone $Step $Waited $BigResult$\r$\n"
    IntOp $8 $8 + 1
    IntCmp $8 ${ROUNDS} 0 round
  ; One background download, then four at once.
  StrCpy $R8 0
  StrCpy $R9 0
  Corvane::Download /BACKGROUND "${MEDIUM}" "${FILE1}" /END
  Pop $Id1
  StrCpy $Results ""
  !insertmacro EndOf $Id1
  StrCpy $Heap1 $R8
  StrCpy $Set1 $R9
  Delete "${FILE1}"
  StrCpy $R8 0
  StrCpy $R9 0
  Corvane::Download /BACKGROUND "${MEDIUM}" "${FILE1}" /END
  Pop $Id1
  Corvane::Download /BACKGROUND "${MEDIUM}" "${FILE2}" /END
  Pop $Id2
  Corvane::Download /BACKGROUND "${MEDIUM}" "${FILE3}" /END
  Pop $Id3
  Corvane::Download /BACKGROUND "${MEDIUM}" "${FILE4}" /END
  Pop $Id4
  !insertmacro EndOf $Id1
  !insertmacro EndOf $Id2
  !insertmacro EndOf $Id3
  !insertmacro EndOf $Id4
  FileWrite $9 "$Heap1 $R8 $Set1 $R9 $Results$\r$\n"
  FileClose $9
SectionEnd
