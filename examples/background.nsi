; A Modern UI installer that starts its payload's download as it opens and fetches it while the
; user reads the pages; on InstFiles it waits for what is left, on the page's own bar.
;   makensis -DURL=https://example.org/setup.bin background.nsi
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
  !error "define URL, e.g. makensis -DURL=https://example.org/setup.bin background.nsi"
!endif
!ifndef TARGET
  !define TARGET "$TEMP\corvane-background.bin"
!endif
!ifndef OUTFILE
  !define OUTFILE "background-example.exe"
!endif

!include MUI2.nsh

Target ${ARCH}
Name "Pellucor"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Pellucor"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The ID of the payload's download.
Var Payload

Function .onInit
  ; Started at once; the installer goes on. Should the user leave, the download is cancelled.
  Corvane::Download /BACKGROUND "${URL}" "${TARGET}" /END
  Pop $Payload
FunctionEnd

Section "Payload"
  ; A refused start left a reason instead of an ID.
  Corvane::Query $Payload "@STATUS@"
  Pop $0
  StrCmp $0 "Bad arguments: unknown ID $Payload" 0 wait
    StrCpy $0 $Payload
    Goto failed
wait:
  Corvane::Wait /PAGE /TEXT "Downloading @FILE@: @RECEIVED@ of @TOTAL@ (@PERCENT@%)" $Payload /END
  Pop $0
  StrCmp $0 OK done
failed:
  DetailPrint "The download failed: $0"
  MessageBox MB_OK|MB_ICONEXCLAMATION "The download failed: $0" /SD IDOK
  Abort
done:
  DetailPrint "Downloaded ${TARGET}"
SectionEnd
