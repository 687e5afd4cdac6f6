; Calls HTTPDownload once for each line of the file LIST (a URL), the target of line N being
; TARGETDIR\N.bin. Writes "N RESULT" to RESULT after each call, so that a crash shows where.
Unicode true
Target ${ARCH}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
  FileOpen $4 "${LIST}" r
  FileOpen $5 "${RESULT}" w
  StrCpy $6 0
  next:
    ClearErrors
    FileRead $4 $1
    IfErrors done
  trim:
    StrCpy $2 $1 1 -1
    StrCmp $2 "$\n" +2
    StrCmp $2 "$\r" 0 call
    StrCpy $1 $1 -1
    Goto trim
  call:
    System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(w r1, w "${TARGETDIR}\$6.bin") i .r0 ?c'
    FileWrite $5 "$6 $0$\r$\n"
    IntOp $6 $6 + 1
    Goto next
  done:
  FileClose $4
  FileClose $5
SectionEnd
