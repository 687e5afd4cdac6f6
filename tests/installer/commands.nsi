; Runs the plug-in's commands listed in CASES (an include of `!insertmacro Case NAME` lines, each
; followed by the command) and writes, for each, a line "NAME RESULT|STACK|MODULE": RESULT is what
; the command pushed, STACK the items popped after it down to the marker pushed before it (the
; marker itself last), MODULE "loaded" or "unloaded" for Corvane.dll after the command.
; Defines: ARCH, DLLDIR (the folder of the Corvane.dll to use), OUTFILE, RESULT, CASES; SILENT
; for a silent installer, else one with its own window and InstFiles page.
!if "${ARCH}" == "x86-ansi"
  Unicode false
!else
  Unicode true
!endif
Target ${ARCH}
!addplugindir /${ARCH} "${DLLDIR}"
Name "Corvane Commands"
Caption "Corvane Commands Setup"
OutFile "${OUTFILE}"
RequestExecutionLevel user
!ifdef SILENT
  SilentInstall silent
!else
  ShowInstDetails show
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
  StrCpy $1 ""
  StrCpy $3 0
  loop:
    ClearErrors
    Pop $2
    IfErrors done
    StrCpy $1 "$1$2,"
    IntOp $3 $3 + 1
    StrCmp $2 "marker" done
    IntCmp $3 20 done loop done
  done:
  System::Call 'kernel32::GetModuleHandle(t "$PLUGINSDIR\Corvane.dll") p .r4'
  StrCpy $5 "unloaded"
  StrCmp $4 0 +2
    StrCpy $5 "loaded"
  FileWrite $Results "$CaseName $0|$1|$5$\r$\n"
FunctionEnd

Section
  InitPluginsDir
  FileOpen $Results "${RESULT}" w
  !include "${CASES}"
  FileClose $Results
SectionEnd
