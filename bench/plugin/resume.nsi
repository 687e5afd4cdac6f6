; Times two Download commands of the same bytes, one in a piece and one cut part-way and resumed,
; after a small warm-up download: writes "RESULT1 RESULT2 MS1 MS2" to RESULT.
Unicode true
Target ${NSIS_TARGET}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"
!addplugindir /${NSIS_TARGET} "${DLLDIR}"

Section
  Corvane::Download "${WARMUP}" "${DIRECT_FILE}" /END
  Pop $0
  System::Call 'kernel32::GetTickCount() i .r5'
  Corvane::Download "${DIRECT}" "${DIRECT_FILE}" /END
  Pop $0
  System::Call 'kernel32::GetTickCount() i .r6'
  Corvane::Download "${RESUMED}" "${RESUMED_FILE}" /END
  Pop $1
  System::Call 'kernel32::GetTickCount() i .r7'
  IntOp $8 $6 - $5
  IntOp $9 $7 - $6
  FileOpen $2 "${RESULT}" w
  FileWrite $2 "$0 $1 $8 $9"
  FileClose $2
SectionEnd
