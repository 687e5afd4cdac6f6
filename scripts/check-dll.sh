#!/usr/bin/env bash
# Checks a built plug-in: machine type, size, exactly the plain exports that installers call (through
# System::Call or as plug-in commands), and only system DLL imports.
set -euo pipefail
dll="$1" machine="$2"
fail() { echo "check-dll: $dll: $*" >&2; exit 1; }
[ -f "$dll" ] || fail "missing"
dump="$(x86_64-w64-mingw32-objdump -p "$dll")"

# Installer authors count the bytes they ship: the stripped DLL's ceiling per machine (x86-unicode and
# x86-ansi: i386).
case "$machine" in
  i386)   grep -q 'file format pei-i386' <<<"$dump" || fail "not an i386 PE file"; limit=$((904 * 1024)) ;;
  x86-64) grep -q 'file format pei-x86-64' <<<"$dump" || fail "not an x86-64 PE file"; limit=$((900 * 1024)) ;;
esac
size="$(stat -c %s "$dll")"
[ "$size" -le "$limit" ] || fail "$size bytes, more than the limit of $limit (./run size shows where they go)"

exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^[[:space:]]+\[' \
  | awk '{print $NF}' | sort | tr '\n' ' ')"
[ "$exports" = "Cancel Download Get HTTPDownload Query ShowErrorWindow Wait " ] || fail "exports are '$exports'"

# DLLs that every Windows installation carries.
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|ws2_32|crypt32|bcrypt|secur32|iphlpapi|msvcrt|wininet|winhttp|sensapi|shlwapi|version|normaliz|wldap32)\.dll$'
while read -r imp; do
  lower="$(tr 'A-Z' 'a-z' <<<"$imp")"
  [[ "$lower" =~ $allowed ]] || fail "imports $imp"
done < <(grep -E '^[[:space:]]*DLL Name:' <<<"$dump" | awk '{print $3}')
echo "check-dll: $dll ok ($machine, $size bytes; exports $exports)"
