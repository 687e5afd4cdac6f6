# Shared settings of the build scripts (sourced).
CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORVANE_CACHE="${CORVANE_CACHE:-$HOME/.cache/corvane}"
CURL_VERSION=7.88.1
BOOST_VERSION=1.74.0
DEPS_RECIPE=1
DEPS_DIR="$CORVANE_CACHE/deps-curl$CURL_VERSION-boost$BOOST_VERSION-r$DEPS_RECIPE"
export WINEPREFIX="${WINEPREFIX:-$CORVANE_CACHE/wine64}"
export WINEDEBUG="${WINEDEBUG:--all}"
WINE=/usr/lib/wine/wine64
JOBS="$(nproc)"
# The Windows name of a Linux path under wine, which maps drive Z: to /.
winpath() { echo "Z:$(sed 's|/|\\|g' <<<"$1")"; }
