#!/usr/bin/env bash
# build-deps.sh [MINGW_TARGET...]: builds the Windows dependencies once per version into the cache,
# for the mingw targets named (both when none is):
# static zlib, libcurl on it (Schannel, HTTP/HTTPS only, only the features the engine uses) and
# Boost.Thread, all optimised for size with a section per function so that the plug-in's link
# keeps only what it calls.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/env.sh"

SRC="$CORVANE_CACHE/src"
if [ $# -gt 0 ]; then TARGETS=("$@"); else TARGETS=(x86_64-w64-mingw32 i686-w64-mingw32); fi

enable_sources() {
  local f=/etc/apt/sources.list.d/debian.sources
  if [ -f "$f" ] && ! grep -q '^Types:.*deb-src' "$f"; then
    sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
    apt-get update -qq
  fi
}

# The newest source version that the archive still serves (a security update's source can be
# missing from a mirror that has its binaries).
download_source() { # package
  local version
  for version in $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -u | sort -r -V); do
    (cd "$SRC" && apt-get source --download-only "$1=$version" >/dev/null 2>&1) && return 0
  done
  return 1
}

fetch_source() { # package
  local pkg="$1"
  mkdir -p "$SRC"
  if ! ls "$SRC"/${pkg}_*.dsc >/dev/null 2>&1; then
    enable_sources
    download_source "$pkg" || { apt-get update -qq; download_source "$pkg"; } \
      || { echo "deps: no source of $pkg can be fetched" >&2; exit 1; }
  fi
}

# Flags for every library built here.
SIZE_FLAGS="-Os -ffunction-sections -fdata-sections"

# C flags for a target. No exception passes through the C libraries (the engine's callbacks
# catch everything), so on i686 they carry no DWARF unwind tables; x86_64 keeps the unwind
# data its calling convention requires.
c_flags() { # target
  case "$1" in
    i686-*) echo "$SIZE_FLAGS -fno-asynchronous-unwind-tables" ;;
    *)      echo "$SIZE_FLAGS" ;;
  esac
}

# debian_source PACKAGE VERSION FILE: the unpacked source of a Debian package, unpacked once;
# FILE is one that a complete unpacking holds.
debian_source() {
  local dir="$SRC/$1-$2"
  if [ ! -f "$dir/$3" ]; then
    fetch_source "$1"
    rm -rf "$dir"
    (cd "$SRC" && dpkg-source --no-check -x "$1"_*.dsc "$1-$2" >/dev/null)
  fi
  echo "$dir"
}

zlib_source() { debian_source zlib "$ZLIB_VERSION" zlib.h; }

# Debian's source has no Windows makefile; the library is its C files.
build_zlib() { # target
  local target="$1" prefix="$DEPS_DIR/$1"
  [ -f "$prefix/lib/libz.a" ] && return 0
  local src; src="$(zlib_source)"
  local build="$CORVANE_CACHE/build/zlib-$target"
  echo "deps: building zlib $ZLIB_VERSION for $target"
  rm -rf "$build" && mkdir -p "$build" "$prefix/lib" "$prefix/include"
  local f objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    "$target-gcc" $(c_flags "$target") -w -I "$src" -c "$src/$f.c" -o "$build/$f.o"
    objs+=("$build/$f.o")
  done
  "$target-ar" rcs "$prefix/lib/libz.a" "${objs[@]}"
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}

curl_source() { debian_source curl "$CURL_VERSION" CMakeLists.txt; }

build_curl() { # target
  local target="$1" prefix="$DEPS_DIR/$1"
  [ -f "$prefix/lib/libcurl.a" ] && return 0
  local src; src="$(curl_source)"
  local build="$CORVANE_CACHE/build/curl-$target"
  echo "deps: building libcurl $CURL_VERSION for $target"
  rm -rf "$build" && mkdir -p "$build"
  # Kept: HTTP, HTTPS, proxies, basic and digest authentication, redirects, gzip and deflate.
  # libcurl parses and formats with the system's own sscanf and sprintf: MinGW's C99 ones bring
  # about 30 KB of floating-point code into the DLL.
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$CORVANE_ROOT/cmake/mingw-$target.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_C_FLAGS="$(c_flags "$target") -D__USE_MINGW_ANSI_STDIO=0" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none \
    -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_DOH=ON \
    -DCURL_DISABLE_GETOPTIONS=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_MIME=ON \
    -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_PARSEDATE=ON \
    -DCURL_DISABLE_PROGRESS_METER=ON -DCURL_DISABLE_SHUFFLE_DNS=ON \
    -DCURL_DISABLE_VERBOSE_STRINGS=ON -DENABLE_UNIX_SOCKETS=OFF \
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
    "$target-g++-posix" $SIZE_FLAGS -w -std=c++17 -DBOOST_THREAD_BUILD_LIB -DBOOST_THREAD_USE_LIB \
      -DBOOST_THREAD_WIN32 -I "$DEPS_DIR/boost-include" -c "$src/libs/thread/src/$f" -o "$o" &
    objs+=("$o")
  done
  wait
  "$target-ar" rcs "$prefix/lib/libboost_thread.a" "${objs[@]}"
}

# The licence texts of everything linked into the plug-in: the source packages built here, and
# the cross tool chain's runtime (mingw-w64's runtime library, GCC's with its exception).
collect_licences() {
  local dir="$DEPS_DIR/licenses"
  [ -f "$dir/.texts" ] && return 0
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$(curl_source)/COPYING" "$dir/curl.txt"
  cp "$(zlib_source)/LICENSE" "$dir/zlib.txt"
  fetch_source boost1.74
  tar -xOJf "$SRC"/boost1.74_*.orig.tar.xz --wildcards --no-wildcards-match-slash '*/LICENSE_1_0.txt' \
    >"$dir/boost.txt"
  python3 "$HERE/runtime-licences.py" /usr/share/doc/mingw-w64-common/copyright \
    /usr/share/doc/gcc-mingw-w64-base/copyright /usr/share/common-licenses/GPL-3 "$dir"
  touch "$dir/.texts"
}

mkdir -p "$DEPS_DIR"
boost_headers
need_curl=0 need_boost=0
for t in "${TARGETS[@]}"; do
  [ -f "$DEPS_DIR/$t/lib/libcurl.a" ] || need_curl=1
  [ -f "$DEPS_DIR/$t/lib/libboost_thread.a" ] || need_boost=1
done
# Sources are fetched once, before the parallel builds use them.
[ "$need_curl" = 1 ] && zlib_source >/dev/null && curl_source >/dev/null
[ "$need_boost" = 1 ] && boost_thread_source >/dev/null
for t in "${TARGETS[@]}"; do (build_zlib "$t" && build_curl "$t") & done
wait
for t in "${TARGETS[@]}"; do build_boost_thread "$t"; done
collect_licences
for t in "${TARGETS[@]}"; do
  [ -f "$DEPS_DIR/$t/lib/libz.a" ] && [ -f "$DEPS_DIR/$t/lib/libcurl.a" ] \
    && [ -f "$DEPS_DIR/$t/lib/libboost_thread.a" ] \
    || { echo "deps: missing libraries for $t" >&2; exit 1; }
done
