#!/usr/bin/env bash
# For each Windows target built: a 256 MiB download through HTTPDownload in a real installer
# against a plain libcurl download of the same URL to a file under the same wine, tuned and at its
# defaults: the time, the process's CPU time and what the download adds to its peak resident set,
# and the time from the last byte served to HTTPDownload's return, next to the same time for the
# tuned plain download. Each side also fetches an empty body: HTTPDownload's time for it is the
# fixed cost of a call, and what the 256 MiB add beyond it, in time and CPU, is set against what
# they add to the plain download. Each figure is the median of a few rounds. A run that did not
# get the whole body, on either side, prints no figure and fails.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"

# Every figure is the median of this many rounds: one run of an installer is a noisy sample.
ROUNDS=3
URL="$SERVER/timed/$SIZE"
# The same transfer without its bytes: what a download adds to a process's peak is measured
# against it.
EMPTY_URL="$SERVER/bytes/0"
own_display

size_of() {
  stat -c %s "$1" 2>/dev/null || echo 0
}

# timed RUSAGE COMMAND...: runs the command, writing its CPU seconds (user + system) and its peak
# resident set in KiB to RUSAGE.
timed() {
  local rusage="$1"; shift
  /usr/bin/time -f "%e %U %S %M" -o "$rusage" "$@"
}

# cpu RUSAGE, peak RUSAGE: the figures timed wrote.
cpu() { awk '{ print $2 + $3 }' "$1"; }
peak() { awk '{ print $4 }' "$1"; }

# plain WHERE DIR NAME URL [--tuned]: the plain libcurl download; sets PLAIN_OUT to its output.
plain() {
  local where="$1" dir="$2" name="$3" url="$4"; shift 4
  PLAIN_OUT="$(timed "$dir/$name.rusage" "$ROOT/scripts/wine-run" "$PLAIN" "$@" "$url" "$(winpath "$dir/$name.bin")")" ||
    fail "$where: the plain libcurl download ($name) failed"
  PLAIN_OUT="${PLAIN_OUT//$'\r'/}"
}

# installer WHERE DIR NAME URL: the installer's HTTPDownload of URL.
installer() {
  local where="$1" dir="$2" name="$3" url="$4"
  makensis -V2 -DOUTFILE="$dir/$name.exe" -DNSIS_TARGET="$TARGET" -DDLL="$DLL" \
    -DURL="$url" -DTARGET="$(winpath "$dir/$name.bin")" -DRESULT="$(winpath "$dir/$name.txt")" \
    "$HERE/download.nsi" >/dev/null
  local status=0
  timed "$dir/$name.rusage" timeout 900 "$WINE" "$dir/$name.exe" >/dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$where: the installer ended with status $status"
  [ -s "$dir/$name.txt" ] || fail "$where: the installer wrote no result"
}

# round WHERE DIR: one round of every download; prints its raw figures on one line.
round() {
  local where="$1" dir="$2"
  local tuned bytes tuned_done tuned_last defaults tuned_empty
  plain "$where" "$dir" tuned "$URL" --tuned
  read -r tuned bytes tuned_done <<<"$PLAIN_OUT"
  tuned_last="$(curl -sf "$SERVER/lastbyte")"
  [ "$bytes" = "$SIZE" ] && [ "$(size_of "$dir/tuned.bin")" = "$SIZE" ] ||
    fail "$where: the tuned plain libcurl download got $bytes bytes, its file $(size_of "$dir/tuned.bin")"
  plain "$where" "$dir" defaults "$URL"
  read -r defaults bytes _ <<<"$PLAIN_OUT"
  [ "$bytes" = "$SIZE" ] || fail "$where: the plain libcurl download at its defaults got $bytes bytes"
  rm -f "$dir/defaults.bin"
  plain "$where" "$dir" tuned-empty "$EMPTY_URL" --tuned
  read -r tuned_empty _ <<<"$PLAIN_OUT"

  installer "$where" "$dir" download "$URL"
  local result millis returned last empty_millis
  # The result has no line end, so read reports the end of the file.
  read -r result millis <"$dir/download.txt" || true
  returned="$(stat -c %.6Y "$dir/download.txt")"
  last="$(curl -sf "$SERVER/lastbyte")"
  [ "$result" = 1 ] || fail "$where: HTTPDownload returned $result"
  [ "$(size_of "$dir/download.bin")" = "$SIZE" ] || fail "$where: HTTPDownload left $(size_of "$dir/download.bin") bytes"
  cmp -s "$dir/tuned.bin" "$dir/download.bin" || fail "$where: HTTPDownload's file differs from the plain download's"
  rm -f "$dir/tuned.bin" "$dir/download.bin"
  installer "$where" "$dir" empty "$EMPTY_URL"
  read -r result empty_millis <"$dir/empty.txt" || true
  [ "$result" = 1 ] || fail "$where: HTTPDownload of an empty body returned $result"

  echo "$tuned $defaults $millis $last $returned $tuned_last $tuned_done" \
    "$(cpu "$dir/download.rusage") $(cpu "$dir/tuned.rusage") $empty_millis $tuned_empty" \
    "$(cpu "$dir/empty.rusage") $(cpu "$dir/tuned-empty.rusage")" \
    "$(peak "$dir/download.rusage") $(peak "$dir/empty.rusage")" \
    "$(peak "$dir/tuned.rusage") $(peak "$dir/tuned-empty.rusage")"
}

measure() { # flavour nsis-target where
  local flavour="$1" where="$3" dir="$work/$2"
  local build="$ROOT/build/$flavour"
  # The DLL as it ships, without debug information: the installer unpacks and loads what it carries.
  TARGET="$2" DLL="$ROOT/dist/$2/Corvane.dll" PLAIN="$build/bench/plain_download.exe"
  [ -f "$DLL" ] || fail "dist/$2 has no plug-in (./run build $flavour)"
  mkdir -p "$dir"
  wine_for "$TARGET"
  export WINEPREFIX
  local i
  for i in $(seq "$ROUNDS"); do
    round "$where" "$dir" >>"$dir/rounds.txt"
  done

  python3 - "$where" "$dir/rounds.txt" <<'PY'
import sys
where = sys.argv[1]
mib = 268435456 / 1048576


def figures(row):
    """The figures of one round: (key, value, format of the value, what was measured)."""
    (tuned, defaults, millis, last, returned, tuned_last, tuned_done, cpu, tuned_cpu, empty_millis, tuned_empty,
     empty_cpu, tuned_empty_cpu) = row[:13]
    peak, empty_peak, tuned_peak, tuned_empty_peak = (v / 1024 for v in row[13:17])
    seconds = millis / 1000
    body = seconds - empty_millis / 1000
    return [
        ("httpdownload-vs-tuned", seconds / tuned, "%.3f",
         "256 MiB through HTTPDownload in an installer (%.2f s, %.1f MiB/s) / plain libcurl with a 512 KiB "
         "buffer to a file with a 1 MiB buffer (%.2f s, %.1f MiB/s), time ratio"
         % (seconds, mib / seconds, tuned, mib / tuned)),
        ("httpdownload-vs-plain", seconds / defaults, "%.3f",
         "HTTPDownload / plain libcurl at its defaults to a file (%.2f s, %.1f MiB/s), time ratio"
         % (defaults, mib / defaults)),
        ("cpu-vs-tuned", cpu / tuned_cpu, "%.3f",
         "CPU seconds (user + system) of the installer's process (%.2f s) / the tuned plain download's "
         "(%.2f s), 256 MiB" % (cpu, tuned_cpu)),
        ("memory-over-tuned", (peak - empty_peak) - (tuned_peak - tuned_empty_peak), "%.1f",
         "MiB the 256 MiB download adds to the installer's peak resident set (%.1f MiB, %.1f without the "
         "bytes) beyond what it adds to the tuned plain download's (%.1f MiB, %.1f without)"
         % (peak, empty_peak, tuned_peak, tuned_empty_peak)),
        ("empty-httpdownload", empty_millis, "%.0f",
         "milliseconds HTTPDownload takes for an empty body: loading the library, the window, the transfer "
         "threads and their end, in every call"),
        ("body-vs-tuned", body / (tuned - tuned_empty), "%.3f",
         "what the 256 MiB body adds to HTTPDownload's time (%.2f s) / what it adds to the tuned plain "
         "download's (%.2f s)" % (body, tuned - tuned_empty)),
        ("body-cpu-vs-tuned", (cpu - empty_cpu) / (tuned_cpu - tuned_empty_cpu), "%.3f",
         "CPU seconds the 256 MiB body adds to the installer's process (%.2f s) / to the tuned plain "
         "download's (%.2f s)" % (cpu - empty_cpu, tuned_cpu - tuned_empty_cpu)),
        ("last-byte-to-return", (returned - last) * 1000, "%.0f",
         "milliseconds from the last byte served to HTTPDownload's return"),
        ("plain-last-byte-to-return", (tuned_done - tuned_last) * 1000, "%.0f",
         "milliseconds from the last byte served to the tuned plain download's end (file closed, handle "
         "cleaned up)"),
    ]


rounds = [figures([float(v) for v in line.split()]) for line in open(sys.argv[2]) if line.strip()]
# Each figure is the median of the rounds, shown with that round's details.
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
