#!/usr/bin/env bash
# Downloads through proxies in real silent installers: the proxy the prefix's Internet settings
# name (a fixed one with a bypass list, one per scheme with <local>, one that refuses every
# connection, and one chosen by a configuration script the scenario server serves), /PROXY with
# and without Basic credentials, /NOPROXY, and HTTPDownload, which never uses a proxy. Names under
# corvane.test reach the server only through its proxy, and the proxy counts what it passed on,
# so each case also says whether its request went through the proxy. The settings are the test's
# only while it runs.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/prelude.sh"
WORK="$1"
mkdir -p "$WORK"
test_display "$WORK"
wine_for "${CORVANE_TARGET:-amd64-unicode}"
export WINEPREFIX
uses_server
PORT="$(cat "$CORVANE_SERVER_FILE")"
DLLDIR="$(dirname "${CORVANE_DLL:?}")"
HTTP_PROXY="127.0.0.1:$(listed proxy-ports http)"
BASIC_PROXY="127.0.0.1:$(listed proxy-ports basic)"
CLOSED_PROXY="127.0.0.1:$(listed proxy-ports closed)"
TLS_BASIC_PROXY="localhost:$(listed proxy-ports https-basic)"
UNTRUSTED_BASIC_PROXY="localhost:$(listed proxy-ports untrusted-basic)"
TRUSTED="$(listed tls-ports trusted)"
W() { winpath "$WORK/$1"; }

SETTINGS='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
reg() { "$WINE" reg "$@" >/dev/null 2>&1; }
# The settings as they were, put back however the test ends.
rm -f "$WORK/settings.reg"
reg export "$SETTINGS" "$(W settings.reg)" /y || true
restore() {
  reg delete "$SETTINGS" /f || true
  [ -f "$WORK/settings.reg" ] && reg import "$(W settings.reg)" || true
  # The display test_display started for a run of this test alone.
  if [ -n "${CORVANE_XVFB_PID:-}" ]; then end_wine "$WINE64_PREFIX" "$WINE32_PREFIX"; stop_display; fi
}
trap restore EXIT

# set_proxy PROXY BYPASS SCRIPT: the user's settings, both in the binary form WinHTTP reads and in
# the plain values WinINet reads; an empty PROXY or SCRIPT is not set.
set_proxy() {
  local blob
  blob="$(python3 - "$@" <<'PY'
import struct, sys
proxy, bypass, script = (s.encode("ascii") for s in sys.argv[1:4])
flags = 1 | (2 if proxy else 0) | (4 if script else 0)
data = struct.pack("<III", 0x46, 1, flags)
for text in (proxy, bypass, script):
    data += struct.pack("<I", len(text)) + text
print((data + bytes(32)).hex())
PY
)"
  reg add "$SETTINGS\\Connections" /v DefaultConnectionSettings /t REG_BINARY /d "$blob" /f
  reg add "$SETTINGS" /v ProxyEnable /t REG_DWORD /d "$([ -n "$1" ] && echo 1 || echo 0)" /f
  reg add "$SETTINGS" /v ProxyServer /d "$1" /f
  reg add "$SETTINGS" /v ProxyOverride /d "$2" /f
  if [ -n "$3" ]; then reg add "$SETTINGS" /v AutoConfigURL /d "$3" /f
  else reg delete "$SETTINGS" /v AutoConfigURL /f || true; fi
}

# NAME|COMMAND|RESULT|FILE=SIZE or FILE=absent|TOKEN=COUNT: what the command pushes, the file it
# leaves and how many requests whose line holds TOKEN the proxies passed on.
get() { echo "Corvane::Download /SILENT $* /END"; }
FIXED_CASES=(
  "fixed-http|$(get "http://fixedhttp.corvane.test:$PORT/bytes/70000" "$(W fixed-http.bin)")|OK|fixed-http.bin=70000|fixedhttp=1"
  "fixed-bypass|$(get "$SERVER/bytes/5000?tag=fixedbypass" "$(W fixed-bypass.bin)")|OK|fixed-bypass.bin=5000|fixedbypass=0"
  "fixed-https-name|$(get "https://fixedname.corvane.test:$TRUSTED/bytes/10" "$(W fixed-name.bin)")|Certificate refused: name mismatch|fixed-name.bin=absent|fixedname=1"
  "noproxy|Corvane::Download /SILENT /NOPROXY \"http://localhost:$PORT/bytes/3000?tag=noproxy\" \"$(W noproxy.bin)\" /END|OK|noproxy.bin=3000|noproxy=0"
  "httpdownload|Corvane::HTTPDownload \"http://localhost:$PORT/bytes/3000?tag=httpdownload\" \"$(W httpdownload.bin)\"|1|httpdownload.bin=3000|httpdownload=0"
  "given-basic|Corvane::Download /SILENT /PROXY \"http://corvane:proxy-secret@$BASIC_PROXY\" \"http://givenbasic.corvane.test:$PORT/bytes/40000\" \"$(W given-basic.bin)\" /END|OK|given-basic.bin=40000|givenbasic=1"
  "given-basic-tunnel|Corvane::Download /SILENT /PROXY \"http://corvane:proxy-secret@$BASIC_PROXY\" \"https://localhost:$TRUSTED/bytes/30000\" \"$(W given-tunnel.bin)\" /END|OK|given-tunnel.bin=30000|"
  "given-wrong-password|Corvane::Download /SILENT /PROXY \"http://corvane:wrong@$BASIC_PROXY\" \"http://givenwrong.corvane.test:$PORT/bytes/10\" \"$(W given-wrong.bin)\" /END|Proxy authentication required|given-wrong.bin=absent|givenwrong=0"
  "given-no-password-tunnel|Corvane::Download /SILENT /PROXY \"$BASIC_PROXY\" \"https://localhost:$TRUSTED/bytes/10\" \"$(W given-none.bin)\" /END|Proxy authentication required|given-none.bin=absent|"
  "given-tls-tunnel|Corvane::Download /SILENT /PROXY \"https://corvane:proxy-secret@$TLS_BASIC_PROXY\" \"https://localhost:$TRUSTED/bytes/30000\" \"$(W given-tls.bin)\" /END|OK|given-tls.bin=30000|"
  "given-untrusted-tunnel|Corvane::Download /SILENT /PROXY \"https://corvane:proxy-secret@$UNTRUSTED_BASIC_PROXY\" \"https://untrustedtunnel.corvane.test:$TRUSTED/bytes/10\" \"$(W given-untrusted.bin)\" /END|Certificate refused: untrusted|given-untrusted.bin=absent|untrustedtunnel=0"
  "given-untrusted-plain|Corvane::Download /SILENT /PROXY \"https://corvane:proxy-secret@$UNTRUSTED_BASIC_PROXY\" \"http://untrustedplain.corvane.test:$PORT/bytes/10\" \"$(W given-untrusted-plain.bin)\" /END|Certificate refused: untrusted|given-untrusted-plain.bin=absent|untrustedplain=0"
  "given-refused|Corvane::Download /SILENT /PROXY \"http://$CLOSED_PROXY\" \"$SERVER/bytes/10?tag=givenrefused\" \"$(W given-refused.bin)\" /END|Proxy refused connection|given-refused.bin=absent|givenrefused=0"
  "given-bad|Corvane::Download /SILENT /PROXY \"ftp://corvane:secret@$HTTP_PROXY\" \"$SERVER/bytes/10\" \"$(W given-bad.bin)\" /END|Bad arguments: /PROXY needs an http://, https:// or socks5:// address|given-bad.bin=absent|"
)
SCHEME_CASES=(
  "scheme-http|$(get "http://schemeplain.corvane.test:$PORT/bytes/10" "$(W scheme-http.bin)")|Proxy authentication required|scheme-http.bin=absent|schemeplain=0"
  "scheme-https|$(get "https://schemehttps.corvane.test:$TRUSTED/bytes/10" "$(W scheme-https.bin)")|Certificate refused: name mismatch|scheme-https.bin=absent|schemehttps=1"
  "scheme-local|$(get "http://localhost:$PORT/bytes/6000?tag=schemelocal" "$(W scheme-local.bin)")|OK|scheme-local.bin=6000|schemelocal=0"
)
UNREACHABLE_CASES=(
  "unreachable-direct|$(get "$SERVER/bytes/8000?tag=unreachable" "$(W unreachable.bin)")|OK|unreachable.bin=8000|unreachable=0"
  "unreachable-host|$(get "http://unreachable.corvane.test:$PORT/bytes/10" "$(W unreachable-host.bin)")|Host not found|unreachable-host.bin=absent|"
)
SCRIPT_CASES=(
  "script-proxy|$(get "http://scriptproxy.corvane.test:$PORT/bytes/9000" "$(W script-proxy.bin)")|OK|script-proxy.bin=9000|scriptproxy=1"
  "script-direct|$(get "$SERVER/bytes/7000?tag=scriptdirect" "$(W script-direct.bin)")|OK|script-direct.bin=7000|scriptdirect=0"
)
# A script that never returns: the download goes direct once discovery's own bound has passed.
SPIN_CASES=(
  "script-spins|Corvane::Download /SILENT /CONNECTTIMEOUT 5 /TIMEOUT 5 \"$SERVER/bytes/7000?tag=scriptspin\" \"$(W script-spin.bin)\" /END|OK|script-spin.bin=7000|scriptspin=0"
)


file_ok() { # NAME=SIZE or NAME=absent
  local name="${1%%=*}" size="${1#*=}"
  if [ "$size" = absent ]; then [ ! -e "$WORK/$name" ]; else pattern_ok "$WORK/$name" "$size" 0; fi
}

forwarded_ok() { # TOKEN=COUNT, or nothing
  [ -z "$1" ] && return 0
  [ "$(curl -s "$SERVER/forwarded?token=${1%%=*}")" = "${1#*=}" ]
}

# run_cases NAME CASE...: one silent installer runs every case, then each is checked.
run_cases() {
  local name="$1"; shift
  local cases="$WORK/$name-cases.nsh" row case_name call expected file count got results
  : >"$cases"
  for row in "$@"; do
    IFS='|' read -r case_name call _ <<<"$row"
    nsis_case "$case_name" "$call" >>"$cases"
  done
  results="$("$HERE/run-installer.sh" "$HERE/commands.nsi" "$WORK/$name" DLLDIR="$DLLDIR" \
    CASES="$cases" SILENT=1)" || { report "$name" no "$results"; return; }
  for row in "$@"; do
    IFS='|' read -r case_name call expected file count <<<"$row"
    got="$(grep -a "^$case_name " <<<"$results" | head -n 1 | sed "s/^$case_name //" | cut -d'|' -f1 | tr -d '\r')"
    if [ "$got" = "$expected" ] && file_ok "$file" && forwarded_ok "$count"; then
      report "$case_name" yes "$got"
    else
      report "$case_name" no "expected '$expected', got '$got', file $file, forwarded $count"
    fi
  done
}

rm -f "$WORK"/*.bin
set_proxy "$HTTP_PROXY" "127.0.0.1" ""
run_cases fixed "${FIXED_CASES[@]}"
set_proxy "http=$BASIC_PROXY;https=$HTTP_PROXY" "<local>" ""
run_cases scheme "${SCHEME_CASES[@]}"
set_proxy "$CLOSED_PROXY" "" ""
run_cases unreachable "${UNREACHABLE_CASES[@]}"
set_proxy "" "" "$SERVER/pac?proxy=$HTTP_PROXY"
run_cases script "${SCRIPT_CASES[@]}"

# The script that never returns, silently and in the popup, whose Cancel ends the wait for it.
# Without a bound of its own the installer would run until the time limit; none of its helper
# processes may be left behind.
# helpers_left: how many rundll32 processes of this prefix run the plug-in.
helpers_left() {
  local pid count=0
  for pid in $(pgrep -f -i '[r]undll32.*corvane' || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && count=$((count + 1))
  done
  echo "$count"
}
cancel_button() { click "$1" 296 198; }
set_proxy "" "" "$SERVER/pac?spin=1"
export INSTALLER_TIMEOUT=120
run_cases spin "${SPIN_CASES[@]}"
name=spin-cancel
nsis_case "$name" \
  "Corvane::Download /CAPTION \"Spin\" \"$(held "$name" 20000000 100000)\" \"$(W spin-cancel.bin)\" /END" \
  >"$WORK/$name.nsh"
start_installer "$HERE/commands.nsi" "$WORK/$name" DLLDIR="$DLLDIR" CASES="$WORK/$name.nsh"
window="$(wait_window Spin)" || true
[ -n "$window" ] && answer "$window" cancel_button
finish_installer "$WORK/$name"
release "$name"
got="$(sed -E "s/^$name ([^|]*)\\|.*/\\1/" <<<"$RESULT" | tr -d '\r')"
if [ "$got" = Cancelled ] && file_ok spin-cancel.bin=absent && forwarded_ok "$name=0"; then
  report "$name" yes "$got"
else
  report "$name" no "expected 'Cancelled', got '$got', window '${window:-never seen}'"
fi
unset INSTALLER_TIMEOUT
left="$(helpers_left)"
[ "$left" = 0 ] && report helpers-ended yes "none left" || report helpers-ended no "$left still run"
exit "$failed"
