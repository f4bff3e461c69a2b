# The installed control as hosts use it: registered for the machine by the telvoq package,
# found by a user whose own registry knows nothing of it, driven by telvoq-shell against
# cti-sim, and hosted by a program built against telvoq-dev alone.

readonly progid=KAVLONCLIENT.KavlonClientCtrl.1

# The class ID the machine's store gives the ProgID; fails when it gives none.
registered_clsid() {
  machine_reg query "HKCR\\$progid\\CLSID" /ve 2>/dev/null | grep -o '{[0-9A-Fa-f-]*}' | head -n 1
}

check_registration() {
  local clsid module
  module="$(dpkg -L telvoq | grep '/Telvoq\.so$')"
  clsid="$(registered_clsid)" || true
  [ -n "$clsid" ] || fail "$progid is not registered in /var/lib/vantrik/registry"
  machine_reg query "HKCR\\CLSID\\$clsid\\InprocServer32" /ve | grep -qF "$module" ||
    fail "the machine's registration of $clsid does not name $module"
  say "registered for the machine: $progid $clsid -> $module"
}

check_shell() {
  start_cti_sim cti-sim-shell 0
  cat >"$work/shell.script" <<SCRIPT
set ServerIP 127.0.0.1
set ServerPort $cti_port
set AgentID 1001
set AgentPassword 1234
set MSIID 3101
call Login
wait onLoginOk 10
call GetAgentName
call Logout
SCRIPT
  local rc=0
  "${as_user[@]}" telvoq-shell --script "$work/shell.script" >"$work/shell.out" 2>"$work/shell.err" || rc=$?
  [ "$rc" = 0 ] || { cat "$work/shell.out" "$work/shell.err" >&2; fail "telvoq-shell exit code $rc"; }
  for line in 'Login = 1' 'event onLoginOk()' 'GetAgentName = "김민준"' 'Logout = 1'; do
    grep -qxF "$line" "$work/shell.out" || { cat "$work/shell.out" >&2; fail "telvoq-shell printed no '$line'"; }
  done
  grep -qF 'Login id=[1001]' "$work/cti-sim-shell.log" || fail "cti-sim received no login of 1001"
  [ ! -e "$work/registry/HKEY_CLASSES_ROOT.reg" ] || fail "the user's registry got classes"
  say "telvoq-shell: agent 1001 logged in through the machine's registration"
  stop_background
}

check_dev_host() {
  local flags
  flags="$(pkg-config --cflags --libs telvoq)" || fail "pkg-config knows no telvoq"
  # shellcheck disable=SC2086 # the flags are words
  g++ -std=c++20 -Wall -Wextra -Werror packaging/tests/embed_host.cc $flags -o "$work/embed_host" ||
    fail "a host does not build from telvoq-dev ($flags)"
  start_cti_sim cti-sim-host 0
  "${as_user[@]}" "$work/embed_host" "$cti_port" 1002 1234 3102 >"$work/host.out" 2>&1 ||
    { cat "$work/host.out" >&2; fail "the host built against telvoq-dev did not log in"; }
  grep -qxF 'logged in: 이서연' "$work/host.out" || { cat "$work/host.out" >&2; fail "the host's output"; }
  grep -qF 'Login id=[1002]' "$work/cti-sim-host.log" || fail "cti-sim received no login of 1002"
  say "telvoq-dev: a host built with 'pkg-config telvoq' logged agent 1002 in"
  stop_background
}
