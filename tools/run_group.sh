# Sourced first by every script that starts processes for a run, before it
# does anything else. The script then runs again as a child in a process
# group of its own, with a folder of its own; this first shell stays as the
# run's keeper:
# - On any way out (the run's end, a failed check, SIGTERM, SIGINT, SIGHUP
#   to the keeper), it ends the whole group at once (SIGTERM, then SIGKILL
#   for whatever is left after 5 s), removes the run's folder, and ends as
#   the run did or by the same signal. Its own wait is cut short by a
#   signal, where a shell running a check would first finish that check.
# - Killed outright (SIGKILL, as ctest's time-out kills the whole tree of
#   processes), it still takes the group along and removes the folder: a
#   stand-in started outside that tree does, once the keeper's end of a
#   pipe between them closes without a word.
# The run has a new account's surroundings: its own home, temporary,
# runtime, config, data, state and cache folders inside the run's folder,
# and no session (no display, bus, sound server or session manager named).
# Where the user's own places are, for the checks that they stay as they
# were: QUILLOP_USER_HOME, QUILLOP_USER_RUNTIME_DIR, QUILLOP_USER_CONFIG_HOME,
# QUILLOP_USER_STATE_HOME and QUILLOP_USER_PULSE_SERVER. Every process of
# the run carries QUILLOP_RUN (its folder) in its environment, for a look
# from outside at what a run left.

# run_end GROUP FOLDER: the group ended and the folder removed. The waits
# are timed: on a loaded machine each short sleep lasts far longer than asked.
run_end() {
  if kill -TERM -- "-$1" 2>/dev/null; then
    run_gone_within 5 "$1" || kill -KILL -- "-$1" 2>/dev/null || true
    run_gone_within 5 "$1" || true
  fi
  rm -rf "$2"
}
run_gone_within() {  # run_gone_within SECONDS GROUP
  local end=$((${EPOCHREALTIME/[.,]/} + $1 * 1000000))
  while kill -0 -- "-$2" 2>/dev/null; do
    ((${EPOCHREALTIME/[.,]/} < end)) || return 1
    sleep 0.05
  done
}

# Where the run's folder goes: $TMPDIR, unless it is so long that the
# sockets deep in the run's folder (the program's, the sound server's, a
# bus's) would pass the 107 bytes a socket's name may have; /tmp then.
run_base() {
  local base=${TMPDIR:-/tmp}
  if ((${#base} > 24)) && [ -d /tmp ] && [ -w /tmp ]; then
    base=/tmp
  fi
  echo "$base"
}

run_keep() {
  local dir run hold code signal
  # The run ends with whatever started it (ctest), however that ends: the
  # keeper takes SIGTERM when its parent goes, as without a terminal no
  # hangup comes. The keeper is the same process after the exec; a parent
  # gone before it shows in a new parent id.
  if [ "${QUILLOP_RUN_WATCHED:-}" != "$$" ]; then
    QUILLOP_RUN_WATCHED=$$ QUILLOP_RUN_PARENT=$PPID \
      exec setpriv --pdeathsig TERM -- "$BASH" "$0" "$@"
  fi
  [ "$PPID" = "${QUILLOP_RUN_PARENT:-}" ] || exit 143
  unset QUILLOP_RUN_WATCHED QUILLOP_RUN_PARENT
  dir=$(mktemp -d "$(run_base)/quillop-run-XXXXXX") || exit 1
  # Whatever the caller's umask, the run's own commands run under 077:
  # another user of the machine neither reads the run's settings and logs by
  # their fixed names, nor plants files for the program under test, nor
  # writes to the guard or to what the run makes by name in its folders. A
  # program under test is started with a user's umask of its own.
  umask 077
  mkdir -p "$dir/tmp" "$dir/home/.config" "$dir/home/.local/share" "$dir/home/.local/state" \
    "$dir/home/.cache" "$dir/run" || exit 1
  mkfifo -m 600 "$dir/guard" || exit 1
  # Another user a run starts (as some runs do) reaches only what the run
  # hands it, under its temporary folder.
  chmod 711 "$dir" "$dir/tmp"
  # The pipe to the keeper's stand-in: only the keeper holds it open to write.
  exec {hold}<>"$dir/guard"
  # Job control only while starting it: the run's own process group.
  set -m
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER -u SESSION_MANAGER \
    QUILLOP_RUN_KEEPER=$$ QUILLOP_RUN="$dir" \
    QUILLOP_USER_HOME="${HOME:-}" QUILLOP_USER_RUNTIME_DIR="${XDG_RUNTIME_DIR:-}" \
    QUILLOP_USER_CONFIG_HOME="${XDG_CONFIG_HOME:-${HOME:-}/.config}" \
    QUILLOP_USER_STATE_HOME="${XDG_STATE_HOME:-${HOME:-}/.local/state}" \
    QUILLOP_USER_PULSE_SERVER="${PULSE_SERVER:-}" \
    HOME="$dir/home" TMPDIR="$dir/tmp" XDG_RUNTIME_DIR="$dir/run" \
    XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
    XDG_STATE_HOME="$dir/home/.local/state" XDG_CACHE_HOME="$dir/home/.cache" \
    "$BASH" "$0" "$@" </dev/null {hold}>&- &
  run=$!
  set +m
  # The keeper's stand-in, should the keeper be killed outright: outside
  # the keeper's tree of processes (which ctest's time-out kills whole), it
  # reads the pipe, and ends the run when the pipe closes without a word.
  ("$BASH" -c "$(declare -f run_end run_gone_within)"'
    trap "" INT HUP TERM
    read -r word <"$2/guard"
    [ "$word" = done ] || run_end "$1" "$2"' run-guard "$run" "$dir" \
    </dev/null >/dev/null 2>&1 {hold}>&- &)
  for signal in TERM INT HUP; do
    # shellcheck disable=SC2064
    trap "run_stop $signal $run $hold '$dir'" "$signal"
  done
  wait "$run" && code=0 || code=$?
  run_end "$run" "$dir"
  echo done >&"$hold"
  exit "$code"
}

run_stop() {  # run_stop SIGNAL GROUP PIPE FOLDER
  run_end "$2" "$4"
  echo done >&"$3"
  trap - "$1"
  kill -s "$1" $$
}

if [ "${QUILLOP_RUN_KEEPER:-}" != "$PPID" ]; then
  run_keep "$@"
fi
