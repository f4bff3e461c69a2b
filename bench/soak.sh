#!/usr/bin/env bash
# A long run of the console as a supervisor leaves it on: both channel polls, the statistics
# against the private MariaDB, the control monitoring 100 live agents of cti-sim; meanwhile the
# channel server goes silent for SILENT seconds every 5 minutes (stopped with SIGSTOP, so its
# connections hang as a dead server's do) and cti-sim is restarted every 7 minutes. Every 10 s
# the console reports its resident memory, open descriptors and the health of each source.
# At the end: the growth of memory (from the first minute on) and of descriptors, and whether
# every source was green again before each next fault and at the end.
# Goals for 60 minutes: memory growth under 2 MiB, descriptors back to their count, health
# back to green after every fault.
#
#   bench/soak.sh [BUILD_DIR] [MINUTES] [SILENT]
# SOAK_SILENCE_EVERY and SOAK_RESTART_EVERY (seconds) change the schedule for a quick check.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
minutes=${2:-60}
silent=${3:-25}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
. bench/load_env.sh
load_env_start
port=$cti_sim_port
log="$work/soak"

(cd "$work" && "$OLDPWD/$build/bench/console_load" $((minutes * 60)) "$cti" "$ivr" "$port" 10) \
  >"$log" 2>"$work/console.err" &
console=$!
load_env_pids+=("$console")

start=$(date +%s)
faults=()
silence_every=${SOAK_SILENCE_EVERY:-300}
restart_every=${SOAK_RESTART_EVERY:-420}
next_silence=$silence_every
next_restart=$restart_every
while kill -0 "$console" 2>/dev/null; do
  sleep 5
  t=$(( $(date +%s) - start ))
  # No fault starts in the last minute: the final sample should show the console recovered,
  # not caught in the middle of one (a poll's connection still open to a stopped server).
  [ "$t" -lt $((minutes * 60 - 60)) ] || continue
  if [ "$t" -ge "$next_silence" ]; then
    echo "soak: $(date +%T) channel server silent for ${silent}s"
    faults+=("$(date +%s)")
    kill -STOP "$sim_pid"; sleep "$silent"; kill -CONT "$sim_pid"
    next_silence=$((next_silence + silence_every))
  fi
  if [ "$t" -ge "$next_restart" ]; then
    echo "soak: $(date +%T) CTI server restarted"
    faults+=("$(date +%s)")
    kill "$cti_pid"; wait "$cti_pid" 2>/dev/null || true
    sleep 5
    load_env_cti_sim "$port"
    next_restart=$((next_restart + restart_every))
  fi
done
wait "$console" || true

grep '^status' "$log" >"$work/status" || true
awk -v faults="${faults[*]}" -v t0="$start" '
  { for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    n++; at[n] = v["t"]; rss[n] = v["rss"]; fds[n] = v["fds"]; health[n] = v["health"] }
  END {
    if (n < 7) { print "soak: too few status lines"; exit 1 }
    first = 7  # from the first minute on: start-up allocations are not growth
    printf "soak: %d status lines over %.1f min\n", n, (at[n] - t0) / 60
    printf "memory: %d kB at 1 min, %d kB at the end: growth %+d kB (goal < 2048)\n", rss[first], rss[n], rss[n] - rss[first]
    printf "descriptors: %d at 1 min, %d at the end (goal: back to the count)\n", fds[first], fds[n]
    line = "memory by 10 minutes (kB):"
    for (i = first; i <= n; i += 60) line = line " " rss[i]
    print line " " rss[n]
    m = split(faults, f, " ")
    ok = 0
    for (k = 1; k <= m; k++) {
      limit = (k < m) ? f[k + 1] : at[n] + 1
      green = 0
      for (i = 1; i <= n; i++) if (at[i] > f[k] && at[i] < limit && health[i] ~ /^G[-G]GG$/) { green = at[i]; break }
      if (green) { ok++; printf "fault %d at +%ds: all green again %ds later\n", k, f[k] - t0, green - f[k] }
      else printf "fault %d at +%ds: NOT green again before the next\n", k, f[k] - t0
    }
    printf "faults: %d, recovered: %d; health at the end: %s\n", m, ok, health[n]
  }' "$work/status"
