#!/usr/bin/env bash
# Builds the Windows dependencies once per version into the cache:
# static libcurl (Schannel, HTTP/HTTPS only) and Boost.Thread for both mingw targets.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"

SRC="$CORVANE_CACHE/src"
TARGETS=(x86_64-w64-mingw32 i686-w64-mingw32)

enable_sources() {
  local f=/etc/apt/sources.list.d/debian.sources
  if [ -f "$f" ] && ! grep -q '^Types:.*deb-src' "$f"; then
    sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
    apt-get update -qq
  fi
}

fetch_source() { # package, directory glob
  local pkg="$1"
  mkdir -p "$SRC"
  if ! ls "$SRC"/${pkg}_*.dsc >/dev/null 2>&1; then
    enable_sources
    (cd "$SRC" && apt-get source --download-only "$pkg" >/dev/null 2>&1) \
      || { apt-get update -qq; (cd "$SRC" && apt-get source --download-only "$pkg" >/dev/null); }
  fi
}

curl_source() {
  local dir="$SRC/curl-$CURL_VERSION"
  if [ ! -f "$dir/CMakeLists.txt" ]; then
    fetch_source curl
    rm -rf "$dir"
    (cd "$SRC" && dpkg-source --no-check -x curl_*.dsc "curl-$CURL_VERSION" >/dev/null)
  fi
  echo "$dir"
}

build_curl() { # target
  local target="$1" prefix="$DEPS_DIR/$1"
  [ -f "$prefix/lib/libcurl.a" ] && return 0
  local src; src="$(curl_source)"
  local build="$CORVANE_CACHE/build/curl-$target"
  echo "deps: building libcurl $CURL_VERSION for $target"
  rm -rf "$build" && mkdir -p "$build"
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$CORVANE_ROOT/cmake/mingw-$target.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none \
    >"$build.log" 2>&1 || { tail -30 "$build.log"; exit 1; }
  cmake --build "$build" -j "$JOBS" >>"$build.log" 2>&1 || { tail -30 "$build.log"; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1
}

boost_thread_source() {
  local dir="$SRC/boost-thread-$BOOST_VERSION"
  if [ ! -f "$dir/libs/thread/src/future.cpp" ]; then
    fetch_source boost1.74
    rm -rf "$dir" && mkdir -p "$dir"
    tar -xf "$SRC"/boost1.74_*.orig.tar.* -C "$dir" --strip-components=1 --wildcards '*/libs/thread/src/*'
  fi
  echo "$dir"
}

boost_headers() {
  local inc="$DEPS_DIR/boost-include"
  [ -L "$inc/boost" ] && return 0
  mkdir -p "$inc"
  ln -sfn /usr/include/boost "$inc/boost"
}

build_boost_thread() { # target
  local target="$1" prefix="$DEPS_DIR/$1"
  [ -f "$prefix/lib/libboost_thread.a" ] && return 0
  local src; src="$(boost_thread_source)"
  local build="$CORVANE_CACHE/build/boost-thread-$target"
  echo "deps: building Boost.Thread $BOOST_VERSION for $target"
  rm -rf "$build" && mkdir -p "$build" "$prefix/lib"
  local f objs=()
  for f in win32/thread.cpp win32/tss_dll.cpp win32/tss_pe.cpp win32/thread_primitives.cpp future.cpp; do
    local o="$build/$(basename "$f" .cpp).o"
    "$target-g++-posix" -O2 -w -std=c++17 -DBOOST_THREAD_BUILD_LIB -DBOOST_THREAD_USE_LIB \
      -DBOOST_THREAD_WIN32 -I "$DEPS_DIR/boost-include" -c "$src/libs/thread/src/$f" -o "$o" &
    objs+=("$o")
  done
  wait
  "$target-ar" rcs "$prefix/lib/libboost_thread.a" "${objs[@]}"
}

mkdir -p "$DEPS_DIR"
boost_headers
need_curl=0 need_boost=0
for t in "${TARGETS[@]}"; do
  [ -f "$DEPS_DIR/$t/lib/libcurl.a" ] || need_curl=1
  [ -f "$DEPS_DIR/$t/lib/libboost_thread.a" ] || need_boost=1
done
# Sources are fetched once, before the parallel builds use them.
[ "$need_curl" = 1 ] && curl_source >/dev/null
[ "$need_boost" = 1 ] && boost_thread_source >/dev/null
for t in "${TARGETS[@]}"; do build_curl "$t" & done
wait
for t in "${TARGETS[@]}"; do build_boost_thread "$t"; done
for t in "${TARGETS[@]}"; do
  [ -f "$DEPS_DIR/$t/lib/libcurl.a" ] && [ -f "$DEPS_DIR/$t/lib/libboost_thread.a" ] \
    || { echo "deps: missing libraries for $t" >&2; exit 1; }
done
