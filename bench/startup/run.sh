#!/usr/bin/env bash
# Start-up benchmark: Brisvane from exec to its main window mapped on a virtual display, side by side with a
# minimal Qt program showing an empty window of the same size. Brisvane runs in a folder of its own whose
# Conexao.ini points the web ERP at a closed loopback port, so its login is refused at once. Runs alternate
# (one warm-up each, not counted) and the medians are compared.
#   bash bench/startup/run.sh [BUILD_DIR]      (default build/release; RUNS=N, default 11)
# Goal: Brisvane within 2.5 times the anchor's time and 2 times its peak memory. Measured (release build, two
# runs of this script): 1.95 and 2.12 times the time (103 ms against 53 ms, 93 ms against 44 ms) and 1.9 times
# the memory (53 MiB against 28 MiB).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
runs=${RUNS:-11}
if [ ! -x "$build/bin/Brisvane" ] || [ ! -x "$build/bench/startup/startup-timer" ]; then
  bash "$root/scripts/install-deps.sh"
  bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF -DBRISVANE_BENCH=ON
fi
timer="$build/bench/startup/startup-timer"
anchor="$build/bench/startup/empty-window"

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/brisvane"
cp "$build/bin/Brisvane" "$work/brisvane/"
[ -d "$root/imagens" ] && cp -r "$root/imagens" "$work/brisvane/"
# Port 1 of the loopback: nothing listens there, the connection is refused at once.
printf '[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\nUrlApiVelmor=http://127.0.0.1:1/\r\n' >"$work/brisvane/Conexao.ini"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
display=${BENCH_DISPLAY:-97}
# Without -noreset the server resets whenever its last client leaves, refusing connections meanwhile.
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 1 100); do
  [ -S "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
export DISPLAY=":$display"

: >"$work/brisvane.txt"
: >"$work/anchor.txt"
"$timer" "$work/brisvane/Brisvane" >/dev/null
"$timer" "$anchor" >/dev/null
for _ in $(seq 1 "$runs"); do
  "$timer" "$work/brisvane/Brisvane" >>"$work/brisvane.txt"
  "$timer" "$anchor" >>"$work/anchor.txt"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
b_ms=$(cut -d' ' -f1 "$work/brisvane.txt" | median)
a_ms=$(cut -d' ' -f1 "$work/anchor.txt" | median)
b_kb=$(cut -d' ' -f2 "$work/brisvane.txt" | median)
a_kb=$(cut -d' ' -f2 "$work/anchor.txt" | median)
awk -v bm="$b_ms" -v am="$a_ms" -v bk="$b_kb" -v ak="$a_kb" -v n="$runs" 'BEGIN {
  printf "median of %d runs       time to window (ms)   peak memory (MiB)\n", n
  printf "Brisvane               %10.1f            %8.1f\n", bm, bk / 1024
  printf "empty Qt window        %10.1f            %8.1f\n", am, ak / 1024
  printf "ratio                  %10.2fx (goal <= 2.5x)  %5.2fx (goal <= 2x)\n", bm / am, bk / ak
}'
