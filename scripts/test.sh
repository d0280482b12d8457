#!/usr/bin/env bash
# Installs what is needed, builds the sanitized test tree and runs every test. On success it prints only
# ctest's closing lines; on a failure, the end of the build log or every test's output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build/test"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DBRISVANE_SANITIZE=ON -DBRISVANE_TESTS=ON -DBRISVANE_BENCH=ON
cd "$build"
export QT_QPA_PLATFORM=offscreen
tests_log="$build/ctest.log"
# Tests at once: CTEST_PARALLEL_LEVEL when set, otherwise one per core.
if ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 900 >"$tests_log" 2>&1; then
  grep -E '^[0-9]+% tests passed|^Total Test time' "$tests_log"
else
  cat "$tests_log"
  exit 1
fi
