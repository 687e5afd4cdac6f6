#!/usr/bin/env bash
# For each Windows target built: what each call of a command leaves in the installer's memory.
# One installer runs the same small download CALLS times, one command each (NSIS loads and
# unloads the DLL around every call), and records after each the bytes in use on its heaps
# (bench/plugin/MemoryProbe.c) and its working set: the growth a call is the slope of a
# least-squares line through the calls after the first WARMUP. The reference is the plainest
# libcurl plug-in command (bench/plugin/PlainPlugin.cpp): libcurl started at load and cleaned up
# at unload, a thread per call. The figures: what a Download /SILENT call and an HTTPDownload
# call through System::Call ?cu leave on the heaps beyond what the plain call leaves, in KiB a
# call (under 32-bit wine the working set is mostly the emulator's own, so the heaps are what
# both targets can compare). A run in which a call failed prints no figure and fails.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
source "$ROOT/scripts/env.sh"
source "$ROOT/scripts/display.sh"

CALLS="${CORVANE_SOAK_CALLS:-120}"
WARMUP=10
PORT="$(cat "${CORVANE_SERVER_FILE:?run through ./run bench}")"
URL="http://127.0.0.1:$PORT/bytes/4096"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "memory: $*" >&2
  exit 1
}

# soak DIR FORM: runs the installer of one call form; its records land in DIR/FORM.txt.
soak() {
  local dir="$1" form="$2"
  makensis -V2 -DOUTFILE="$dir/$form.exe" -DNSIS_TARGET="$TARGET" -DDLLDIR="$DLLDIR" -DPLAINDIR="$PLAINDIR" \
    -DCALL="$form" -DCALLS="$CALLS" -DURL="$URL" -DTARGET="$(winpath "$dir/$form.bin")" \
    -DRESULT="$(winpath "$dir/$form.txt")" "$HERE/memory.nsi" >/dev/null
  local status=0
  timeout 900 "$WINE" "$dir/$form.exe" >/dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$WHERE: the $form installer ended with status $status"
  [ "$(grep -c '^1 ' "$dir/$form.txt" 2>/dev/null)" = "$CALLS" ] ||
    fail "$WHERE: not every one of the $CALLS $form calls succeeded ($(cut -d' ' -f1 "$dir/$form.txt" | sort | uniq -c | tr '\n' ' '))"
}

measure() { # flavour nsis-target where
  local flavour="$1"
  TARGET="$2" WHERE="$3" DLLDIR="$ROOT/dist/$2" PLAINDIR="$ROOT/build/$flavour/bench/plain"
  [ -f "$DLLDIR/Corvane.dll" ] || fail "dist/$TARGET has no plug-in (./run build $flavour)"
  [ -f "$PLAINDIR/PlainPlugin.dll" ] && [ -f "$PLAINDIR/MemoryProbe.dll" ] ||
    fail "build/$flavour has no reference plug-in or gauge"
  local dir="$work/$TARGET"
  mkdir -p "$dir"
  wine_for "$TARGET"
  export WINEPREFIX
  local form
  for form in plain download system; do
    soak "$dir" "$form"
  done
  python3 - "$WHERE" "$WARMUP" "$dir" <<'PY'
import sys
where, warmup, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]


def slope(ys):
    xs = range(len(ys))
    mx, my = sum(xs) / len(ys), sum(ys) / len(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def per_call(form):
    """KiB each call adds to the heaps and to the working set: slopes through the calls after the
    warm-up, and the number of calls."""
    rows = [line.split() for line in open("%s/%s.txt" % (folder, form)) if line.strip()]
    return (slope([int(r[1]) / 1024 for r in rows[warmup:]]), slope([int(r[2]) / 1024 for r in rows[warmup:]]),
            len(rows))


plain, plain_set, _ = per_call("plain")
for form, key, what in (("download", "soak-download-over-plain", "a Download /SILENT call"),
                        ("system", "soak-httpdownload-over-plain", "an HTTPDownload call through System::Call ?cu")):
    heap, working_set, calls = per_call(form)
    print("[figure] %s %s = %.1f (lower is better): KiB of heap %s leaves in the installer (%.1f KiB) beyond "
          "what a plain libcurl plug-in command leaves (%.1f KiB), a call over %d calls; working set %.1f KiB "
          "a call, the plain command's %.1f" % (where, key, heap - plain, what, heap, plain, calls, working_set,
                                              plain_set))
PY
}

# HTTPDownload shows its window.
if [ -z "${DISPLAY:-}" ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  start_display
  end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"
  trap 'end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"; stop_display; rm -rf "$work"' EXIT
fi
measure win64 amd64-unicode wine64
if [ -f "$ROOT/dist/x86-unicode/Corvane.dll" ]; then
  measure win32 x86-unicode wine32
fi
