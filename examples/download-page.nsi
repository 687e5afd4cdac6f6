; A Modern UI installer that shows the download on its own InstFiles page: the status line and the
; bar follow the download, and a failure asks whether to try again (Cancel in a silent install).
;   makensis -DURL=https://example.org/setup.bin download-page.nsi
; Optional defines: TARGET, ARCH (x86-unicode, x86-ansi or amd64-unicode), OUTFILE.
!ifndef ARCH
  !define ARCH x86-unicode
!endif
!if "${ARCH}" == "x86-ansi"
  Unicode false
!else
  Unicode true
!endif
!if /FileExists "../../Plugins/${ARCH}/Corvane.dll"
  !addplugindir /${ARCH} "../../Plugins/${ARCH}"
!else
  !addplugindir /${ARCH} "../dist/${ARCH}"
!endif
!ifndef URL
  !error "define URL, e.g. makensis -DURL=https://example.org/setup.bin download-page.nsi"
!endif
!ifndef TARGET
  !define TARGET "$TEMP\corvane-download.bin"
!endif
!ifndef OUTFILE
  !define OUTFILE "download-page-example.exe"
!endif

!include MUI2.nsh

Target ${ARCH}
Name "Pellucor"
OutFile "${OUTFILE}"
RequestExecutionLevel user

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Download"
retry:
  Corvane::Download /PAGE /TEXT "Downloading @FILE@: @RECEIVED@ of @TOTAL@ (@PERCENT@%)" \
    "${URL}" "${TARGET}" /END
  Pop $0
  StrCmp $0 OK done
  DetailPrint "The download failed: $0"
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "The download failed: $0" /SD IDCANCEL IDRETRY retry
  Abort
done:
SectionEnd
