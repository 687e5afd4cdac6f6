# Shared settings of the build scripts (sourced).
CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORVANE_CACHE="${CORVANE_CACHE:-$HOME/.cache/corvane}"
CURL_VERSION=7.88.1
BOOST_VERSION=1.74.0
DEPS_RECIPE=3
ZLIB_VERSION=1.2.13
DEPS_DIR="$CORVANE_CACHE/deps-curl$CURL_VERSION-zlib$ZLIB_VERSION-boost$BOOST_VERSION-r$DEPS_RECIPE"
# The build flavours that ./run build and ./run test make when none is named.
CORVANE_FLAVOURS=(native native-tsan win64 win32)
# 64-bit Windows programs run under wine64, 32-bit ones under wine's 32-bit loader, each in a
# prefix of its own (a 64-bit prefix runs no 32-bit program). The cache keeps a template of each,
# made once by wineboot; every checkout runs its programs in copies of its own under build/wine,
# since a prefix's desktop and its wine server belong to whoever started them first.
WINE64=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine
WINE64_TEMPLATE="$CORVANE_CACHE/wine64"
WINE32_TEMPLATE="$CORVANE_CACHE/wine32"
# Window tests take turns at a prefix's one desktop; those of desk b (CORVANE_DESK=b) use a second
# pair of prefixes on a display of their own, so that two of them run at once.
WINE_PREFIXES="$CORVANE_ROOT/build/wine"
WINE64_PREFIX="$WINE_PREFIXES/wine64${CORVANE_DESK:+-$CORVANE_DESK}"
WINE32_PREFIX="$WINE_PREFIXES/wine32${CORVANE_DESK:+-$CORVANE_DESK}"
CHECKOUT_PREFIXES=("$WINE_PREFIXES/wine64" "$WINE_PREFIXES/wine32" "$WINE_PREFIXES/wine64-b" "$WINE_PREFIXES/wine32-b")
export WINEPREFIX="${WINEPREFIX:-$WINE64_PREFIX}"
export WINEDEBUG="${WINEDEBUG:--all}"
WINE="$WINE64"
[ "$WINEPREFIX" = "$WINE32_PREFIX" ] && WINE="$WINE32"
# wine_for TARGET: WINE and WINEPREFIX for programs of an NSIS target or a PE machine
# (x86-unicode / x86-ansi / i386: 32-bit; amd64-unicode / x86-64: 64-bit).
wine_for() {
  case "$1" in
    x86-unicode|x86-ansi|i386) WINE="$WINE32" WINEPREFIX="$WINE32_PREFIX" ;;
    amd64-unicode|x86-64) WINE="$WINE64" WINEPREFIX="$WINE64_PREFIX" ;;
    *) echo "wine_for: unknown target '$1'" >&2; return 2 ;;
  esac
}
JOBS="$(nproc)"
# Compiled objects are kept in the cache: a checkout built before (this one or a clone elsewhere)
# compiles only what changed. Paths are taken relative to the checkout so that clones share hits.
export CCACHE_DIR="${CCACHE_DIR:-$CORVANE_CACHE/ccache}"
export CCACHE_BASEDIR="$CORVANE_ROOT" CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
# The Windows name of a Linux path under wine, which maps drive Z: to /.
winpath() { echo "Z:$(sed 's|/|\\|g' <<<"$1")"; }
