#!/usr/bin/env bash
# Draws the label-type preview pictures into imagens/ (kept in the repository; run again after changing
# tools/preview-pictures/main.cpp): `make-preview-pictures.sh [BUILD_DIR]`, default build/release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
if [ ! -f "$build/build.ninja" ]; then
  bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF -DBRISVANE_BENCH=OFF
fi
cmake --build "$build" --target preview-pictures >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/preview-pictures" "$root/imagens"
