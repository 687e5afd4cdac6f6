#!/usr/bin/env bash
# A 256 MiB download through the Download command in a real amd64 installer under wine64,
# straight from the scenario server and through its HTTP proxy, in the same run: the time ratio.
# A download that did not complete, or left a file of another size, prints no figure and fails.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"

PROXY="http://127.0.0.1:$(awk '$1 == "http" { print $2 }' "$STATE/proxy-ports")"
DLL="$ROOT/build/win64/plugin/Corvane.dll"
[ -f "$DLL" ] || fail "build/win64 has no plug-in"
wine_for amd64-unicode
export WINEPREFIX

makensis -V2 -DOUTFILE="$work/bench.exe" -DNSIS_TARGET=amd64-unicode -DDLLDIR="$(dirname "$DLL")" \
  -DURL="http://127.0.0.1:$PORT/timed/$SIZE" -DPROXY="$PROXY" -DTARGET="$(winpath "$work/download.bin")" \
  -DRESULT="$(winpath "$work/result.txt")" "$HERE/proxy.nsi" >/dev/null
timeout 900 "$WINE" "$work/bench.exe" >/dev/null 2>&1 || fail "the installer failed"
read -r direct direct_ms proxied proxied_ms <"$work/result.txt" || true
[ "$direct" = OK ] && [ "$proxied" = OK ] || fail "direct $direct, through the proxy $proxied"
[ "$(stat -c %s "$work/download.bin")" = "$SIZE" ] || fail "the file is not 256 MiB"
python3 - "$direct_ms" "$proxied_ms" <<'PY'
import sys
direct, proxied = (int(v) / 1000 for v in sys.argv[1:])
print("[figure] wine64 proxy-vs-direct = %.3f (lower is better): 256 MiB through the Download command via "
      "the HTTP proxy (%.2f s) / directly (%.2f s), time ratio" % (proxied / direct, proxied, direct))
PY
