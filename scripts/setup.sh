#!/usr/bin/env bash
# One-time machine set-up: Debian packages, cross dependencies (cached), wine prefix.
# Every step checks first, so a second run takes seconds.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"

PACKAGES=(
  cmake ninja-build g++ python3 dpkg-dev xz-utils curl
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  libcurl4-openssl-dev libboost-dev libboost-thread-dev libboost-system-dev libboost-date-time-dev
  googletest
  wine64 nsis xvfb xauth imagemagick xdotool
  clang libclang-rt-14-dev
)

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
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

prepare_wine() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  echo "setup: creating wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  WINEDEBUG=-all "$WINE" wineboot -i >/dev/null 2>&1 || true
  WINEDEBUG=-all wineserver -w || true
}

# Several builds may start at once; apt and the dependency cache take one set-up at a time.
mkdir -p "$CORVANE_CACHE"
exec 9>"$CORVANE_CACHE/setup.lock"
flock 9

install_packages
"$HERE/build-deps.sh"
prepare_wine 9>&-  # the wine server outlives set-up and must not hold its lock
