# What the console's load benches share (sourced, not run): a scratch directory, the private
# MariaDB with the company BENCH100 and its 100 agents, chanstat-sim, cti-sim with those 100
# agents live, and the registry hand-over with the control registered. Everything started
# here is stopped by load_env_cleanup, which load_env_start sets as the caller's EXIT trap.
#
# Needs: $build (the build directory). Sets: $work, $cti, $ivr, $cti_sim_port, $sim_pid,
# $cti_pid. LOAD_CTI_PORT and LOAD_IVR_PORT move chanstat-sim, so that a soak and a load run
# can share the machine.

cti=${LOAD_CTI_PORT:-59481}
ivr=${LOAD_IVR_PORT:-59482}
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrik-load-XXXXXX")
export VANTRIK_REGISTRY_DIR="$work/registry" WINDIR="$work/windows" TELVOQ_SOUND_DEVICE=null
load_env_pids=()
load_env_db=0

load_env_cleanup() {
  for p in "${load_env_pids[@]}" ${cti_pid:-}; do kill "$p" 2>/dev/null || true; kill -CONT "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ "$load_env_db" = 0 ] || scripts/mariadb stop --holder "bench-load-$$" >/dev/null
  rm -rf "$work"
}

# The company BENCH100: the 100 agents cti-sim's live mode adds (L0001 … L0100, group GL).
load_env_database() {
  scripts/mariadb start --holder "bench-load-$$" >/dev/null
  load_env_db=1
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
}

load_env_chanstat() {
  "$build/tools/chanstat-sim/chanstat-sim" --cti-port "$cti" --ivr-port "$ivr" >"$work/chanstat-sim.out" 2>&1 &
  sim_pid=$!
  load_env_pids+=("$sim_pid")
}

# cti-sim on PORT (0: a free one, then $cti_sim_port says which).
load_env_cti_sim() {
  printf 'admin admin admin1234 Admin GL Live\n' >"$work/cti.scenario"
  : >"$work/cti-sim.out"
  "$build/tools/cti-sim/cti-sim" --port "${1:-0}" --address 127.0.0.1 --scenario "$work/cti.scenario" \
    --live 100 --seed 1 --quiet >"$work/cti-sim.out" 2>&1 &
  cti_pid=$!
  for _ in $(seq 1 100); do grep -q 'listening' "$work/cti-sim.out" && break; sleep 0.1; done
  cti_sim_port=$(sed -n 's/.*listening on 127.0.0.1 port \([0-9]*\).*/\1/p' "$work/cti-sim.out")
}

load_env_registry() {
  b64x3() { printf '%s' "$1" | base64 -w0 | base64 -w0 | base64 -w0; }
  local reg="$build/tools/reg/reg"
  "$reg" add 'HKEY_CURRENT_USER\SOFTWARE\VX260\MANAGER' /v CTI_SERVER_IP_ADDRESS /t REG_SZ /d 127.0.0.1 /f >/dev/null
  "$reg" add 'HKEY_CURRENT_USER\SOFTWARE\VX260\MANAGER' /v Com_ID /t REG_SZ /d BENCH100 /f >/dev/null
  "$reg" add 'HKEY_CURRENT_USER\SOFTWARE\Microsoft\RUVO' /v app /t REG_SZ /d "$(b64x3 admin)" /f >/dev/null
  "$reg" add 'HKEY_CURRENT_USER\SOFTWARE\Microsoft\RUVO' /v app1 /t REG_SZ /d "$(b64x3 admin1234)" /f >/dev/null
  "$build/tools/regsvr/regsvr" /s "$build/control/module/Telvoq.so"
}

# All of the above, with the clean-up set as the caller's EXIT trap.
load_env_start() {
  trap load_env_cleanup EXIT
  load_env_database
  load_env_chanstat
  load_env_cti_sim
  load_env_registry
}
