; Runs the Get (and Download) commands listed in CASES (an include of `!insertmacro Case NAME`
; lines, each followed by the command) and writes, for each, a line "NAME RESULT|STACK" to RESULT:
; RESULT is the top item the command pushed, STACK the items below the second one down to the
; marker pushed before the command (the marker itself last; empty when the second item was the
; marker). The second item (Get's body) goes to BODIES\NAME.txt: UTF-16LE from a Unicode installer, the installer's code page from an ANSI one.
; Defines: ARCH, DLLDIR, OUTFILE, RESULT, CASES, BODIES; SILENT for a silent installer.
!if "${ARCH}" == "x86-ansi"
  Unicode false
!else
  Unicode true
!endif
Target ${ARCH}
!addplugindir /${ARCH} "${DLLDIR}"
Name "Corvane Get"
OutFile "${OUTFILE}"
RequestExecutionLevel user
!ifdef SILENT
  SilentInstall silent
!else
  AutoCloseWindow true
  Page instfiles
!endif

Var Results
Var CaseName

!macro Case NAME
  StrCpy $CaseName "${NAME}"
  Push "marker"
!macroend

!macro Report
  Call Report
!macroend

Function Report
  Pop $0
  Pop $6
  StrCpy $1 ""
  StrCpy $3 0
  StrCmp $6 "marker" done
  loop:
    ClearErrors
    Pop $2
    IfErrors done
    StrCpy $1 "$1$2,"
    IntOp $3 $3 + 1
    StrCmp $2 "marker" done
    IntCmp $3 20 done loop done
  done:
  FileOpen $7 "${BODIES}\$CaseName.txt" w
!if "${ARCH}" == "x86-ansi"
  FileWrite $7 $6
!else
  FileWriteUTF16LE $7 $6
!endif
  FileClose $7
  FileWrite $Results "$CaseName $0|$1$\r$\n"
FunctionEnd

Section
  InitPluginsDir
  FileOpen $Results "${RESULT}" w
  !include "${CASES}"
  FileClose $Results
SectionEnd
