; Times two Download commands of the same URL, direct and through PROXY: writes
; "direct-result direct-milliseconds proxy-result proxy-milliseconds" to RESULT.
Unicode true
Target ${NSIS_TARGET}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"
!addplugindir /${NSIS_TARGET} "${DLLDIR}"

Section
  System::Call 'kernel32::GetTickCount() i .r5'
  Corvane::Download /SILENT /NOPROXY "${URL}" "${TARGET}" /END
  Pop $0
  System::Call 'kernel32::GetTickCount() i .r6'
  IntOp $7 $6 - $5
  Delete "${TARGET}"
  System::Call 'kernel32::GetTickCount() i .r5'
  Corvane::Download /SILENT /PROXY "${PROXY}" "${URL}" "${TARGET}" /END
  Pop $1
  System::Call 'kernel32::GetTickCount() i .r6'
  IntOp $8 $6 - $5
  FileOpen $2 "${RESULT}" w
  FileWrite $2 "$0 $7 $1 $8"
  FileClose $2
SectionEnd
