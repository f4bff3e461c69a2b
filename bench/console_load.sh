#!/usr/bin/env bash
# The console's CPU and memory goals, measured as a supervisor runs it: vantrik's main window
# with both channel polls against chanstat-sim, the statistics query against the private
# MariaDB server, and the hosted control (Telvoq.so, registered in a registry of the bench's
# own) monitoring 100 live agents of cti-sim, for SECONDS (default 60) after a 5-second start;
# beside it, a minimal Qt Widgets window with one table measured in the same run.
# Goals: CPU under 1% of one core; resident memory within 1.6x of the floor.
# Offscreen unless QT_QPA_PLATFORM says otherwise. With LOAD_BOARD_PORT set, the console's
# Config.ini enables the web board on that port (no viewer connects), to weigh what it costs.
#
#   bench/console_load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
. bench/load_env.sh
load_env_start
if [ -n "${LOAD_BOARD_PORT:-}" ]; then
  printf '[WEB BOARD]\r\nENABLED=1\r\nPORT=%s\r\n' "$LOAD_BOARD_PORT" >"$work/Config.ini"
fi

"$build/bench/minimal_table" "$seconds" >"$work/floor" 2>/dev/null &
floor=$!
(cd "$work" && "$OLDPWD/$build/bench/console_load" "$seconds" "$cti" "$ivr" "$cti_sim_port") \
  >"$work/console" 2>"$work/console.err"
wait "$floor"
cat "$work/console" "$work/floor"

rss_console=$(sed -n 's/.* rss \([0-9]*\) kB.*/\1/p' "$work/console")
rss_floor=$(sed -n 's/.* rss \([0-9]*\) kB.*/\1/p' "$work/floor")
cpu=$(sed -n 's/.*cpu \([0-9.]*\)%.*/\1/p' "$work/console")
awk -v a="$rss_console" -v b="$rss_floor" -v c="$cpu" 'BEGIN {
  printf "rss ratio console/floor: %.2f (goal <= 1.6); cpu %.3f%% (goal < 1%%)\n", a / b, c }'
