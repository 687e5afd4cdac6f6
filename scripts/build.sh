# The builds of the flavours (sourced by ./run and scripts/test-all.sh, from the checkout's root).

configure() { # flavour
  # Line tables only: the sanitizers' reports and wine's backtraces still name files and lines,
  # and the template-heavy tests compile in about two thirds of the time full debug
  # information takes. The sanitizer builds optimise less (-O1, as their runtimes advise): the
  # ASan build compiles in about two thirds of the time -O2 takes.
  local dir="build/$1" optimise=-O2
  case "$1" in native|native-tsan) optimise=-O1 ;; esac
  local args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$optimise -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimise -g1 -DNDEBUG")
  command -v ccache >/dev/null && args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  case "$1" in
    native)      args+=(-DCORVANE_SANITIZE=address) ;;
    # The benchmarks compile in native already; here they would only take time.
    native-tsan) args+=(-DCORVANE_SANITIZE=thread -DCORVANE_BENCH=OFF) ;;
    native-release) args+=(-DCMAKE_BUILD_TYPE=Release) ;;
    fuzz)
      local sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
      args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_FUZZ=ON
             -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF
             -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize"
             -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined") ;;
    win64|win32|demo-win64|demo-win32)
      local arch=x86_64; [[ "$1" == *win32 ]] && arch=i686
      args+=(-DCMAKE_TOOLCHAIN_FILE="$CORVANE_ROOT/cmake/mingw-$arch-w64-mingw32.cmake"
             -DCORVANE_DEPS_DIR="$DEPS_DIR"
             -DCMAKE_CROSSCOMPILING_EMULATOR="$CORVANE_ROOT/scripts/wine-run")
      # A demo builds the plug-in alone.
      [[ "$1" == demo-* ]] && args+=(-DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF) ;;
    *) echo "unknown flavour $1" >&2; return 2 ;;
  esac
  cmake -S . -B "$dir" "${args[@]}" >/dev/null
}

build_flavour() { # flavour [jobs]
  configure "$1" || return
  echo "== build $1"
  cmake --build "build/$1" -j "${2:-$JOBS}"
}

# build_share N: the jobs of each of N builds side by side, a little over its share of the cores.
build_share() {
  echo $(((JOBS * 3 + 2 * $1 - 1) / (2 * $1)))
}

# build_flavours FLAVOUR...: several flavours side by side (they share nothing but the deps), each
# with a share of the cores a little over its own, so that one's configure, links and last long
# files overlap the others' compiling; the output goes to build/logs/build-FLAVOUR.log.
build_flavours() {
  [ $# -gt 1 ] || { [ $# = 0 ] || build_flavour "$1"; return; }
  local f jobs pids=() status=0 i=0
  jobs="$(build_share $#)"
  mkdir -p build/logs
  for f; do
    echo "== build $f (side by side, -j $jobs; build/logs/build-$f.log)"
    build_flavour "$f" "$jobs" >"build/logs/build-$f.log" 2>&1 &
    pids+=($!)
  done
  for f; do
    if ! wait "${pids[$i]}"; then
      echo "== build $f FAILED" >&2
      tail -n 40 "build/logs/build-$f.log" >&2
      status=1
    fi
    i=$((i + 1))
  done
  return "$status"
}

# Each shipped DLL: the flavour that builds it, its NSIS target, its directory in the build.
DLLS=(win32:x86-unicode:plugin win32:x86-ansi:plugin/ansi win64:amd64-unicode:plugin)

# The shipped plug-in carries no debug information; the build directories keep it.
publish_dlls() {
  local f
  for f in "${DLLS[@]}"; do
    IFS=: read -r flavour target dir <<<"$f"
    local dll="build/$flavour/$dir/Corvane.dll" arch=x86_64
    [ "$flavour" = win32 ] && arch=i686
    [ -f "$dll" ] || continue
    mkdir -p "dist/$target"
    "$arch-w64-mingw32-strip" -o "dist/$target/Corvane.dll" "$dll"
    echo "dist/$target/Corvane.dll: $(stat -c %s "dist/$target/Corvane.dll") bytes"
  done
  [ -d "$DEPS_DIR/licenses" ] || return 0
  mkdir -p dist/licenses
  cp "$DEPS_DIR"/licenses/*.txt LICENSE dist/licenses/
}
