#!/usr/bin/env bash
# Runs a command on a virtual X display of a given size with a window manager, as a shop's desktop has one:
# `tools/on-x11.sh 1024x768 COMMAND [ARGS...]` starts Xvfb (on a display number it picks) and openbox, runs
# COMMAND with DISPLAY set and Qt's platform set to that display (QT_QPA_PLATFORM=xcb, whatever it was), and
# stops both when it ends. For looking at the windows at a screen size, e.g.
#   BRISVANE_X11_SHOTS=/tmp/shots tools/on-x11.sh 1024x768 build/test/tests/brisvane/tiles/tile-windows-x11
# which saves the screen with each tile's window as PNG files in that folder (made when missing). With
# QT_SCALE_FACTOR=1.25 before it, the windows show as on a laptop set to 125 % (a 1366x768 screen is then
# 1093 x 614 in Qt's units).
set -euo pipefail
size=$1
shift
runtime=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$runtime"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$runtime/display" >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$runtime/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$runtime/display")"
HOME="$runtime" XDG_CONFIG_HOME="$runtime" openbox --sm-disable --startup "touch $runtime/openbox" >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 1 100); do
  [ -e "$runtime/openbox" ] && break
  sleep 0.1
done
[ -e "$runtime/openbox" ] || { echo "openbox did not start on $DISPLAY" >&2; exit 1; }
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=xcb
# The test programs of build/test are built with the sanitizers: the leaks of system libraries that the tests do
# not own are let be, as ctest lets them be.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/lsan.supp}"
"$@"
