; Times, in seven rounds, the same Download of GOOD straight, after a first address that refuses
; connections (REFUSED), after one that answers 503 (UNAVAILABLE), and followed by a second pair
; of one byte (TINY to FILE2: what one more request costs): writes "NAME RESULT MS" lines to RESULT.
Unicode true
Target ${NSIS_TARGET}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"
!addplugindir /${NSIS_TARGET} "${DLLDIR}"

Var Out

!macro Timed NAME FIRST MIRRORS
  System::Call 'kernel32::GetTickCount() i .r5'
  Corvane::Download ${OPTIONS} "${FIRST}" "${FILE}" ${MIRRORS} /END
  Pop $0
  System::Call 'kernel32::GetTickCount() i .r6'
  IntOp $7 $6 - $5
  FileWrite $Out "${NAME} $0 $7$\r$\n"
!macroend

!macro Round
  !insertmacro Timed direct "${GOOD}" ""
  !insertmacro Timed refused "${REFUSED}" '/MIRROR "${GOOD}"'
  !insertmacro Timed unavailable "${UNAVAILABLE}" '/MIRROR "${GOOD}"'
  !insertmacro Timed request "${GOOD}" '"${TINY}" "${FILE2}"'
!macroend

Section
  FileOpen $Out "${RESULT}" w
  Corvane::Download "${GOOD}" "${FILE}" /END
  Pop $0
  !insertmacro Round
  !insertmacro Round
  !insertmacro Round
  !insertmacro Round
  !insertmacro Round
  !insertmacro Round
  !insertmacro Round
  FileClose $Out
SectionEnd
