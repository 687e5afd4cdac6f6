; Loads the plug-in in a real installer and calls an export with null arguments.
!if "${ARCH}" == "x86-ansi"
  Unicode false
!else
  Unicode true
!endif
Target ${ARCH}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
  System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(p 0, p 0) i .r0 ?c'
  FileOpen $1 "${RESULT}" w
  FileWrite $1 "$0"
  FileClose $1
SectionEnd
