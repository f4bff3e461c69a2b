#!/usr/bin/env bash
# The console's CPU and memory goals: vantrik's main window with both polls against
# chanstat-sim for SECONDS (default 60), beside a minimal Qt Widgets window with one table
# measured in the same run. Goals: CPU under 1% of one core; resident memory within 1.5x of
# the floor. Offscreen unless QT_QPA_PLATFORM says otherwise.
#
#   bench/console_load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-60}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cti=59481
ivr=59482

"$build/tools/chanstat-sim/chanstat-sim" --cti-port "$cti" --ivr-port "$ivr" >/dev/null 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
sleep 0.5

out=$(mktemp)
"$build/bench/minimal_table" "$seconds" >"$out.floor" 2>/dev/null &
floor=$!
"$build/bench/console_load" "$seconds" "$cti" "$ivr" >"$out.console" 2>/dev/null
wait "$floor"
cat "$out.console" "$out.floor"

rss_console=$(sed -n 's/.* rss \([0-9]*\) kB.*/\1/p' "$out.console")
rss_floor=$(sed -n 's/.* rss \([0-9]*\) kB.*/\1/p' "$out.floor")
cpu=$(sed -n 's/.*cpu \([0-9.]*\)%.*/\1/p' "$out.console")
awk -v a="$rss_console" -v b="$rss_floor" -v c="$cpu" 'BEGIN {
  printf "rss ratio console/floor: %.2f (goal <= 1.5); cpu %.3f%% (goal < 1%%)\n", a / b, c }'
rm -f "$out" "$out.floor" "$out.console"
