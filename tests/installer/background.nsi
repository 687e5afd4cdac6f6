; Background downloads in a real installer: .onInit runs the include INIT and the section the
; include CASES, both writing lines to the result file with the Line macro. Defines: ARCH, DLLDIR
; (the folder of the Corvane.dll to use), OUTFILE, RESULT, CASES, INIT (optional); SILENT for a
; silent installer, else one with its own window, a directory page (DIRPAGE) and InstFiles.
!if "${ARCH}" == "x86-ansi"
  Unicode false
!else
  Unicode true
!endif
Target ${ARCH}
!addplugindir /${ARCH} "${DLLDIR}"
Name "Corvane Background"
Caption "Corvane Background Setup"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$TEMP\Corvane Background"
!ifdef SILENT
  SilentInstall silent
!else
  ShowInstDetails show
  AutoCloseWindow true
  !ifdef DIRPAGE
    Page directory
  !endif
  Page instfiles
!endif

Var Results

; Line TEXT: one line of the result file.
!macro Line TEXT
  FileWrite $Results "${TEXT}$\r$\n"
!macroend

; Pushed before the cases and popped after them: every command took what was its own.
!macro Marker
  Push "marker"
!macroend

Function .onInit
  FileOpen $Results "${RESULT}" w
  !ifdef INIT
    !include "${INIT}"
  !endif
FunctionEnd

Section
  !include "${CASES}"
  FileClose $Results
SectionEnd
