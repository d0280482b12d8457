#!/usr/bin/env bash
# Installs what is needed, builds the sanitized test tree and runs every test. Quiet on success.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build/test"
jobs=$(nproc)
log="$build/build.log"
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
         -DBRISVANE_SANITIZE=ON -DBRISVANE_TESTS=ON -DBRISVANE_BENCH=ON >"$log" 2>&1 &&
       cmake --build "$build" -j "$jobs" >>"$log" 2>&1; }; then
  tail -n 80 "$log"
  echo "build failed (full log: $log)" >&2
  exit 1
fi
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "$jobs" --timeout 900
