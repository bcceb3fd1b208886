#!/usr/bin/env bash
# Runs a command as a held machine runs it: the command's process group,
# and every group its processes start (a test program's run of its own, a
# child it puts in a group of its own), is stopped for HOLD_MS of every
# PERIOD_MS, as a machine busy with other work, swapping, or a virtual
# machine whose host is busy holds a process. Ends as the command ends.
#   tools/hold_group.sh [-h HOLD_MS] [-p PERIOD_MS] COMMAND [ARG...]
# HOLD_MS defaults to 350, PERIOD_MS to 770.
set -u

hold_ms=350
period_ms=770
while [ $# -gt 0 ]; do
  case $1 in
    -h) hold_ms=$2; shift 2 ;;
    -p) period_ms=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ] || ((hold_ms <= 0 || hold_ms >= period_ms)); then
  echo "usage: $0 [-h HOLD_MS] [-p PERIOD_MS] COMMAND [ARG...], 0 < HOLD_MS < PERIOD_MS" >&2
  exit 2
fi

seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
run_ms=$((period_ms - hold_ms))
run_s=$(seconds "$run_ms")
hold_s=$(seconds "$hold_ms")

# A process the run stops itself (a test's stopped instance, a held bus)
# is named in this file while it is to stay stopped (tests/desktop/
# acceptance_lib.sh: stop_own, let_go_own); a hold goes on to leave it so.
keep_file=$(mktemp -t hold-keep-XXXXXX)
export HOLD_GROUP_KEEP=$keep_file

# Job control only while starting it: the command's own process group, in
# this shell's session, so that the group is never orphaned while stopped
# (the kernel would hang it up).
set -m
"$@" &
command_pid=$!
set +m

# The groups of the command and of every process below it; a group started
# by one of them since the last look is held from the next.
held_groups() {
  ps -e -o pid=,ppid=,pgid= | awk -v top="$command_pid" '
    { parent[$1] = $2; group[$1] = $3 }
    END {
      for (pid in parent) {
        for (p = pid; p != "" && p != 0 && p != 1; p = parent[p]) {
          if (p == top) { groups[group[pid]] = 1; break }
        }
      }
      for (g in groups) print g
    }'
}

signal_groups() {  # signal_groups SIGNAL GROUP...
  local signal=$1 group
  shift
  for group in "$@"; do
    kill -s "$signal" -- "-$group" 2>/dev/null
  done
}

# Every process of the held groups.
members() {  # members GROUP...
  ps -e -o pid=,pgid= | awk -v list="$*" '
    BEGIN { n = split(list, g, " "); for (i = 1; i <= n; i++) held[g[i]] = 1 }
    held[$2] { print $1 }'
}

# Each process the hold stopped goes on again, but one the run keeps stopped.
resume() {
  local pid
  declare -A kept=()
  while read -r pid; do [ -n "$pid" ] && kept[$pid]=1; done <"$keep_file"
  for pid in "${resumed[@]}"; do
    [ -n "${kept[$pid]:-}" ] || kill -CONT "$pid" 2>/dev/null
  done
}

# Whatever ends this shell, nothing it stopped stays stopped.
resumed=()
trap 'resume; rm -f "$keep_file"' EXIT
# Ctrl+C reaches only this shell's group: the command is asked to end too.
trap 'signal_groups TERM "$command_pid"; exit 130' INT
trap 'signal_groups TERM "$command_pid"; exit 143' TERM

# The first hold comes anywhere in the first run, so that a short command
# is held at a different point each time.
sleep "$(seconds $((RANDOM % run_ms)))"
while kill -0 "$command_pid" 2>/dev/null; do
  mapfile -t stopped < <(held_groups)
  signal_groups STOP "${stopped[@]}"
  # Taken once all are stopped: none can start another meanwhile.
  mapfile -t resumed < <(members "${stopped[@]}")
  sleep "$hold_s"
  resume
  resumed=()
  sleep "$run_s"
done
wait "$command_pid"
