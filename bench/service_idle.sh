#!/usr/bin/env bash
# vantrikd with no viewer, on the load of the console's benches (load_env.sh: both channel
# polls against chanstat-sim, the statistics against the private MariaDB, the administrator's
# monitoring of 100 live agents of cti-sim): its CPU over SECONDS (default 60) after a minute's
# warm-up, and its resident memory. Goals: under 0.5% of one core, at most 40 MB resident.
#
#   bench/service_idle.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
board_port=${LOAD_BOARD_PORT:-59594}
. bench/load_env.sh
load_env_start
[ -n "$cti_sim_port" ] || { echo "service_idle: cti-sim did not start" >&2; exit 1; }

mkdir -p "$work/state" "$work/logs"
cat >"$work/vantrikd.ini" <<INI
[WEB BOARD]
ENABLED=1
ADDRESS=127.0.0.1
PORT=$board_port
[SERVICE]
CHANSTAT_CTI_PORT=$cti
CHANSTAT_IVR_PORT=$ivr
CTI_PORT=$cti_sim_port
STATS_SECONDS=30
INI
env -u DISPLAY -u QT_QPA_PLATFORM STATE_DIRECTORY="$work/state" LOGS_DIRECTORY="$work/logs" \
  "$build/service/vantrikd" --config "$work/vantrikd.ini" >"$work/vantrikd.err" 2>&1 &
pid=$!
load_env_pids+=("$pid")
sleep "${SERVICE_WARMUP:-60}"
kill -0 "$pid" || { cat "$work/vantrikd.err" >&2; exit 1; }
grep -q '준비되었습니다' "$work/vantrikd.err" || { echo "service_idle: vantrikd never became ready" >&2; exit 1; }

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks "$pid")
s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks "$pid")
s1=$(date +%s.%N)
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
awk -v t=$((t1 - t0)) -v hz="$hz" -v s0="$s0" -v s1="$s1" -v rss="$rss" -v hwm="$hwm" 'BEGIN {
  cpu = 100 * t / hz / (s1 - s0)
  printf "vantrikd idle (no viewer, 100 live agents, both polls, statistics every 30 s) over %.0f s:\n", s1 - s0
  printf "  cpu %.2f%% of one core (goal < 0.5%%) %s\n", cpu, cpu < 0.5 ? "met" : "NOT MET"
  printf "  resident %.1f MB, peak %.1f MB (goal <= 40 MB) %s\n", rss / 1024, hwm / 1024, rss / 1024 <= 40 ? "met" : "NOT MET"
}'
