; Reads the version of the plug-in as installers do, with GetDLLVersion on the unpacked file.
Unicode true
Target ${ARCH}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
  GetDLLVersion "$PLUGINSDIR\Corvane.dll" $R0 $R1
  IntOp $R2 $R0 >> 16
  IntOp $R3 $R0 & 0xFFFF
  IntOp $R4 $R1 >> 16
  IntOp $R5 $R1 & 0xFFFF
  FileOpen $1 "${RESULT}" w
  FileWrite $1 "$R2.$R3.$R4.$R5"
  FileClose $1
SectionEnd
