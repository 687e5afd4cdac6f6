; Calls HTTPDownload with URL and TARGET (NULL_URL or NULL_TARGET pass a null pointer instead)
; and writes its result; with TWICE defined it downloads again and writes both results.
Unicode true
Target ${ARCH}
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"

!ifdef NULL_URL
  !define URL_ARG "p 0"
!else
  !define URL_ARG `w "${URL}"`
!endif
!ifdef NULL_TARGET
  !define TARGET_ARG "p 0"
!else
  !define TARGET_ARG `w "${TARGET}"`
!endif

Section
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
  System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(${URL_ARG}, ${TARGET_ARG}) i .r0 ?c'
!ifdef TWICE
  System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(${URL_ARG}, ${TARGET_ARG}) i .r2 ?c'
  StrCpy $0 "$0 $2"
!endif
  FileOpen $1 "${RESULT}" w
  FileWrite $1 "$0"
  FileClose $1
SectionEnd
