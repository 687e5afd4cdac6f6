#!/usr/bin/env bash
# ./run demo [--x86] [URL]: a real installer downloads a file through the plug-in, on the user's X
# display or a virtual one; screenshots go to dist/demo/. The installer is an amd64-unicode one
# under wine64, or with --x86 an x86-unicode one with the 32-bit plug-in under 32-bit wine.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"
source "$HERE/display.sh"
cd "$CORVANE_ROOT"

OUT=dist/demo
rm -rf "$OUT" && mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

TARGET=amd64-unicode
if [ "${1:-}" = --x86 ]; then TARGET=x86-unicode; shift; fi
wine_for "$TARGET"

URL="${1:-}"
if [ -z "$URL" ]; then
  # A 24 MiB sample payload served at 6 MiB/s, so the progress window is seen moving.
  python3 scripts/scenario_server.py start --state-dir "$OUT/server"
  trap 'python3 scripts/scenario_server.py stop --state-dir "$OUT/server" >/dev/null' EXIT
  URL="http://127.0.0.1:$(cat "$OUT/server/port")/slow/25165824/6291456"
fi

# On a virtual display nothing manages windows: wine draws them itself rather than wait for a
# manager; on a desktop the manager frames them as it frames every window.
managed=Y
if [ -z "${DISPLAY:-}" ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  start_display
  end_wine "$WINEPREFIX"
  trap 'end_wine "$WINEPREFIX"; stop_display; python3 scripts/scenario_server.py stop --state-dir "$OUT/server" >/dev/null 2>&1 || true' EXIT
  managed=N
fi
"$WINE" reg add 'HKCU\Software\Wine\AppDefaults\download-example.exe\X11 Driver' /v Managed /d "$managed" /f \
  >/dev/null 2>&1
echo "demo: downloading $URL on display $DISPLAY"

makensis -V2 -DARCH="$TARGET" \
  -DURL="$URL" -DTARGET="$(winpath "$OUT/download.bin")" -DRESULT="$(winpath "$OUT/result.txt")" \
  -DOUTFILE="$OUT/download-example.exe" examples/download.nsi >"$OUT/makensis.log"

"$WINE" "$OUT/download-example.exe" >"$OUT/wine.log" 2>&1 &
installer=$!
shot=0
while kill -0 "$installer" 2>/dev/null; do
  sleep 0.8
  error="$(xdotool search --onlyvisible --name '^Pellucor Installation$' 2>/dev/null | head -n 1)" || true
  if [ -n "$error" ]; then
    # The download failed and the error window asks; nobody answers an unattended demo.
    sleep 1
    import -window root "$OUT/error-window.png" 2>/dev/null || true
    xdotool mousemove --window "$error" 10 10 key alt+F4 || true
    continue
  fi
  window="$(xdotool search --onlyvisible --name '^Pellucor Setup$' 2>/dev/null | head -n 1)" || true
  [ -n "$window" ] || continue
  shot=$((shot + 1))
  [ "$shot" -le 60 ] && import -window root "$OUT/progress-$(printf %02d "$shot").png" 2>/dev/null || true
done
wait "$installer" || true

result="$(cat "$OUT/result.txt" 2>/dev/null || echo none)"
echo "demo: Corvane::Download pushed $result"
if [ -f "$OUT/download.bin" ]; then
  echo "demo: file $OUT/download.bin, $(stat -c %s "$OUT/download.bin") bytes"
  echo "demo: sha256 $(sha256sum "$OUT/download.bin" | cut -d' ' -f1)"
else
  echo "demo: no file was left at $OUT/download.bin"
fi
echo "demo: $shot screenshots in $OUT"
[ "$result" = OK ]
