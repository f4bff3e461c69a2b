# The agent desk as an agent starts it: as a plain user from the home folder, the command of
# its installed menu entry signed in at start (the password on standard input), the control
# from the machine's registration, against cti-sim on the control's port 49700. The login
# reaches the server with the typed ID and extension, F5 makes the agent ready there, the
# sign-in is remembered in the user's settings without the password, and the password is
# neither there nor in what the desk printed.

check_desk() {
  local entry=/usr/share/applications/vantrik-agent.desktop command window= out config
  local login='Login id=[1002] extension=[3102] -> 1'
  command="$(menu_command "$entry")"
  [ -s /usr/share/man/man1/vantrik-agent.1.gz ] || fail "the desk's man page is not installed"
  [ -n "$(find /usr/share/icons -name 'vantrik-agent.*' -print -quit)" ] || fail "the desk's icon is not installed"
  config="$plain_home/.config/vantrik/vantrik-agent.conf"

  port_free 49700 || fail "port 49700 (the control's CTI server) is taken on this machine"
  start_cti_sim cti-sim-desk 49700
  start_xvfb
  # shellcheck disable=SC2086 # the menu entry's command is split into words as the desktop does
  start_background "$work/desk.out" "${as_plain[@]}" DISPLAY="$display" sh -c \
    'cd && printf "1234\n" | exec "$@" --server 127.0.0.1 --agent 1002 --extension 3102 --password-stdin' \
    sh $command
  local desk_pid="$last_pid"
  for _ in $(seq 1 300); do
    kill -0 "$desk_pid" 2>/dev/null || { cat "$work/desk.out" >&2; fail "the desk ended"; }
    window="$(xwininfo -root -tree -display "$display" 2>/dev/null |
      grep -F '"상담원 데스크": ("vantrik-agent" "vantrik-agent")' | awk '{print $1}' | head -n 1 || true)"
    [ -n "$window" ] && grep -qF "$login" "$work/cti-sim-desk.log" && break
    sleep 0.1
  done
  [ -n "$window" ] || { xwininfo -root -tree -display "$display" >&2; fail "no window of the desk on $display within 30 s"; }
  grep -qF "$login" "$work/cti-sim-desk.log" ||
    { cat "$work/cti-sim-desk.log" >&2; fail "cti-sim saw no login of agent 1002 at extension 3102"; }

  # F5: ready (state 3) at the server, pressed as the agent presses it.
  DISPLAY="$display" xdotool windowfocus --sync "$window" key F5
  wait_for "$work/cti-sim-desk.log" 'ChangeState strStateCode=[3] -> 1' 10 ||
    { cat "$work/cti-sim-desk.log" >&2; fail "F5 on the desk made no ChangeState to ready at cti-sim"; }

  $SUDO grep -qxF 'Agent=1002' "$config" && $SUDO grep -qF 'Server=127.0.0.1' "$config" ||
    fail "the desk did not remember the sign-in in $config"
  out="$($SUDO grep -rlwF 1234 "$plain_home/.config" "$work/desk.out" 2>/dev/null || true)"
  [ -z "$out" ] || fail "the password is in $out"
  say "desk as a plain user: '$command' from $entry signed in as 1002 at 3102, F5 made it ready, the sign-in remembered without the password"
  stop_background
}
