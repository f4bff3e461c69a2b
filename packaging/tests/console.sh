# The console as a supervisor starts it: the command of its installed menu entry, on a virtual
# display, with the login hand-over its scripted sign-in wrote in the user's registry, and its
# agent panel hosting the control from the machine's registration, logged in to cti-sim on
# the control's port 49700. Once from a folder with Log/, once as a plain user from the home
# folder, as the menu starts it, with the operation log in the user's state folder.

# The command of a menu entry (default the console's), its field codes (%f, %U ...) dropped:
# nothing is handed over here.
menu_command() {
  local entry="${1:-/usr/share/applications/vantrik.desktop}" command
  command="$(sed -n 's/^Exec=//p' "$entry" | head -n 1)"
  [ -n "$command" ] || fail "$entry has no Exec line"
  sed 's/ *%[a-zA-Z]//g' <<<"$command"
}

# The manager application's encoding, made here apart from the console's code.
b64x3() { printf '%s' "$1" | base64 -w0 | base64 -w0 | base64 -w0; }

# A virtual X display; its name in $display.
start_xvfb() {
  local n
  display=
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
  done
  [ -n "$display" ] || fail "no free X display number"
  start_background "$work/xvfb.log" Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp
  local xvfb_pid="$last_pid"
  # Ready once a client gets an answer, not when its socket file appears.
  for _ in $(seq 1 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    xwininfo -root -display "$display" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  cat "$work/xvfb.log" >&2
  fail "Xvfb $display did not start"
}

check_console() {
  local entry=/usr/share/applications/vantrik.desktop command log window=
  command="$(menu_command)"

  port_free 49700 || fail "port 49700 (the control's CTI server) is taken on this machine"
  start_cti_sim cti-sim-console 49700
  printf 'admin1234\n' | "${as_user[@]}" vantrik --sign-in --server 127.0.0.1 --company VT1001 \
    --user admin --password-stdin >/dev/null || fail "the scripted sign-in failed"

  start_xvfb
  mkdir -p "$work/console/Log"  # the operation log goes only into a Log folder that exists
  # shellcheck disable=SC2086 # the menu entry's command is split into words as the desktop does
  start_background "$work/console.out" env --chdir="$work/console" "${as_user[@]}" DISPLAY="$display" $command
  local console_pid="$last_pid"
  for _ in $(seq 1 300); do
    kill -0 "$console_pid" 2>/dev/null || { cat "$work/console.out" >&2; fail "the console ended"; }
    window="$(xwininfo -root -tree -display "$display" 2>/dev/null | grep -F '("vantrik" "vantrik")' || true)"
    log="$(cat "$work"/console/Log/Monitor_*.log 2>/dev/null | iconv -f CP949 -t UTF-8 || true)"
    [ -n "$window" ] && grep -qF '로그인...OK' <<<"$log" && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window of the console on $display within 30 s"
  grep -qF '로그인...OK' <<<"$log" || { echo "$log" >&2; fail "the console's control did not log in within 30 s"; }
  grep -qF 'AdminLogin id=[admin]' "$work/cti-sim-console.log" || fail "cti-sim saw no login of admin"
  say "console: '$command' from $entry opened its window; its control logged in as admin"
  [ ! -e "$(dirname "$(command -v vantrik)")/Config.ini" ] || fail "the console wrote Config.ini beside itself"
  stop_background
}

check_plain_user_console() {
  local command log window= registry state out args server company user password
  command="$(menu_command)"
  registry="$plain_home/.local/share/vantrik/registry/HKEY_CURRENT_USER.reg"
  state="$plain_home/.local/state/vantrik/Log"
  port_free 49700 || fail "port 49700 (the control's CTI server) is taken on this machine"
  start_cti_sim cti-sim-plain 49700

  # Refused input writes nothing: an empty password, an address with a blank, a 10 kB ID.
  local rc long_id
  long_id="$(head -c 10240 /dev/zero | tr '\0' a)"
  for args in "127.0.0.1|VT1001|admin|" "127.0.0.1 x|VT1001|admin|pw" "127.0.0.1|VT1001|$long_id|pw"; do
    IFS='|' read -r server company user password <<<"$args"
    rc=0
    printf '%s\n' "$password" | "${as_plain[@]}" vantrik --sign-in --server "$server" \
      --company "$company" --user "$user" --password-stdin >"$work/sign-in.out" 2>&1 || rc=$?
    [ "$rc" = 2 ] || { cat "$work/sign-in.out" >&2; fail "a bad sign-in ended with $rc, not 2"; }
    [ ! -e "$registry" ] || fail "a refused sign-in wrote $registry"
  done
  # The scripted sign-in with a umask that would let others read, in the default registry.
  printf 'admin1234\n' | "${as_plain[@]}" sh -c 'umask 000; exec "$@"' sh vantrik --sign-in \
    --server 127.0.0.1 --company VT1001 --user admin --password-stdin >"$work/sign-in.out" 2>&1 ||
    { cat "$work/sign-in.out" >&2; fail "the plain user's scripted sign-in failed"; }
  [ "$($SUDO stat -c %a "$registry")" = 600 ] || fail "$registry is not 0600 after the sign-in"
  $SUDO grep -qF "\"app\"=\"$(b64x3 admin)\"" "$registry" &&
    $SUDO grep -qF "\"app1\"=\"$(b64x3 admin1234)\"" "$registry" ||
    fail "$registry does not hold the login as the manager application encodes it"

  start_xvfb
  # shellcheck disable=SC2086 # the menu entry's command is split into words as the desktop does
  start_background "$work/console-plain.out" "${as_plain[@]}" DISPLAY="$display" sh -c 'cd && exec "$@"' sh $command
  local console_pid="$last_pid"
  for _ in $(seq 1 300); do
    kill -0 "$console_pid" 2>/dev/null || { cat "$work/console-plain.out" >&2; fail "the plain user's console ended"; }
    window="$(xwininfo -root -tree -display "$display" 2>/dev/null | grep -F '("vantrik" "vantrik")' || true)"
    log="$($SUDO sh -c 'cat "$1"/Monitor_*.log' sh "$state" 2>/dev/null | iconv -f CP949 -t UTF-8 || true)"
    [ -n "$window" ] && grep -qF '로그인...OK' <<<"$log" && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window of the plain user's console on $display within 30 s"
  grep -qF '로그인...OK' <<<"$log" ||
    { echo "$log" >&2; fail "no login in the plain user's operation log under $state within 30 s"; }
  [ ! -e "$plain_home/Log" ] || fail "the console made a Log folder in the home folder"
  out="$($SUDO grep -rlF admin1234 "$plain_home/.local/state" "$work/console-plain.out" "$work/sign-in.out" 2>/dev/null || true)"
  [ -z "$out" ] || fail "the password is in $out"
  say "console as a plain user: signed in (registry 0600), '$command' from the home folder logged in, operation log in ~/.local/state/vantrik/Log"
  stop_background
}
