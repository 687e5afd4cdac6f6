; An empty installer, or one that packs DLL, compressed as installers ship: the difference of their
; sizes is what DLL adds to an installer.
Unicode true
SetCompressor /SOLID lzma
OutFile "${OUTFILE}"
RequestExecutionLevel user
Section
!ifdef DLL
  File "/oname=$PLUGINSDIR\Corvane.dll" "${DLL}"
!endif
SectionEnd
