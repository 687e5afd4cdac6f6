; Downloads one file with Corvane's commands and offers to try again after a failure; in a silent
; install (/S) nothing is shown and a failure ends the install.
;   makensis -DURL=https://example.org/setup.bin download.nsi
; Optional defines: TARGET (the file to write), ARCH (x86-unicode, x86-ansi or amd64-unicode),
; OUTFILE, RESULT (a file that receives the command's result: OK or the reason).
!ifndef ARCH
  !define ARCH x86-unicode
!endif
!if "${ARCH}" == "x86-ansi"
  Unicode false
!else
  Unicode true
!endif
; The plug-in next to this script (makensis reads these paths from the script's folder): in the release
; package (Plugins\ARCH) or in the source tree (dist\ARCH).
!if /FileExists "../../Plugins/${ARCH}/Corvane.dll"
  !addplugindir /${ARCH} "../../Plugins/${ARCH}"
!else
  !addplugindir /${ARCH} "../dist/${ARCH}"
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
  DetailPrint "Downloading ${URL}"
retry:
  Corvane::Download /CAPTION "$(^Name) Setup" \
    /TEXT "Downloading @FILE@$\n@RECEIVED@ of @TOTAL@ (@PERCENT@%), @REMAINING@ left" \
    "${URL}" "${TARGET}" /END
  Pop $0
!ifdef RESULT
  Call WriteResult
!endif
  StrCmp $0 OK done
  DetailPrint "The download failed: $0"
  ; Answers 0 at once in a silent install.
  Corvane::ShowErrorWindow
  Pop $1
  StrCmp $1 1 retry
  Abort "The download failed: $0"
done:
  DetailPrint "Downloaded to ${TARGET}"
SectionEnd

!ifdef RESULT
Function WriteResult
  FileOpen $1 "${RESULT}" w
  FileWrite $1 "$0"
  FileClose $1
FunctionEnd
!endif
