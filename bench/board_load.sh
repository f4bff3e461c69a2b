#!/usr/bin/env bash
# The web board's load, as a supervisor's console serves it: the console of console_load.sh
# (both channel polls against chanstat-sim, the statistics against the private MariaDB, the
# hosted control monitoring 100 live agents of cti-sim, so 240 CTI, 120 IVR and 100 agent
# tiles change at the simulators' rates), measured for SECONDS (default 60) three times:
# without the board, with the board and 200 viewers, with the board and 1,000 viewers
# (board_viewers, WebSocket clients that read every message; one of them offers compression).
# Goals: at most 5 kB per viewer and second, the full state at most 60 kB as a browser gets it;
# 1,000 viewers cost the console under 5% of one core beyond the console without the board, a
# change reaching the last of them within 100 ms (median), none dropped; 200 viewers under 1%.
# The descriptors are raised here, for the bench alone: the board takes no more connections
# than half of them.
#
#   bench/board_load.sh [BUILD_DIR] [SECONDS]
# LOAD_CTI_PORT / LOAD_IVR_PORT move chanstat-sim (load_env.sh), LOAD_BOARD_PORT the board
# (default 59593).
set -euo pipefail
cd "$(dirname "$0")/.."
# 1,000 viewers and the console's own: both processes inherit it.
ulimit -n 8192 2>/dev/null || true
[ "$(ulimit -n)" = unlimited ] || [ "$(ulimit -n)" -ge 8192 ] || { echo "board_load: needs 8192 descriptors (ulimit -Hn)" >&2; exit 1; }
repo=$(pwd)
build=${1:-build}
seconds=${2:-60}
board_port=${LOAD_BOARD_PORT:-59593}
token=bench-board-token-0123456789
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
. bench/load_env.sh
load_env_start

# One run: VIEWERS board viewers (0: no board at all). Prints the console's CPU figure.
run() {
  local viewers=$1 dir="$work/run$1" viewer_pid=
  mkdir -p "$dir/Log"
  if [ "$viewers" -gt 0 ]; then
    printf '[WEB BOARD]\r\nENABLED=1\r\nPORT=%s\r\nTOKEN=%s\r\nVIEWERS=1000\r\n' "$board_port" "$token" >"$dir/Config.ini"
  fi
  (cd "$dir" && "$repo/$build/bench/console_load" "$seconds" "$cti" "$ivr" "$cti_sim_port") \
    >"$dir/console" 2>"$dir/console.err" &
  local console_pid=$!
  if [ "$viewers" -gt 0 ]; then
    # Connected before the measured window (5 s after the start) opens; they report just
    # before the console ends, while every one is still connected.
    sleep 3
    "$repo/$build/bench/board_viewers" "ws://127.0.0.1:$board_port/ws?token=$token&lean=1" "$viewers" $((seconds + 1)) \
      >"$dir/viewers" 2>"$dir/viewers.err" &
    viewer_pid=$!
  fi
  wait "$console_pid"
  [ -z "$viewer_pid" ] || wait "$viewer_pid"
  sed -n 's/.*cpu \([0-9.]*\)%.*/\1/p' "$dir/console"
}

load() { awk '{ print $1 }' /proc/loadavg; }
cpu0=$(run 0)
echo "without the board: console cpu ${cpu0}% of one core (load average $(load))"
cpu200=$(run 200)
awk -v a="$cpu200" -v b="$cpu0" -v l="$(load)" 'BEGIN { printf "board, 200 viewers: console cpu %.3f%%, extra %.3f%% of one core (goal < 1%%; load average %s)\n", a, a - b, l }'
cat "$work/run200/viewers"
cpu1000=$(run 1000)
awk -v a="$cpu1000" -v b="$cpu0" -v l="$(load)" 'BEGIN { printf "board, 1000 viewers: console cpu %.3f%%, extra %.3f%% of one core (goal < 5%%; load average %s)\n", a, a - b, l }'
cat "$work/run1000/viewers"
grep -h 'web board' "$work/run200/console" "$work/run1000/console" || true
