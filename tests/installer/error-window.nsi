; Shows the error window and writes ShowErrorWindow's result.
Unicode true
Target ${ARCH}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
  System::Call '$PLUGINSDIR\Corvane.dll::ShowErrorWindow() i .r0 ?c'
  FileOpen $1 "${RESULT}" w
  FileWrite $1 "$0"
  FileClose $1
SectionEnd
