#!/usr/bin/env bash
# setup.sh [--builds] [FLAVOUR...]: one-time machine set-up for the build flavours named (all
# when none is): Debian packages, cross dependencies (cached), wine prefixes (templates in the
# cache, the checkout's own copies under build/wine, a second one for the tests' desk b).
# --builds: only what the builds need, without the prefixes. demo-win64 and demo-win32 stand for
# a demo's plug-in alone, which needs no test tools. Every step checks first, so a second run
# takes seconds.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"

PREFIXES=1
if [ "${1:-}" = --builds ]; then PREFIXES=0; shift; fi
[ $# -gt 0 ] || set -- "${CORVANE_FLAVOURS[@]}"
FLAVOURS=("$@")

# What a demo needs: the cross tool chain, the Windows dependencies' sources, wine, NSIS and a
# display with screenshots.
PACKAGES=(
  cmake ninja-build python3 dpkg-dev xz-utils curl
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 libboost-dev
  wine64 nsis xvfb xauth imagemagick xdotool ccache
)
# What the tests, the native builds, the benchmarks and the fuzz targets need besides.
DEVELOPMENT_PACKAGES=(
  g++ libcurl4-openssl-dev libboost-thread-dev libboost-system-dev libboost-date-time-dev
  googletest clang libclang-rt-14-dev clang-format
)

# needs PATTERN: whether a flavour named matches the pattern.
needs() {
  local f
  for f in "${FLAVOURS[@]}"; do [[ "$f" == $1 ]] && return 0; done
  return 1
}
# Every flavour but a demo's builds tests or native code.
for f in "${FLAVOURS[@]}"; do
  [[ "$f" == demo-* ]] || { PACKAGES+=("${DEVELOPMENT_PACKAGES[@]}"); break; }
done

missing_packages() {
  local installed p
  installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)"
  for p in "${PACKAGES[@]}"; do
    grep -qx "$p install ok installed" <<<"$installed" || echo "$p"
  done
}

install_packages() {
  local missing
  missing="$(missing_packages)"
  [ -z "$missing" ] && return 0
  echo "setup: installing packages: $(echo $missing)"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing >/dev/null
}

# 32-bit Windows programs need a kernel that runs 32-bit ELF programs, or qemu-user (8 or later:
# 7.x spins for minutes in every wine process) registered for them in binfmt_misc.
BINFMT=/proc/sys/fs/binfmt_misc
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
QEMU=/usr/bin/qemu-i386
PROBE="$CORVANE_CACHE/i386-probe"

# A static i386 ELF program that only exits with 0.
write_probe() {
  [ -x "$PROBE" ] && return 0
  python3 - "$PROBE" <<'PY'
import os, struct, sys
base, code = 0x08048000, bytes.fromhex("b801000000" "31db" "cd80")  # exit(0)
size = 52 + 32 + len(code)
elf = b"\x7fELF\x01\x01\x01" + bytes(9) + struct.pack("<HHIIIIIHHHHHH", 2, 3, 1, base + 84, 52, 0, 0, 52, 32, 1, 0, 0, 0)
elf += struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000) + code
open(sys.argv[1], "wb").write(elf)
os.chmod(sys.argv[1], 0o755)
PY
}

qemu_major() { # program printing its version
  { "$@" 2>/dev/null || true; } | sed -nE 's/.*version ([0-9]+)\..*/\1/p' | head -n 1
}

apt_quiet() {
  DEBIAN_FRONTEND=noninteractive apt-get "$@" -y -qq >/dev/null
}

# Adds the backports suite with the mirror the machine already uses for bookworm.
enable_backports() {
  local list=/etc/apt/sources.list.d/bookworm-backports.sources uris
  [ -f "$list" ] && return 0
  uris="$(awk '/^URIs:/ { u = $0 } /^Suites:.*[[:space:]]bookworm([[:space:]]|$)/ { s = 1 }
               /^$/ { if (s && u) { print u; exit } s = 0; u = "" }
               END { if (s && u) print u }' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)"
  [ -n "$uris" ] || uris="URIs: $(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list)"
  printf 'Types: deb\n%s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uris" >"$list"
  apt-get update -qq
}

install_qemu() {
  local major
  major="$(qemu_major "$QEMU" --version)"
  [ -n "$major" ] && [ "$major" -ge 8 ] && return 0
  echo "setup: installing qemu-user from bookworm-backports"
  enable_backports
  apt_quiet install -t bookworm-backports qemu-user
}

# The registration is kernel state, lost at every boot; with the F flag it pins the qemu binary
# of its time, so an upgraded qemu needs a new registration.
register_qemu() {
  local entry="$BINFMT/qemu-i386"
  if [ -f "$entry" ]; then
    if head -n 1 "$entry" | grep -qx enabled && grep -qx "interpreter $QEMU" "$entry" \
       && grep -qx 'flags: F' "$entry" \
       && [ "$(QEMU_VERSION=1 "$PROBE" 2>/dev/null | head -n 1)" = "$("$QEMU" --version | head -n 1)" ]; then
      return 0
    fi
    echo -1 >"$entry"
  fi
  echo "setup: registering $QEMU for 32-bit programs"
  echo ":qemu-i386:M::$I386_MAGIC:$I386_MASK:$QEMU:F" >"$BINFMT/register"
}

prepare_i386() {
  [ -d "$BINFMT" ] || mkdir -p "$BINFMT"
  [ -f "$BINFMT/register" ] || mount -t binfmt_misc binfmt_misc "$BINFMT"
  write_probe
  # Only a kernel that cannot run the probe by itself gets qemu; ours registers nothing else.
  if [ -f "$BINFMT/qemu-i386" ] || ! "$PROBE" 2>/dev/null; then
    install_qemu
    register_qemu
    "$PROBE" || { echo "setup: 32-bit programs still do not run" >&2; exit 1; }
  fi
  if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
    echo "setup: installing wine32:i386"
    dpkg --add-architecture i386
    apt-get update -qq
    apt_quiet install wine32:i386
  fi
}

# The templates' own settings (scripts/prefix-settings.reg): windows shown without a window
# manager, and no USB or HID drivers. A template carries the version of the settings it has.
SETTINGS="$HERE/prefix-settings.reg"
prefix_settings() { # wine loader, prefix
  local version
  version="$(sha1sum <"$SETTINGS" | cut -c1-12)"
  [ "$(cat "$2/.corvane-settings" 2>/dev/null)" = "$version" ] && return 0
  WINEPREFIX="$2" "$1" regedit /S "$(winpath "$SETTINGS")" >/dev/null 2>&1
  # The registry reaches its files when the prefix's server ends.
  WINEPREFIX="$2" wineserver -w || true
  echo "$version" >"$2/.corvane-settings"
}

# The template of a prefix in the cache: made once by wineboot, then only copied.
prepare_template() { # wine loader, template, WINEARCH
  if [ ! -f "$2/system.reg" ]; then
    echo "setup: creating wine prefix $2"
    mkdir -p "$2"
    # No display and no Mono or Gecko: no prompts.
    env -u DISPLAY WINEPREFIX="$2" WINEARCH="$3" WINEDLLOVERRIDES="mscoree,mshtml=" \
      "$1" wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX="$2" wineserver -w || true
  fi
  prefix_settings "$1" "$2"
}

# What a copy was made from: the template's registry files as they were.
template_key() { # template
  (cd "$1" && stat -c '%n %Y %s' system.reg user.reg userdef.reg 2>/dev/null)
}

# The checkout's own prefix, a copy of the template (seconds, where wineboot takes a minute under
# qemu), made again when the template changed. A prefix being replaced is this checkout's own, so
# ending its programs touches no one else's.
prepare_prefix() { # template, prefix
  local key
  key="$(template_key "$1")"
  [ -f "$2/system.reg" ] && [ "$(cat "$2/.corvane-template" 2>/dev/null)" = "$key" ] && return 0
  echo "setup: copying wine prefix $1 to $2"
  [ -d "$2" ] && { WINEPREFIX="$2" wineserver -k >/dev/null 2>&1 || true; }
  rm -rf "$2" "$2.new"
  mkdir -p "$(dirname "$2")"
  cp -a --reflink=auto "$1" "$2.new"
  echo "$key" >"$2.new/.corvane-template"
  mv "$2.new" "$2"
}

# Several builds may start at once; apt and the dependency cache take one set-up at a time.
mkdir -p "$CORVANE_CACHE"
exec 9>"$CORVANE_CACHE/setup.lock"
flock 9

install_packages
mingw=()
needs '*win64' && mingw+=(x86_64-w64-mingw32)
needs '*win32' && mingw+=(i686-w64-mingw32)
[ ${#mingw[@]} -eq 0 ] || "$HERE/build-deps.sh" "${mingw[@]}"
[ "$PREFIXES" = 1 ] || exit 0
# The wine servers outlive set-up and must not hold its lock.
if needs '*win64'; then
  prepare_template "$WINE64" "$WINE64_TEMPLATE" win64 9>&-
  prepare_prefix "$WINE64_TEMPLATE" "$WINE64_PREFIX" 9>&-
  ! needs win64 || prepare_prefix "$WINE64_TEMPLATE" "$WINE64_PREFIX-b" 9>&-
fi
if needs '*win32'; then
  prepare_i386
  prepare_template "$WINE32" "$WINE32_TEMPLATE" win32 9>&-
  prepare_prefix "$WINE32_TEMPLATE" "$WINE32_PREFIX" 9>&-
  ! needs win32 || prepare_prefix "$WINE32_TEMPLATE" "$WINE32_PREFIX-b" 9>&-
fi
