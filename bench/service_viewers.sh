#!/usr/bin/env bash
# vantrikd serving the board, on the console benches' load (load_env.sh), measured for SECONDS
# (default 60) twice: with no viewer, then with VIEWERS viewers (default 10,000) that ask as
# the board's page does (WebSocket, lean changes, compression offered; bench/viewer_swarm,
# one process holding every socket, from eight loopback addresses). Prints the service's CPU above the
# run without viewers, its resident memory and the time from a change to a viewer (p99),
# beside the goals set for 10,000 viewers: under 25% of one core, under 300 MB, p99 under
# 500 ms. The descriptors are raised here, for the bench alone.
#
#   bench/service_viewers.sh [BUILD_DIR] [SECONDS] [VIEWERS]
set -euo pipefail
cd "$(dirname "$0")/.."
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
build=${1:-build}
seconds=${2:-60}
viewers=${3:-10000}
board_port=${LOAD_BOARD_PORT:-59595}
. bench/load_env.sh
load_env_start
[ -n "$cti_sim_port" ] || { echo "service_viewers: cti-sim did not start" >&2; exit 1; }

mkdir -p "$work/state" "$work/logs"
printf '[WEB BOARD]\nENABLED=1\nADDRESS=127.0.0.1\nPORT=%s\n[SERVICE]\nVIEWERS=%s\nCHANSTAT_CTI_PORT=%s\nCHANSTAT_IVR_PORT=%s\nCTI_PORT=%s\nSTATS_SECONDS=30\n' \
  "$board_port" "$viewers" "$cti" "$ivr" "$cti_sim_port" >"$work/vantrikd.ini"
env -u DISPLAY -u QT_QPA_PLATFORM STATE_DIRECTORY="$work/state" LOGS_DIRECTORY="$work/logs" \
  "$build/service/vantrikd" --config "$work/vantrikd.ini" >"$work/vantrikd.err" 2>&1 &
pid=$!
load_env_pids+=("$pid")
for _ in $(seq 1 600); do grep -q '준비되었습니다' "$work/vantrikd.err" && break; sleep 0.1; done
grep -q '준비되었습니다' "$work/vantrikd.err" || { cat "$work/vantrikd.err" >&2; exit 1; }
sleep 10
token=$(cat "$work/state/board.token")

ticks() { awk '{ print $14 + $15 }' "/proc/${1:-$pid}/stat"; }
hz=$(getconf CLK_TCK)
# CPU (% of one core) over $1 seconds.
cpu() {
  local t0 s0 t1 s1
  t0=$(ticks); s0=$(date +%s.%N)
  sleep "$1"
  t1=$(ticks); s1=$(date +%s.%N)
  awk -v t=$((t1 - t0)) -v hz="$hz" -v a="$s0" -v b="$s1" 'BEGIN { printf "%.3f", 100 * t / hz / (b - a) }'
}
rss() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }

idle=$(cpu "$seconds")
idle_rss=$(rss)
"$build/bench/viewer_swarm" "$board_port" "$token" "$viewers" $((seconds + 30)) 8 >"$work/viewers" 2>"$work/viewers.err" &
viewer_pid=$!
load_env_pids+=("$viewer_pid")
# Every viewer connected before the measured window opens.
sleep 25
c0=$(ticks "$viewer_pid")
busy=$(cpu "$seconds")
c1=$(ticks "$viewer_pid")
busy_rss=$(rss)
wait "$viewer_pid" || true
p99=$(sed -n 's/.*p99 \([0-9.]*\) ms.*/\1/p' "$work/viewers")
load=$(awk '{ print $1 }' /proc/loadavg)
echo "vantrikd, the board with no viewer: cpu ${idle}% of one core, resident ${idle_rss} MB"
awk -v v="$viewers" -v a="$busy" -v b="$idle" -v r="$busy_rss" -v p="${p99:-nan}" 'BEGIN {
  printf "vantrikd, %d viewers: cpu %.2f%% of one core above the service alone (goal < 25%% for 10,000) %s\n", v, a - b, a - b < 25 ? "met" : "NOT MET"
  printf "  resident %.1f MB (goal < 300 MB) %s\n", r, r < 300 ? "met" : "NOT MET"
  printf "  change to a viewer p99 %s ms (goal < 500 ms) %s\n", p, (p != "nan" && p < 500) ? "met" : "NOT MET"
}'
cat "$work/viewers"
awk -v t=$((c1 - c0)) -v hz="$hz" -v s="$seconds" -v l="$load" -v n="$(nproc)" 'BEGIN {
  printf "(the viewers\047 client shares the machine: it used %.0f%% of one core; load average %s on %d cores)\n", 100 * t / hz / s, l, n }'
