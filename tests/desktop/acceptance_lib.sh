# The shared part of the end-to-end runs: a private root folder, the checks
# and their tally, a case's own folders and port, starting the program and
# waiting for its log lines and its end. Source it after setting `program`,
# and after tools/run_group.sh.

root=$(mktemp -d -t quillop-acceptance-XXXXXX)
passed=0
failed=0
started=()
# Each run has a band of 600 ports of its own below the ephemeral range
# (32768 up), where a client socket of any other test could hold one: ctest
# gives it in QUILLOP_TEST_PORT; by hand it comes from the process id.
port=${QUILLOP_TEST_PORT:-$((20000 + $$ % 1400))}

source "$(dirname "${BASH_SOURCE[0]}")/../../tools/own_children.sh"
cleanup() {
  kill_own KILL "${started[@]}"
  rm -rf "$root"
}
trap cleanup EXIT

check() {  # check DESCRIPTION COMMAND...
  local description=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $description" >&2
  fi
}

# stop_own PID / let_go_own PID: a process the run stops itself, and lets go
# on again. Under tools/hold_group.sh it is named to the hold meanwhile,
# whose own stops would else let it go on.
stop_own() {
  [ -n "${HOLD_GROUP_KEEP:-}" ] && echo "$1" >>"$HOLD_GROUP_KEEP"
  kill -STOP "$1"
}
let_go_own() {
  [ -n "${HOLD_GROUP_KEEP:-}" ] && sed -i "/^$1\$/d" "$HOLD_GROUP_KEEP"
  kill -CONT "$1"
}

# Gives the case its own folders and port.
use_case() {
  local dir=$root/$1
  mkdir -p "$dir/data" "$dir/config" "$dir/run"
  chmod 700 "$dir/run"
  export XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/run
  export QT_QPA_PLATFORM=offscreen
  port=$((port + 1))
  log=$dir/data/Quillop/quillop.log
}

# Starts the program in the background; `pid` is its process. It runs
# under a user's umask, not the run's own 077, under which any folder or
# file it made would be private whatever mode it gave it.
start() {
  (umask 022 && exec "$program" --port "$port" --no-intro "$@") >/dev/null 2>&1 &
  pid=$!
  started+=("$pid")
}

http() {  # http METHOD PATH [BODY]: the answer's body in `body`; 10 s at most
  body=$(curl -s -m 10 -X "$1" ${3:+--data-binary "$3"} "http://127.0.0.1:$port$2")
}
has() { grep -qF -- "$1" <<<"$2"; }
state_has() { http GET /test/state && has "$1" "$body"; }
# tapped: a tap, and today's taps counted. A press that a held machine
# holds past 400 ms is a long press and no tap: retried, it taps again.
taps_counted() { http GET /test/state && grep -Eq '"taps":[1-9]' <<<"$body"; }
tapped() { http POST /test/tap && within 2 taps_counted; }
not_playing() { http GET /api/audio && has '"playing":false' "$body"; }
# clock_past MS: the program's clock reads MS or more.
clock_past() { local now; now=$(state_ms now_ms) && [ -n "$now" ] && [ "$now" -ge "$1" ]; }

within() {  # within SECONDS COMMAND...: retries the command every 0.1 s
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The bounds below are for a fault only: a start under the sanitizers takes
# a few seconds on an idle machine, and a loaded one may take ten times as
# long.
wait_for_line() {  # wait_for_line TEXT [SECONDS [COUNT]]: COUNT lines hold TEXT
  local deadline=$((SECONDS + ${2:-60})) count
  until count=$(grep -cF -- "$1" "$log" 2>/dev/null); [ "${count:-0}" -ge "${3:-1}" ]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

wait_for_end() {  # wait_for_end PID [SECONDS]: the exit code in `code`
  local deadline=$((SECONDS + ${2:-60}))
  while own_child "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
  wait "$1"
  code=$?
}

# Times on the program's own clock. `state_ms KEY` reads a number of
# /test/state (the program's clock is "now_ms"; an event not yet seen is
# -1); BODY, when given, is a state read before.
state_ms() {  # state_ms KEY [BODY]
  local from=${2-}
  [ -n "$from" ] || from=$(curl -s -m 10 "http://127.0.0.1:$port/test/state")
  sed -n "s/.*\"$1\":\(-\?[0-9]*\).*/\1/p" <<<"$from"
}
# A cause is stamped on the system's monotonic clock just before it is
# made, where it happens: never from the program's state read after it,
# which comes late by the run's own delay and wakes the program. ctest
# names a small helper for the clock; by hand Python stands in, whose start
# takes seconds on a loaded machine.
mono_ns() {
  if [ -n "${QUILLOP_MONOTONIC_CLOCK:-}" ]; then
    "$QUILLOP_MONOTONIC_CLOCK"
  else
    python3 -c 'import time; print(time.monotonic_ns())'
  fi
}
# on_clock STAMP BODY: the stamp on the program's clock, from where the
# state says that clock stands ("clock_origin_ns"); nothing without either.
on_clock() {
  local origin
  origin=$(state_ms clock_origin_ns "$2")
  [ -n "$1" ] && [ -n "$origin" ] && echo $((($1 - origin) / 1000000))
}
# wait_past STAMP MS: returns once MS ms have passed since the stamp. For an
# event nothing outside the program shows: the state is read once after its
# bound, as a read while waiting would wake the program's loop.
wait_past() {
  if [ -n "${QUILLOP_MONOTONIC_CLOCK:-}" ]; then
    "$QUILLOP_MONOTONIC_CLOCK" until "$1" "$2"
  else
    python3 -c 'import sys, time
left = (int(sys.argv[1]) + int(sys.argv[2]) * 1000000 - time.monotonic_ns()) / 1e9
if left > 0: time.sleep(left)' "$1" "$2"
  fi
}
# How late, at most, a loaded machine runs what the program has timed:
# beyond the time the program sets and one period of the loop that notices
# the event, from a stamp taken just before the cause. Under the sanitizers
# beside three busy cores (and the other runs of the suite) the latest seen
# was 99 ms past that; this leaves a machine twice as busy room, and catches
# a loop that misses a period.
slack_ms=500
# took_ms WHAT MEASURED MOST [LEAST]: a time the program took, held to its
# bounds; the run's log shows each, so that a failure shows by how much.
# Measured from a stamp taken before its cause, it is never below 0.
took_ms() {
  local what=$1 measured=$2 most=$3 least=${4:-0}
  echo "time: $what: ${measured:-none} ms, allowed $least to $most ms"
  check "$what (${measured:-none} ms, allowed $least to $most)" \
    in_bounds "$measured" "$most" "$least"
}
# after CAUSE EVENT: the ms from a cause to an event, both on the program's
# clock; nothing when the event was not seen.
after() {
  [ -n "$1" ] && [ -n "$2" ] && [ "$2" -ge 0 ] && echo $(($2 - $1))
}
# Causes seen at the once-a-second housekeeping are made early in its
# period: after_housekeeping returns once it has run again, its time on the
# program's clock in `housekeeping_at`. The run that sees such a cause must
# then come within one period of that run, which a cause made at any moment
# would show only when it fell late in the period. The state is read only
# before the cause.
after_housekeeping() {
  local before now deadline=$((SECONDS + 30))
  before=$(state_ms housekeeping_ms)
  while ((SECONDS < deadline)); do
    now=$(state_ms housekeeping_ms)
    if [ -n "$before" ] && [ -n "$now" ] && [ "$now" != "$before" ]; then
      housekeeping_at=$now
      return 0
    fi
    sleep 0.01
  done
  return 1
}
# The housekeeping's period, held once a run: one cause seen within a
# period and the slack cannot tell a 1500-ms period from a late run of a
# 1000-ms one, but the middle of five gaps between six runs in a row can.
# A run comes on the first turn of the loop at least 1000 ms after the last,
# and the loop waits at most 100 ms, so the gaps are 1000 to 1100 ms on the
# program's clock. The reads wake the loop: this holds the period's length,
# not whether the loop wakes by itself for it.
housekeeping_period() {
  local last now runs=() gaps=() i median deadline=$((SECONDS + 60))
  last=$(state_ms housekeeping_ms)
  while ((${#runs[@]} < 6)); do
    ((SECONDS < deadline)) || break
    now=$(state_ms housekeeping_ms)
    if [ -n "$now" ] && [ "$now" != "$last" ]; then
      [ -z "$last" ] || runs+=("$now")
      last=$now
    fi
    sleep 0.01
  done
  for ((i = 1; i < ${#runs[@]}; i++)); do
    gaps+=($((runs[i] - runs[i - 1])))
  done
  echo "the housekeeping's runs: ${runs[*]:-none}; gaps ${gaps[*]:-none} ms"
  ((${#gaps[@]} == 5)) && median=$(printf '%s\n' "${gaps[@]}" | sort -n | sed -n 3p)
  took_ms "the housekeeping's period, the middle of five gaps" "${median:-}" 1100 1000
}
# seen_within_period WHAT RUN CAUSE SEEN: the cause (made after
# after_housekeeping gave RUN) before the next run was due, and seen by it.
seen_within_period() {
  local early
  early=$(after "$2" "$3")
  check "$1: the cause early in the housekeeping's period (${early:-no} ms after its run)" \
    in_bounds "$early" 999 0
  took_ms "$1, from the housekeeping's run before the cause" "$(after "$2" "$4")" \
    $((1200 + slack_ms))
}
# A signal's whole end, held main thread or not, unless a save was finishing.
whole_end_ms=3000
# The program's own time from a signal (or CAUSE: "the session's end") to
# its end in order, as its log says it.
ended_in_order_ms() {  # ended_in_order_ms [CAUSE]
  sed -n "s/^shell: ended in order, \([0-9]*\) ms after ${1:-the signal}\$/\1/p" "$log" | tail -1
}
in_bounds() {  # in_bounds VALUE MOST LEAST
  [ -n "$1" ] && [ "$1" -le "$2" ] && [ "$1" -ge "$3" ]
}

# The build id comes from git and changes with every commit; every place
# that shows it must show the one that --diag reports. Asked in folders of
# the run's own, before any case has its own, and on no display.
mkdir -p "$root/asked/run" && chmod 700 "$root/asked/run"
asked=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$root/asked/run"
  XDG_DATA_HOME="$root/asked/data" XDG_CONFIG_HOME="$root/asked/config")
version=$("${asked[@]}" "$program" --version)
build_id=$("${asked[@]}" "$program" --diag | tr -d '\r' | sed -n 's/^  "build": "\(.*\)",$/\1/p')
version_line="$version ($build_id)"
startup_line="Quillop $version_line, port"

# X runs (after xvfb_session.sh): the About box from the test API on
# workspace N, as a dialog of that workspace that has the focus; Escape
# closes it. PROBE is x11_probe.
about_box_on_workspace() {  # about_box_on_workspace N PROBE
  local since
  check "workspace $(($1 + 1)) for the About box" switch_workspace "$1"
  since=$("$2" time)
  http POST /test/command '{"id":306}'
  check "the About box opens with the focus" within 10 about_box_active
  check "on workspace $(($1 + 1)) only, belonging to no window, at the server's time" \
    about_box_as_dialog "$since"
  xdotool key Escape
  check "Escape closes it" within 5 eval '! viewable "About Quillop"'
}

# start_ha_standin [ARG...] < ANSWER: a stand-in Home Assistant whose
# answers the Python on standard input gives (tests/desktop/host/
# ha_standin.py says how); sets `ha_server` and `ha_url`, and `asked ID`
# counts the GETs of an entity's state so far.
start_ha_standin() {
  local answer
  answer=$(cat)
  python3 -u "$(dirname "${BASH_SOURCE[0]}")/host/ha_standin.py" "$root/ha_port" \
    "$root/ha_asked" "$answer" "$@" >/dev/null 2>"$root/ha.err" &
  ha_server=$!
  started+=("$ha_server")
  for _ in $(seq 600); do [ -s "$root/ha_port" ] && break; sleep 0.05; done
  ha_url="http://127.0.0.1:$(cat "$root/ha_port")"
}
asked() { grep -cxF "/api/states/$1" "$root/ha_asked" 2>/dev/null; }
