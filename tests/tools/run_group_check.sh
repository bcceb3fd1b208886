#!/usr/bin/env bash
# A run under tools/run_group.sh ends all it started, at once, on every way
# out: its end, SIGTERM to the run's keeper, SIGINT to the keeper's process
# group (Ctrl+C), its keeper killed outright; a process that ignores SIGTERM
# too. It leaves no folder behind, and runs with a home and folders of its
# own while the user's places are noted.
#   run_group_check.sh
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

root=$(mktemp -d)
source "$(dirname "$0")/tool_checks.sh"

# The run: a loop of short children, a long sleep, one that ignores
# SIGTERM; then it says where it is, and waits in the foreground as long as
# it is given (a shell does not act on a signal before a foreground command
# ends).
cat >"$root/run.sh" <<'RUN'
set -u
source "$1/run_group.sh"
out=$2
(while :; do sleep 0.2; done) &
sleep 1000 &
(trap '' TERM; exec sleep 1000) &
printf '%s\n' "$TMPDIR" "$HOME" "$XDG_RUNTIME_DIR" "$QUILLOP_USER_HOME" "${DISPLAY-none}" "$(umask)" \
  >"$out.env"
stat -c '%a %n' "$HOME" "$HOME/.local" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" \
  "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$QUILLOP_RUN/guard" "$QUILLOP_RUN" "$TMPDIR" >"$out.modes"
echo "$QUILLOP_RUN" >"$out.ready"
sleep "$3"
RUN
tools=$(cd "$(dirname "$0")/../../tools" && pwd)

# start NAME SECONDS: the run started as a user starts it, in a process
# group of its own; its keeper in `keeper`, once the run is under way.
start() {
  set -m
  HOME=$root/user DISPLAY=:99 bash "$root/run.sh" "$tools" "$root/$1" "$2" &
  keeper=$!
  set +m
  for _ in $(seq 600); do [ -s "$root/$1.ready" ] && break; sleep 0.05; done
  run_folder=$(cat "$root/$1.ready")
}
left() {  # the run's processes still there
  grep -lsaz "^QUILLOP_RUN=$run_folder\$" /proc/[0-9]*/environ | cut -d/ -f3
}
none_left() { [ -z "$(left)" ] && [ ! -e "$run_folder" ]; }
# ended_within SECONDS: the keeper ended; its code in `code`.
ended_within() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$keeper" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
  wait "$keeper" 2>/dev/null
  code=$?
}

mkdir -p "$root/user"
# Under a umask that lets anyone write.
umask_before=$(umask)
umask 000
start end 0
umask "$umask_before"
check "its end: the keeper ends" ended_within 20
check "with all of the run ended, its folder removed" none_left
check "and the run's code" [ "$code" -eq 0 ]
mapfile -t env <"$root/end.env"
check "the run's temporary folder is its own" [ "${env[0]}" = "$run_folder/tmp" ]
check "and its home" [ "${env[1]}" = "$run_folder/home" ]
check "and its runtime folder" [ "${env[2]}" = "$run_folder/run" ]
check "the user's home is noted" [ "${env[3]}" = "$root/user" ]
check "no display is named" [ "${env[4]}" = none ]
check "its own commands run under umask 077, whatever the caller's" [ "${env[5]}" = 0077 ]
# Another user of the machine reaches nothing of the run's but its
# temporary folder's entries by name.
wanted_modes="700 $run_folder/home
700 $run_folder/home/.local
700 $run_folder/home/.config
700 $run_folder/home/.local/share
700 $run_folder/home/.local/state
700 $run_folder/home/.cache
700 $run_folder/run
600 $run_folder/guard
711 $run_folder
711 $run_folder/tmp"
check "the run's home, its folders and the guard are the run's alone, whatever the umask" \
  [ "$(cat "$root/end.modes")" = "$wanted_modes" ]

# Each stop while the run waits on a foreground command of 1000 s: ended
# within the 5 s that a process ignoring SIGTERM is given, and a margin.
for stop in "TERM 143" "INT 130" "HUP 129" "KILL 137"; do
  read -r signal wanted <<<"$stop"
  start "$signal" 1000
  case $signal in
    INT) kill -INT -- "-$keeper" ;;  # Ctrl+C: the terminal's whole group
    *) kill -s "$signal" "$keeper" ;;
  esac
  check "SIG$signal: the keeper ends at once" ended_within 15
  check "SIG$signal: and by that signal ($code)" [ "$code" -eq "$wanted" ]
  if [ "$signal" = KILL ]; then
    # The keeper is gone at once; its stand-in ends the run.
    deadline=$((SECONDS + 15))
    until none_left || ((SECONDS > deadline)); do sleep 0.05; done
  fi
  check "SIG$signal: with all of the run ended, its folder removed" none_left
done

# The run's starter (ctest) ends, by SIGTERM or outright, with no terminal
# to send a hangup: the run ends with it.
for signal in TERM KILL; do
  rm -f "$root/starter-$signal.ready"
  setsid bash -c 'bash "$1/run.sh" "$2" "$1/starter-$3" 1000 & wait' starter "$root" "$tools" \
    "$signal" </dev/null >/dev/null 2>&1 &
  starter=$!
  for _ in $(seq 600); do [ -s "$root/starter-$signal.ready" ] && break; sleep 0.05; done
  run_folder=$(cat "$root/starter-$signal.ready")
  kill -s "$signal" "$starter"
  deadline=$((SECONDS + 15))
  until none_left || ((SECONDS > deadline)); do sleep 0.05; done
  check "its starter ended by SIG$signal: with all of the run ended, its folder removed" none_left
done

# Ending its children, a script under `set -e` goes on past one that ended
# and was reaped between the look and the kill: children that end by
# themselves, ended many times over, gave such a moment within a few rounds.
ends_children_that_go_meanwhile() {
  bash -c 'set -e
    source "$1/own_children.sh"
    for _ in $(seq 400); do
      children=()
      for _ in 1 2 3 4 5 6; do sleep "0.00$((RANDOM % 3))" & children+=($!); done
      kill_own TERM "${children[@]}"
      wait || true
    done
    echo through' race "$tools" 2>/dev/null | grep -qx through
}
check "ending children that end meanwhile does not end a set -e script" ends_children_that_go_meanwhile

checks_end
