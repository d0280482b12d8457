#!/usr/bin/env bash
# The 30,000-label print through a CUPS queue of its own and through a network printer on loopback, with this
# tree's label printing and with an older commit's (default: 509af5d, before a print was one whole), side by
# side: the same benchmark source built on both, runs alternating, medians compared.
#   bash bench/print-ports/run.sh [OLD_COMMIT]      (RUNS=N, default 3; builds in build/release and in a
#                                                     worktree of the old commit under /tmp)
# Columns: milliseconds until the print returned to the window, until the printer had its last byte, bytes
# and connections the printer got, peak memory (MiB), and the print's message.
# Measured (release build, medians of 3, 8 cores under a load of 20 to 28 from other builds):
#   cups  this tree   515 ms, last byte 673 ms, 4,890,000 bytes on 1 connection, 25.8 MiB
#   cups  509af5d     9,767 ms, then "Não foi possível criar o trabalho de impressão: Too many active jobs."
#                     after 549 labels (89,487 bytes on 549 connections, the last 130 s later), 25.5 MiB
#   tcp   this tree   710 ms (the print returns when the printer has acknowledged its last byte), 25.5 MiB
#   tcp   509af5d     726 ms, 24.3 MiB
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
old=${1:-509af5d}
runs=${RUNS:-3}
new_build="$root/build/release"
old_tree="/tmp/brisvane-bench-$old"
old_build="$old_tree/build/release"
bash "$root/scripts/install-deps.sh"
build_bench() {
  local tree=$1 build=$2
  cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF -DBRISVANE_BENCH=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >"$build.log" 2>&1
  cmake --build "$build" --target bench_print_ports >>"$build.log" 2>&1 || { tail -40 "$build.log"; exit 1; }
}
if [ ! -d "$old_tree" ]; then
  git -C "$root" worktree add -f "$old_tree" "$old" >/dev/null
fi
# The benchmark and the private scheduler it uses, as they are here.
mkdir -p "$old_tree/bench/print-ports"
cp "$root/bench/print-ports/CMakeLists.txt" "$root/bench/print-ports/bench_print_ports.cpp" "$old_tree/bench/print-ports/"
cp "$root/tests/privatecups.h" "$old_tree/tests/"
mkdir -p "$new_build" "$old_build"
build_bench "$root" "$new_build"
build_bench "$old_tree" "$old_build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in cups tcp; do
  for _ in $(seq 1 "$runs"); do
    "$new_build/bench/print-ports/bench_print_ports" "$kind" >>"$work/new-$kind.txt"
    "$old_build/bench/print-ports/bench_print_ports" "$kind" >>"$work/old-$kind.txt"
  done
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '%-5s %-10s %10s %12s %11s %6s %9s  %s\n' case code "return ms" "last byte ms" bytes conns "peak MiB" "message (last run)"
for kind in cups tcp; do
  for side in new old; do
    f="$work/$side-$kind.txt"
    label=$([ "$side" = new ] && echo "this tree" || echo "$old")
    printf '%-5s %-10s %10s %12s %11s %6s %9.1f  %s\n' "$kind" "$label" \
      "$(cut -d' ' -f2 "$f" | median)" "$(cut -d' ' -f3 "$f" | median)" "$(cut -d' ' -f4 "$f" | median)" \
      "$(cut -d' ' -f5 "$f" | median)" "$(cut -d' ' -f6 "$f" | median | awk '{ print $1 / 1024 }')" \
      "$(tail -1 "$f" | cut -d' ' -f7-)"
  done
done
