# The installed demo: vantrik-demo starts the database, the simulators and the console and
# takes a picture of the screen; the demo's colours become the user's own Config.ini, as the
# system-wide default makes the installed console keep its settings per user.

check_demo() {
  local port
  for port in 53308 59401 59402 49700; do
    port_free "$port" || fail "port $port, which the demo uses, is taken on this machine"
  done
  mkdir -p "$work/tmp"
  "${as_user[@]}" TMPDIR="$work/tmp" vantrik-demo --screenshot "$work/demo.png" --after 8 \
    >"$work/demo.out" 2>&1 || { cat "$work/demo.out" >&2; fail "vantrik-demo"; }
  [ -s "$work/demo.png" ] || fail "vantrik-demo made no screenshot"
  ! grep -q "xdotool could not" "$work/demo.out" || fail "vantrik-demo could not reach a window: $(cat "$work/demo.out")"
  # Each run a folder of its own, made by the demo, never one someone could have made first.
  local dirs
  dirs=$(find "$work/tmp" -maxdepth 1 -name 'vantrik-demo-*' -type d -perm 700 | wc -l)
  [ "$dirs" = 1 ] || fail "the demo's folder is not one private folder made for the run ($dirs found)"
  # The demo installs its colours and alarms in CP949, as the console reads every text.
  iconv -f UTF-8 -t CP949 /usr/share/vantrik-demo/scripts/demo-config.ini |
    cmp -s "$work/home/.config/vantrik/Config.ini" - ||
    fail "the demo's colours did not become the user's Config.ini"
  iconv -f CP949 -t UTF-8 "$work"/tmp/vantrik-demo-*/Log/Monitor_*.log | grep -qF '로그인...OK' ||
    fail "the demo's console did not log its control in"
  say "vantrik-demo: ran the simulated call centre; screenshot $(stat -c %s "$work/demo.png") bytes"
}
