# What the pieces of the package test (scripts/package-test) share: messages, the scratch user
# they run the installed programs as, background processes that are ended however the test
# ends, and waiting for a line.

say() { echo "package-test: $*"; }
fail() {
  echo "package-test: FAILED: $*" >&2
  exit 1
}

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# The installed programs run as a user of this machine would run them, but with a home, a
# registry and a runtime folder of the test's own, so that nothing of the real user's is read
# or written, and with the machine's registry store where the packages put it:
# "${as_user[@]}" PROGRAM ARGS...
set_up_user() {
  mkdir -p "$work/home" "$work/registry" "$work/run"
  chmod 700 "$work/run"
  as_user=(env -u VANTRIK_SYSTEM_REGISTRY_DIR -u XDG_CONFIG_HOME -u XDG_CONFIG_DIRS
           -u XDG_STATE_HOME -u XDG_DATA_HOME -u WINDIR -u TMPDIR
           HOME="$work/home" VANTRIK_REGISTRY_DIR="$work/registry" XDG_RUNTIME_DIR="$work/run"
           TELVOQ_SOUND_DEVICE=null)
}

# A plain user as a supervisor is one: not root, nothing pointed elsewhere, so the console
# finds its registry, state and runtime folders where a desktop session has them. The user is
# nobody (no account is made or left behind), its home $plain_home.
# "${as_plain[@]}" PROGRAM ARGS...
set_up_plain_user() {
  plain_home="$work/plain-home"
  mkdir -p "$plain_home" "$work/plain-run"
  $SUDO chown 65534:65534 "$plain_home" "$work/plain-run"
  $SUDO chmod 700 "$plain_home" "$work/plain-run"
  as_plain=($SUDO setpriv --reuid=65534 --regid=65534 --clear-groups --
            env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$plain_home" USER=nobody
            XDG_RUNTIME_DIR="$work/plain-run" TELVOQ_SOUND_DEVICE=null)
}

# True when nothing listens on 127.0.0.1:PORT.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The machine's registry store, read and written (as root) with the build's own reg: the
# installed one goes with the packages.
machine_reg() { $SUDO env VANTRIK_REGISTRY_DIR=/var/lib/vantrik/registry build/tools/reg/reg "$@"; }

background_pids=()
# start_background OUT COMMAND...: COMMAND with its output in OUT; its pid in $last_pid.
start_background() {
  local out="$1"
  shift
  "$@" >"$out" 2>&1 &
  last_pid=$!
  background_pids+=("$last_pid")
}
# Ends them in the reverse order of their start: the console before its display.
stop_background() {
  local i pid
  for ((i = ${#background_pids[@]} - 1; i >= 0; i--)); do
    pid="${background_pids[i]}"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  background_pids=()
}

# wait_for FILE TEXT SECONDS: true once FILE holds TEXT.
wait_for() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# start_cti_sim NAME PORT: the installed cti-sim with the demo's scenario on 127.0.0.1:PORT
# (0: a free one); the port it listens on in $cti_port.
start_cti_sim() {
  local log="$work/$1.log"
  start_background "$log" cti-sim --address 127.0.0.1 --port "$2" \
    --scenario /usr/share/vantrik-demo/tools/cti-sim/scenarios/vt1001-demo.scn
  wait_for "$log" "listening on 127.0.0.1 port " 10 || { cat "$log" >&2; fail "cti-sim did not start"; }
  cti_port="$(sed -n 's/.*listening on 127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$log" | head -n 1)"
}
