# Sourced by the scripts that start processes, wait for them and end them.
# A pid that ended a while ago may be another run's process by now: the
# numbers come round again within minutes on a busy machine. Only a process
# whose parent is still this shell is one of ours.
own_child() {  # own_child PID
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }  # past the name, which may hold anything
  read -r _ parent _ <<<"$stat"
  [ "$parent" = "$BASHPID" ]
}
kill_own() {  # kill_own SIGNAL PID...
  local signal=$1 pid
  shift
  for pid in "$@"; do
    # A child reaped between the look and the kill is gone already: no
    # failure, which would end a caller under `set -e` in its exit trap.
    if own_child "$pid"; then
      kill -s "$signal" "$pid" 2>/dev/null || true
    fi
  done
  return 0
}
