; Times the Download calls of the include CALLS, each followed by `!insertmacro Timed NAME`: writes
; "NAME result milliseconds" for each to RESULT.
Unicode true
Target ${NSIS_TARGET}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"
!addplugindir /${NSIS_TARGET} "${DLLDIR}"

Var Results
Var Start

!macro Start
  System::Call 'kernel32::GetTickCount() i .s'
  Pop $Start
!macroend

!macro Timed NAME
  Pop $0
  System::Call 'kernel32::GetTickCount() i .r6'
  IntOp $7 $6 - $Start
  FileWrite $Results "${NAME} $0 $7$\r$\n"
!macroend

Section
  InitPluginsDir
  FileOpen $Results "${RESULT}" w
  !include "${CALLS}"
  FileClose $Results
SectionEnd
