# The console as a supervisor starts it: the command of its installed menu entry, on a virtual
# display, with the manager application's hand-over in the user's registry, and its agent
# panel hosting the control from the machine's registration, logged in to cti-sim on the
# control's port 49700.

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
  command="$(sed -n 's/^Exec=//p' "$entry" | head -n 1)"
  [ -n "$command" ] || fail "$entry has no Exec line"
  # Field codes (%f, %U ...) stand for what the desktop hands over; nothing here.
  command="$(sed 's/ *%[a-zA-Z]//g' <<<"$command")"

  port_free 49700 || fail "port 49700 (the control's CTI server) is taken on this machine"
  start_cti_sim cti-sim-console 49700
  local manager='HKCU\SOFTWARE\VX260\MANAGER' login='HKCU\SOFTWARE\Microsoft\RUVO'
  "${as_user[@]}" reg add "$manager" /v CTI_SERVER_IP_ADDRESS /d 127.0.0.1 /f >/dev/null
  "${as_user[@]}" reg add "$manager" /v Com_ID /d VT1001 /f >/dev/null
  "${as_user[@]}" reg add "$login" /v app /d "$(b64x3 admin)" /f >/dev/null
  "${as_user[@]}" reg add "$login" /v app1 /d "$(b64x3 admin1234)" /f >/dev/null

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
