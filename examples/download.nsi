; Downloads one file with Corvane and offers to try again after a failure.
;   makensis -DURL=https://example.org/setup.bin download.nsi
; Optional defines: TARGET (the file to write), DLL (the plug-in to pack), ARCH (x86-unicode or
; amd64-unicode, matching the plug-in), OUTFILE, RESULT (a file that receives 1 or 0).
!if "${ARCH}" == "x86-ansi"
  Unicode false
!else
  Unicode true
!endif
!ifndef ARCH
  !define ARCH x86-unicode
!endif
; The plug-in next to this script: in the release package (Plugins\ARCH) or in the source tree (dist\ARCH).
!ifndef DLL
  !if /FileExists "${__FILEDIR__}\..\..\Plugins\${ARCH}\Corvane.dll"
    !define DLL "${__FILEDIR__}\..\..\Plugins\${ARCH}\Corvane.dll"
  !else
    !define DLL "${__FILEDIR__}\..\dist\${ARCH}\Corvane.dll"
  !endif
!endif
!ifndef URL
  !error "define URL, e.g. makensis -DURL=https://example.org/setup.bin download.nsi"
!endif
!ifndef TARGET
  !define TARGET "$TEMP\corvane-download.bin"
!endif
!ifndef OUTFILE
  !define OUTFILE "download-example.exe"
!endif

Target ${ARCH}
Name "Pellucor"
Caption "Pellucor Setup"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ShowInstDetails show
AutoCloseWindow true
Page instfiles

Section "Download"
  InitPluginsDir
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
  DetailPrint "Downloading ${URL}"
retry:
  System::Call '$PLUGINSDIR\Corvane.dll::HTTPDownload(w "${URL}", w "${TARGET}") i .r0 ?c'
  StrCmp $0 1 done
  DetailPrint "The download failed"
!ifdef RESULT
  Call WriteResult
!endif
  System::Call '$PLUGINSDIR\Corvane.dll::ShowErrorWindow() i .r0 ?c'
  StrCmp $0 1 retry
done:
  DetailPrint "HTTPDownload returned $0"
!ifdef RESULT
  Call WriteResult
!endif
SectionEnd

!ifdef RESULT
Function WriteResult
  FileOpen $1 "${RESULT}" w
  FileWrite $1 "$0"
  FileClose $1
FunctionEnd
!endif
