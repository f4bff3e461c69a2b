#!/usr/bin/env bash
# scripts/mariadb as the tests and the demo rely on it: a shared server that the last holder
# stops, a start that survives a killed server, a clear refusal when the port is taken.
# Runs its own server on a free port in a temporary base directory.
set -uo pipefail
script="$1"
tmp="$(mktemp -d)"
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
port=
for _ in $(seq 1 50); do
  p=$((40000 + RANDOM % 20000))
  (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { port=$p; break; }
done
[ -n "$port" ] || { echo "no free port"; exit 1; }
export VANTRIK_MARIADB_BASE="$tmp/base"
db() { "$script" "$@" --port "$port"; }
answers() {
  mariadb --no-defaults -h127.0.0.1 -P"$port" -ukq20_adm '-p?kp7w2%_vault?%&' kq20 -N \
    -e "SELECT COUNT(*) FROM cti_call_log WHERE company_id='T-EXAMPLE'" 2>/dev/null | grep -qx 30
}
pid() { cat "$VANTRIK_MARIADB_BASE/mariadbd.pid"; }
cleanup() { db stop --all >/dev/null 2>&1; rm -rf "$tmp"; }
trap cleanup EXIT

check "first start creates, starts and loads" db start --holder a
check "the console's login reads the fixture" answers
first="$(pid)"
out="$(db start --holder b)"
check "a second holder joins the running server" test "$out" = "mariadb: already running on 127.0.0.1:$port"
check "same server" test "$(pid)" = "$first"
out="$(db stop --holder a)"
check "stop of one holder leaves it running" grep -q "still used by b" <<<"$out"
check "still answering" answers

kill -9 "$first"
sleep 0.5
check "start after a killed server" db start --holder a
check "a new server" test "$(pid)" != "$first"
check "answering again with the data kept" answers

out="$(VANTRIK_MARIADB_BASE="$tmp/other" "$script" start --port "$port" --holder x 2>&1)"
rc=$?
check "another base on a taken port is refused" test "$rc" -ne 0
check "saying why" grep -q "taken by another program" <<<"$out"

check "the last holder stops it" db stop --holder a
db status >/dev/null 2>&1
check "status says not running" test $? -eq 3
check "no server process left" test ! -e "/proc/$first"
exit $((failures > 0))
