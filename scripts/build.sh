#!/usr/bin/env bash
# Configures and builds one build tree: `build.sh DIR [cmake options...]`. Quiet; on a failure it prints the
# end of DIR/build.log. Used by test.sh and run-demo.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
log="$build/build.log"
mkdir -p "$build"
# Parallel jobs: CMAKE_BUILD_PARALLEL_LEVEL when set (a machine shared with others), otherwise one per core.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# A compiler cache shared by every checkout on the machine: the next build (another clone, CI) compiles
# only what changed.
launcher=()
if command -v ccache >/dev/null && [ -n "${CCACHE_DIR:-${HOME:-}}" ]; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if ! { cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" "$@" >"$log" 2>&1 &&
       cmake --build "$build" -j "$jobs" >>"$log" 2>&1; }; then
  tail -n 80 "$log"
  echo "build failed (full log: $log)" >&2
  exit 1
fi
