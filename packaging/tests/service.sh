# The service vantrikd as systemd would run it: its unit checked by systemd's own tools, its
# user made by the package, signed in as that user, started with the unit's user, directories
# and environment, its READY read from a notify socket this test binds, its board, /healthz
# and /metrics asked, SIGTERM ending it with 0.

readonly service_unit=/lib/systemd/system/vantrikd.service
readonly service_state=/var/lib/vantrikd
readonly service_logs=/var/log/vantrikd

check_service_unit() {
  local out level
  out="$(systemd-analyze verify "$service_unit" 2>&1)" || { echo "$out" >&2; fail "systemd-analyze verify"; }
  [ -z "$out" ] || { echo "$out" >&2; fail "systemd-analyze verify found something"; }
  out="$(systemd-analyze security --offline=true "$service_unit" 2>&1)" || true
  level="$(sed -n 's/.*Overall exposure level for vantrikd.service: \([0-9.]*\).*/\1/p' <<<"$out")"
  [ -n "$level" ] || { echo "$out" >&2; fail "no exposure level from systemd-analyze security"; }
  awk -v l="$level" 'BEGIN { exit !(l <= 2.0) }' || fail "exposure level $level (2.0 at most)"
  [ ! -e /etc/systemd/system/multi-user.target.wants/vantrikd.service ] ||
    fail "the unit is enabled before the service is signed in"
  say "service unit: verify clean, exposure $level, installed disabled"
}

check_service() {
  check_service_unit
  local uid notify="$work/notify" token url code
  uid="$(id -u vantrikd)" || fail "the package made no user vantrikd"
  [ "$uid" != 0 ] || fail "vantrikd runs as root"
  # What StateDirectory= and LogsDirectory= make before the start.
  $SUDO install -d -o vantrikd -g vantrikd -m 0700 "$service_state"
  $SUDO install -d -o vantrikd -g vantrikd -m 0750 "$service_logs"
  local as_service=($SUDO setpriv --reuid=vantrikd --regid=vantrikd --init-groups --
                    env -i PATH=/usr/sbin:/usr/bin:/bin STATE_DIRECTORY="$service_state"
                    LOGS_DIRECTORY="$service_logs" VANTRIK_REGISTRY_DIR="$service_state/registry"
                    TELVOQ_SOUND_DEVICE=null)

  for port in 49700 59401 59402 8470; do port_free "$port" || fail "port $port is taken on this machine"; done
  start_cti_sim cti-sim-service 49700
  start_background "$work/chanstat-service.log" chanstat-sim --bind 127.0.0.1
  wait_for "$work/chanstat-service.log" "chanstat-sim: ready" 10 || fail "chanstat-sim did not start"
  printf 'board1234\n' | "${as_service[@]}" vantrikd --sign-in --server 127.0.0.1 --company VT1001 \
    --user board --password-stdin >/dev/null || fail "the service's sign-in failed"
  [ "$($SUDO stat -c %a:%U "$service_state/registry/HKEY_CURRENT_USER.reg")" = 600:vantrikd ] ||
    fail "the service's sign-in is not its user's alone"

  # The notify socket, as systemd binds it; the service's user may write to it.
  start_background "$work/notify.log" socat -u UNIX-RECV:"$notify" -
  wait_for_socket "$notify"
  chmod 666 "$notify"
  start_background "$work/vantrikd.log" "${as_service[@]}" NOTIFY_SOCKET="$notify" WATCHDOG_USEC=30000000 \
    /usr/sbin/vantrikd --config /etc/vantrik/vantrikd.ini
  local service_pid="$last_pid"
  wait_for "$work/notify.log" "READY=1" 40 || { cat "$work/vantrikd.log" >&2; fail "no READY=1 within 40 s"; }
  grep -qF 'AdminLogin id=[board]' "$work/cti-sim-service.log" || fail "cti-sim saw no login of the service's account"

  url="$("${as_service[@]}" vantrikd --board-url)" || fail "vantrikd --board-url"
  token="${url##*token=}"
  code="$(curl -s -o "$work/board.html" -w '%{http_code}' "$url")"
  [ "$code" = 200 ] && grep -qi '<html' "$work/board.html" || fail "the board answered $code"
  code="$(curl -s -o "$work/healthz" -w '%{http_code}' http://127.0.0.1:8470/healthz)"
  case "$code" in 200 | 503) ;; *) fail "/healthz answered $code" ;; esac
  [ "$(curl -s -o /dev/null -w '%{http_code}' http://127.0.0.1:8470/metrics)" = 403 ] || fail "/metrics without the token"
  curl -s "http://127.0.0.1:8470/metrics?token=$token" | grep -q '^# TYPE vantrik_source_up gauge' ||
    fail "/metrics with the token"
  grep -q '^<6>' "$work/vantrikd.log" || fail "no journal priorities on standard error"
  $SUDO ls "$service_logs" | grep -q '^Monitor_' || fail "no operation log in $service_logs"

  $SUDO kill -TERM "$service_pid" 2>/dev/null || true
  local status=0
  wait "$service_pid" || status=$?
  [ "$status" = 0 ] || { cat "$work/vantrikd.log" >&2; fail "vantrikd ended with $status on SIGTERM"; }
  say "service: signed in as its user, READY, the board and /healthz ($code: $(cat "$work/healthz")), /metrics; SIGTERM ended it with 0"
  stop_background
}

wait_for_socket() {
  local i
  for ((i = 0; i < 50; i++)); do
    [ -S "$1" ] && return 0
    sleep 0.1
  done
  fail "no socket $1"
}
