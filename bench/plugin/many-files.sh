#!/usr/bin/env bash
# For each Windows target built: 48 files of 64 KiB, each answer 100 ms late (a far server's round
# trip), through one Download call in a real installer against plain libcurl fetching the same list
# in the same run: four at a time in a multi handle against `/PARALLEL 4`, one by one on one kept-alive
# connection against `/PARALLEL 1`. The same installer times two Download calls of an empty body
# first (the first loads the plug-in from the installer); the second is the fixed cost of a call, taken
# off the call's time. The server counts the connections each call opened. Each figure is the median
# of a few rounds; a run that did not get every file exact prints no figure and fails.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"

ROUNDS=3
FILES=48
FILE_SIZE=65536
LATE_MS=100
own_display

# urls GROUP: the list's addresses, their answers counted under GROUP.
urls() {
  local i
  for i in $(seq "$FILES"); do echo "$SERVER/late/$FILE_SIZE?ms=$LATE_MS&group=$1"; done
}

# files_exact DIR: DIR holds the FILES files, each the server's pattern.
files_exact() {
  python3 - "$1" "$FILES" "$FILE_SIZE" <<'PY'
import os, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
want = bytes(i % 251 for i in range(size))
names = sorted(os.listdir(folder))
ok = len(names) == count and all(open(os.path.join(folder, n), "rb").read() == want for n in names)
sys.exit(0 if ok else 1)
PY
}

# connections GROUP: how many connections brought GROUP's requests.
connections() { curl -sf "$SERVER/crowd/$1" | awk '{ print $2 }'; }

# plain WHERE DIR N GROUP: plain libcurl, N at a time; prints its seconds.
plain() {
  local where="$1" dir="$2" most="$3" group="$4" out seconds bytes
  rm -rf "$dir/files" && mkdir -p "$dir/files"
  urls "$group" >"$dir/list.txt"
  out="$("$ROOT/scripts/wine-run" "$PLAIN" "$most" "$(winpath "$dir/list.txt")" "$(winpath "$dir/files")")" ||
    fail "$where: plain libcurl ($most at a time) failed"
  read -r seconds bytes <<<"${out//$'\r'/}"
  [ "$bytes" = $((FILES * FILE_SIZE)) ] && files_exact "$dir/files" ||
    fail "$where: plain libcurl ($most at a time) got $bytes bytes"
  echo "$seconds"
}

# command N GROUP DIR: one Download command of the list, N at a time, to DIR.
command() {
  local line="Corvane::Download /SILENT /PARALLEL $1" i=0 url
  while read -r url; do
    line+=" \\"$'\n'"  \"$url\" \"$(winpath "$3")\\$i.bin\""
    i=$((i + 1))
  done < <(urls "$2")
  echo "$line /END"
}

# round WHERE DIR ID: one round; prints its raw figures on one line.
round() {
  local where="$1" dir="$2" id="$3"
  local plain4 plain1
  plain4="$(plain "$where" "$dir" 4 "plain4-$id")"
  plain1="$(plain "$where" "$dir" 1 "plain1-$id")"
  rm -rf "$dir/p4" "$dir/p1" && mkdir -p "$dir/p4" "$dir/p1"
  {
    echo "!insertmacro Start"
    echo "Corvane::Download /SILENT \"$SERVER/bytes/0\" \"$(winpath "$dir/empty.bin")\" /END"
    echo "!insertmacro Timed first-empty"
    echo "!insertmacro Start"
    echo "Corvane::Download /SILENT \"$SERVER/bytes/0\" \"$(winpath "$dir/empty.bin")\" /END"
    echo "!insertmacro Timed empty"
    echo "!insertmacro Start"
    command 4 "call4-$id" "$dir/p4"
    echo "!insertmacro Timed four"
    echo "!insertmacro Start"
    command 1 "call1-$id" "$dir/p1"
    echo "!insertmacro Timed one"
  } >"$dir/calls.nsh"
  makensis -V2 -DOUTFILE="$dir/many.exe" -DNSIS_TARGET="$TARGET" -DDLLDIR="$(dirname "$DLL")" \
    -DCALLS="$dir/calls.nsh" -DRESULT="$(winpath "$dir/result.txt")" "$HERE/many.nsi" >/dev/null
  local status=0
  timeout 900 "$WINE" "$dir/many.exe" >/dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$where: the installer ended with status $status"
  local name result millis empty four one
  while read -r name result millis; do
    [ "$result" = OK ] || fail "$where: the $name call pushed $result"
    case "$name" in empty) empty="$millis" ;; four) four="$millis" ;; one) one="$millis" ;; esac
  done < <(tr -d '\r' <"$dir/result.txt")
  [ -n "${one:-}" ] || fail "$where: the installer wrote no result for every call"
  files_exact "$dir/p4" && files_exact "$dir/p1" || fail "$where: the Download calls' files are not exact"
  echo "$plain4 $plain1 $empty $four $one $(connections "call4-$id") $(connections "call1-$id")" \
    "$(connections "plain4-$id") $(connections "plain1-$id")"
}

measure() { # flavour nsis-target where
  local flavour="$1" where="$3" dir="$work/$2"
  TARGET="$2" DLL="$ROOT/dist/$2/Corvane.dll" PLAIN="$ROOT/build/$flavour/bench/plain_many.exe"
  [ -f "$DLL" ] || fail "dist/$2 has no plug-in (./run build $flavour)"
  mkdir -p "$dir"
  wine_for "$TARGET"
  export WINEPREFIX
  local i
  for i in $(seq "$ROUNDS"); do
    round "$where" "$dir" "$where-$$-$i" >>"$dir/rounds.txt"
  done

  python3 - "$where" "$dir/rounds.txt" "$FILES" <<'PY'
import sys
where, files = sys.argv[1], int(sys.argv[3])


def figures(row):
    plain4, plain1, empty, four, one, conn4, conn1, plain_conn4, plain_conn1 = row
    four_s, one_s, empty_s = four / 1000, one / 1000, empty / 1000
    return [
        ("many-parallel-vs-multi", (four_s - empty_s) / plain4, "%.3f",
         "%d × 64 KiB answered 100 ms late: one Download /PARALLEL 4 (%.2f s, %.0f ms of it a call's fixed "
         "cost, taken off) / plain libcurl, 4 at a time in a multi handle (%.2f s)"
         % (files, four_s, empty, plain4)),
        ("many-one-by-one-vs-kept-alive", (one_s - empty_s) / plain1, "%.3f",
         "the same, Download /PARALLEL 1 (%.2f s, the fixed cost taken off) / plain libcurl one by one on "
         "a kept-alive connection (%.2f s); each file costs %.0f ms more"
         % (one_s, plain1, (one_s - empty_s - plain1) * 1000 / files)),
        ("many-parallel-connections", conn4, "%.0f",
         "connections Download /PARALLEL 4 opened for the %d files (plain libcurl: %d)" % (files, plain_conn4)),
        ("many-one-by-one-connections", conn1, "%.0f",
         "connections Download /PARALLEL 1 opened (plain libcurl one by one: %d)" % plain_conn1),
    ]


rounds = [figures([float(v) for v in line.split()]) for line in open(sys.argv[2]) if line.strip()]
for index in range(len(rounds[0])):
    ordered = sorted((r[index] for r in rounds), key=lambda f: f[1])
    key, value, form, details = ordered[len(ordered) // 2]
    print(("[figure] %s %s = " + form + " (lower is better): %s (median of %d rounds)")
          % (where, key, value, details, len(rounds)))
PY
}

measure win64 amd64-unicode wine64
if [ -f "$ROOT/dist/x86-unicode/Corvane.dll" ]; then
  measure win32 x86-unicode wine32
fi
