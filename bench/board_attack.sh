#!/usr/bin/env bash
# The web board under attack, as a supervisor's console serves it: the console of
# console_load.sh (both channel polls against chanstat-sim, the statistics against the private
# MariaDB, the hosted control monitoring 100 live agents of cti-sim) with the board enabled
# (VIEWERS=50) and its descriptors limited to 1,024 as a desktop session's are, attacked on
# 127.0.0.1 by board_attack, one attack after another for SECONDS each (default 20). The first,
# "none", is the floor: the same console and probe without an attack.
#
# For each attack: the console's resident memory growth over the attack, the CPU of its GUI
# thread and of the whole process, its most open descriptors, whether every health source
# stayed green (the polls on schedule), and how long a viewer with the token waited for /state
# on a new connection. Goals: growth < 32 MiB, GUI thread < 5%, all green, probe <= 100 ms.
#
#   bench/board_attack.sh [BUILD_DIR] [SECONDS] [ATTACK...]
# LOAD_CTI_PORT / LOAD_IVR_PORT move chanstat-sim (load_env.sh), LOAD_BOARD_PORT the board
# (default 59594).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${1:-build}
seconds=${2:-20}
shift $(( $# > 2 ? 2 : $# ))
attacks=("$@")
[ ${#attacks[@]} -gt 0 ] || attacks=(none body head slowloris hold unread viewers pipeline handshake)
board_port=${LOAD_BOARD_PORT:-59594}
token=bench-attack-token-0123456789
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
. bench/load_env.sh
load_env_start

dir="$work/attack"
mkdir -p "$dir/Log"
printf '[WEB BOARD]\r\nENABLED=1\r\nPORT=%s\r\nTOKEN=%s\r\nVIEWERS=50\r\n' "$board_port" "$token" >"$dir/Config.ini"
total=$(( ${#attacks[@]} * (seconds + 4) + 10 ))
(ulimit -n 1024 && cd "$dir" && exec "$repo/$build/bench/console_load" "$total" "$cti" "$ivr" "$cti_sim_port" 1) \
  >"$dir/console" 2>"$dir/console.err" &
pid=$!
load_env_pids+=("$pid")
# The console's own start (5 s) and a few status lines before the first attack.
sleep 9
if ! kill -0 "$pid" 2>/dev/null; then
  echo "board_attack.sh: the console ended before the first attack:" >&2
  cat "$dir/console.err" "$dir/console" >&2
  exit 1
fi

ticks() { sed 's/.*) //' "$1" | awk '{print $12 + $13}'; }
hz=$(getconf CLK_TCK)
printf '%-10s %9s %8s %8s %6s %6s  %s\n' attack "rss MiB" "gui %" "proc %" fds green "probe (new connection, GET /state)"
for a in "${attacks[@]}"; do
  t0=$(date +%s.%N)
  s0=$(date +%s)
  gui0=$(ticks "/proc/$pid/task/$pid/stat")
  all0=$(ticks "/proc/$pid/stat")
  "$repo/$build/bench/board_attack" "$board_port" "$token" "$a" "$seconds" >"$dir/$a.out" 2>&1
  gui1=$(ticks "/proc/$pid/task/$pid/stat")
  all1=$(ticks "/proc/$pid/stat")
  t1=$(date +%s.%N)
  s1=$(date +%s)
  sleep 2  # a status line after the attack, then the next
  # Status lines: "status t=SECONDS rss=KB fds=N health=GGGG login=N".
  read -r growth fds green < <(awk -v a="$s0" -v b="$s1" '
    /^status / {
      split($2, t, "="); split($3, r, "="); split($4, f, "="); split($5, h, "=")
      if (t[2] == a - 1 || (first == "" && t[2] >= a - 1)) first = r[2]
      if (t[2] >= a && t[2] <= b + 1) {
        if (r[2] > most) most = r[2]
        if (f[2] > fds) fds = f[2]
        if (h[2] !~ /^G+$/) bad++
        n++
      }
    }
    END { printf "%.1f %d %s\n", (most - first) / 1024, fds, (n > 0 && bad == 0) ? "yes" : "no(" bad "/" n ")" }' "$dir/console")
  probe=$(sed -n 's/.*probe: //p' "$dir/$a.out")
  awk -v n="$a" -v g="$growth" -v gu="$((gui1 - gui0))" -v al="$((all1 - all0))" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
      -v f="$fds" -v ok="$green" -v p="$probe" \
      'BEGIN { w = t1 - t0; printf "%-10s %9s %8.2f %8.2f %6s %6s  %s\n", n, g, 100 * gu / hz / w, 100 * al / hz / w, f, ok, p }'
done
echo "goals: rss growth < 32 MiB, GUI thread < 5% of a core, every health source green, probe max <= 100 ms"
for a in "${attacks[@]}"; do sed -n 's/\(attack [a-z]*: [^;]*\);.*/\1/p' "$dir/$a.out"; done
wait "$pid" || true
grep -h 'web board' "$dir/console" || true
