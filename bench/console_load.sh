#!/usr/bin/env bash
# The console's CPU and memory goals, measured as a supervisor runs it: vantrik's main window
# with both channel polls against chanstat-sim, the statistics query against the private
# MariaDB server, and the hosted control (Telvoq.so, registered in a registry of the bench's
# own) monitoring 100 live agents of cti-sim, for SECONDS (default 60) after a 5-second start;
# beside it, a minimal Qt Widgets window with one table measured in the same run.
# Goals: CPU under 1% of one core; resident memory within 1.6x of the floor.
# Offscreen unless QT_QPA_PLATFORM says otherwise.
#
#   bench/console_load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cti=59481
ivr=59482
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrik-load-XXXXXX")
export VANTRIK_REGISTRY_DIR="$work/registry" WINDIR="$work/windows" TELVOQ_SOUND_DEVICE=null

pids=()
db_started=0
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ "$db_started" = 0 ] || scripts/mariadb stop --holder bench-load >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The company BENCH100: the 100 agents cti-sim's live mode adds (L0001 … L0100, group GL).
scripts/mariadb start --holder bench-load >/dev/null
db_started=1
{
  echo "USE kq20;"
  echo "DELETE FROM cti_agent_list WHERE company_id = 'BENCH100';"
  echo "DELETE FROM cti_group_list WHERE company_id = 'BENCH100';"
  echo "INSERT INTO cti_group_list VALUES ('BENCH100', 'GL', 'Live');"
  for i in $(seq 1 100); do
    printf "INSERT INTO cti_agent_list VALUES ('BENCH100', 'L%04d', 'Agent %d', 'GL', '%d', %d);\n" \
      "$i" "$i" $((4000 + i)) "$i"
  done
} >"$work/bench100.sql"
scripts/mariadb load "$work/bench100.sql" >/dev/null

"$build/tools/chanstat-sim/chanstat-sim" --cti-port "$cti" --ivr-port "$ivr" >/dev/null 2>&1 &
pids+=($!)
printf 'admin admin admin1234 Admin GL Live\n' >"$work/cti.scenario"
"$build/tools/cti-sim/cti-sim" --port 0 --address 127.0.0.1 --scenario "$work/cti.scenario" \
  --live 100 --seed 1 --quiet >"$work/cti-sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do grep -q 'listening' "$work/cti-sim.out" && break; sleep 0.1; done
cti_sim_port=$(sed -n 's/.*listening on 127.0.0.1 port \([0-9]*\).*/\1/p' "$work/cti-sim.out")

b64x3() { printf '%s' "$1" | base64 -w0 | base64 -w0 | base64 -w0; }
reg="$build/tools/reg/reg"
"$reg" add 'HKEY_CURRENT_USER\SOFTWARE\VX260\MANAGER' /v CTI_SERVER_IP_ADDRESS /t REG_SZ /d 127.0.0.1 /f >/dev/null
"$reg" add 'HKEY_CURRENT_USER\SOFTWARE\VX260\MANAGER' /v Com_ID /t REG_SZ /d BENCH100 /f >/dev/null
"$reg" add 'HKEY_CURRENT_USER\SOFTWARE\Microsoft\RUVO' /v app /t REG_SZ /d "$(b64x3 admin)" /f >/dev/null
"$reg" add 'HKEY_CURRENT_USER\SOFTWARE\Microsoft\RUVO' /v app1 /t REG_SZ /d "$(b64x3 admin1234)" /f >/dev/null
"$build/tools/regsvr/regsvr" /s "$build/control/module/Telvoq.so"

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
