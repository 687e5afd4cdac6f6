; Times one HTTPDownload call: writes "result milliseconds" to RESULT.
Unicode true
Target ${NSIS_TARGET}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
  System::Call 'kernel32::GetTickCount() i .r5'
  System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(w "${URL}", w "${TARGET}") i .r0 ?c'
  System::Call 'kernel32::GetTickCount() i .r6'
  IntOp $7 $6 - $5
  FileOpen $1 "${RESULT}" w
  FileWrite $1 "$0 $7"
  FileClose $1
SectionEnd
