#!/usr/bin/env bash
# A session manager or a session bus that never answers, that another user
# serves, that is at a TCP address, or that answers its first step and then
# stalls or goes away, never holds the start or the quit: the program
# leaves it unused, says so in the log, serves the settings page, and
# SIGTERM, SIGINT, SIGHUP or --quit end it soon with 0, at any moment of
# the start, leaving its runtime folder empty. Without the bus it docks its
# icon in an embedded tray; what it starts gets the peers the user gave it.
# A --quit that finds the lock held by an instance that takes no messages
# waits its 5 s and says so with 1. The toolkit would wait on such peers for ever.
# A session manager busy at login is waited for: the program joins it,
# under the id the session handed it, and a quit meanwhile is not held.
#   session_peers_x11.sh PATH-TO-quillop SESSION_HOST BUS_HOST TRAY_HOST
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
session_host=$2
bus_host=$3
tray_host=$4
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((26600 + $$ % 600))}
xvfb_session
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# peer MODE SOCKET [RUNNER...]: a server at SOCKET (a path, or "@name" for
# an abstract name) that, by MODE, takes connections and never answers
# (silent), never takes them (deaf: its queue is full, so a blocking
# connect waits for ever), or answers the bus's first words as a bus does
# (bus).
peer() {
  local mode=$1 socket=$2
  local ready=$root/peers/$mode-${#started[@]}.ready
  shift 2
  "$@" /usr/bin/python3 -u - "$mode" "$socket" "$ready" >/dev/null 2>"$ready.err" <<'PEER' &
import socket, sys, time
mode, where, ready = sys.argv[1:4]
name = "\0" + where[1:] if where.startswith("@") else where
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(name)
held = []
if mode == "deaf":
    server.listen(0)
    while True:
        waiting = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        waiting.setblocking(False)
        try:
            waiting.connect(name)
        except BlockingIOError:
            break
        held.append(waiting)
else:
    server.listen(16)
open(ready, "w").write("ready")
while True:
    if mode == "deaf":
        time.sleep(3600)
        continue
    client, _ = server.accept()
    held.append(client)
    if mode == "bus":
        got = b""
        while b"\r\n" not in got:
            got += client.recv(4096)
        client.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
        while len(got.split(b"BEGIN\r\n", 1)[-1]) < 16:
            got += client.recv(4096)
        client.sendall(b"l\2\0\1" + bytes(4) + b"\1\0\0\0" + bytes(4))
PEER
  started+=($!)
  within 60 [ -s "$ready" ] || { cat "$ready.err"; return 1; }
}

# ends_cleanly CASE: started, answering, quits with 0, nothing left behind.
ends_cleanly() {
  local what=$1
  if ! wait_for_line "$startup_line" 30; then
    check "$what: the program runs" false
    kill -KILL "$pid"
    return
  fi
  http GET /api/info
  check "$what: it answers" has '"version"' "$body"
  "$program" --quit >/dev/null 2>&1
  check "$what: --quit sees it end" [ $? -eq 10 ]
  if ! wait_for_end "$pid"; then
    check "$what: it ends" false
    kill -KILL "$pid"
    return
  fi
  check "$what: with 0" [ "$code" -eq 0 ]
  check "$what: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
}

host=$(uname -n)
# The session manager's probe and registration wait this long in all; the
# log's line for one that does not answer comes after it, on a loaded
# machine well after.
join_wait_s=30
said_within_s=$((join_wait_s + 30))
# Where a server run as another user can say it is ready.
chmod 711 "$root"
mkdir -m 1777 "$root/peers"

# join_took_ms: the program's own time from the join's start to the line
# that leaves the session manager unused (`unused`) or to the join (`joined`).
join_took_ms() {
  local state
  state=$(curl -s -m 10 "http://127.0.0.1:$port/test/state")
  after "$(state_ms session_join_ms "$state")" "$(state_ms "session_${1}_ms" "$state")"
}
# A program that gives up after 5 or 10 s fails the lower bound. The upper
# allows, past the 30 s, the alarm's coming and the log's line, a hold each,
# and catches a program that waits for a second deadline.
join_wait_ms=$((join_wait_s * 1000))
gave_up_least_ms=$((join_wait_ms - 1000))
gave_up_most_ms=$((join_wait_ms + 800))

use_case sm-silent
export QT_QPA_PLATFORM=xcb
check "a session manager that never answers listens" peer silent "@$root/sm-silent"
SESSION_MANAGER="local/$host:@$root/sm-silent,unix/$host:$root/sm-silent" start --test
check "the log says it is not used" wait_for_line \
  "session: the session manager at @$root/sm-silent is not answering; not used" "$said_within_s"
took_ms "a session manager that never answers: its line, from the join's start" \
  "$(join_took_ms unused)" "$gave_up_most_ms" "$gave_up_least_ms"
ends_cleanly "beside a session manager that never answers"

# One too busy to take the connection (its queue full) is waited for alike.
use_case sm-deaf
export QT_QPA_PLATFORM=xcb
check "a session manager that never accepts listens" peer deaf "$root/sm-deaf.sock"
SESSION_MANAGER="unix/$host:$root/sm-deaf.sock" start --test
check "the log says it is not used" wait_for_line \
  "session: the session manager at $root/sm-deaf.sock is not answering; not used" "$said_within_s"
took_ms "a session manager that never accepts: its line, from the join's start" \
  "$(join_took_ms unused)" "$gave_up_most_ms" "$gave_up_least_ms"
ends_cleanly "beside a session manager that never accepts"

# One that first answers 20 s after the program asked, well inside the 30 s,
# is joined.
use_case sm-late
export QT_QPA_PLATFORM=xcb
rm -f "$root/sm-late.address"
"$session_host" "$root/sm-late.address" late >"$root/sm-late.out" 2>&1 &
started+=($!)
check "a session manager that answers after 20 s listens" within 60 [ -s "$root/sm-late.address" ]
SESSION_MANAGER=$(cat "$root/sm-late.address") start --test
check "beside it, the program runs" wait_for_line "$startup_line" 60
check "the program joins it" within "$said_within_s" grep -qx registered "$root/sm-late.out"
took_ms "a session manager that answers after 20 s: the join, from its start" \
  "$(join_took_ms joined)" "$gave_up_least_ms" 20000
check "the log says nothing of the session" bash -c '! grep -q "^session:" "$1"' _ "$log"
ends_cleanly "beside a session manager that answers after 20 s"

use_case bus-silent
export QT_QPA_PLATFORM=xcb
check "a bus that never answers listens" peer silent "$root/bus-silent.sock"
DBUS_SESSION_BUS_ADDRESS="unix:path=$root/bus-silent.sock" start
ends_cleanly "beside a bus that never answers"
check "the log says it is not used" grep -qF \
  "bus: the bus the environment names at $root/bus-silent.sock is not answering; not used" "$log"

use_case bus-deaf
export QT_QPA_PLATFORM=xcb
check "a bus that never accepts listens" peer deaf "@$root/bus-deaf"
DBUS_SESSION_BUS_ADDRESS="unix:abstract=$root/bus-deaf,guid=0123456789abcdef0123456789abcdef" start
ends_cleanly "beside a bus that never accepts"
check "the log says it is not used" grep -qF \
  "bus: the bus the environment names at @$root/bus-deaf is not answering; not used" "$log"

# A bus at a TCP address: whoever serves it there, it is left unused, and
# the log says so as it does for a session manager there.
use_case bus-tcp
export QT_QPA_PLATFORM=xcb
tcp_bus="tcp:host=127.0.0.1,port=$((port + 700))"
DBUS_SESSION_BUS_ADDRESS=$tcp_bus start
ends_cleanly "beside a bus at a TCP address"
check "the log says it is not used" grep -qF \
  "bus: the bus the environment names at $tcp_bus is at a TCP address; not used" "$log"

# An abstract name has no owner: once the user's bus is gone, another user
# may serve one at its name, answering as a bus would.
if [ "$(id -u)" -eq 0 ]; then
  use_case bus-other
  export QT_QPA_PLATFORM=xcb
  check "another user's bus listens" \
    peer bus "@$root/bus-other" setpriv --reuid=65534 --regid=65534 --clear-groups
  DBUS_SESSION_BUS_ADDRESS="unix:abstract=$root/bus-other" start
  ends_cleanly "beside another user's bus"
  check "the log says it is not used" grep -qF \
    "bus: the bus the environment names at @$root/bus-other is another user's; not used" "$log"
fi

# --- Peers that answer their first step and then stall or go away

# stalling KIND STEP: a bus (KIND bus) or session manager (sm) that fails
# its clients at STEP (bus_host's and session_host's words); its address in
# `peer_address`, what it did in the file `peer_out`.
stalling() {
  local kind=$1 step=$2
  peer_out=$root/$kind-$step-${#started[@]}.out
  if [ "$kind" = bus ]; then
    "$bus_host" stall "$step" "$root/$kind-$step.sock" >"$peer_out" 2>&1 &
    started+=($!)
    within 60 grep -q ready "$peer_out" || return 1
    peer_address="unix:path=$root/$kind-$step.sock"
  else
    rm -f "$root/sm-$step.address"
    "$session_host" "$root/sm-$step.address" "$step" >"$peer_out" 2>&1 &
    started+=($!)
    within 10 [ -s "$root/sm-$step.address" ] || return 1
    peer_address=$(cat "$root/sm-$step.address")
  fi
}
peer_did() { grep -q "$1" "$peer_out"; }  # peer_did WORD: the peer got that far

now_ms() { echo $(($(mono_ns) / 1000000)); }
page_loads() { [ "$(curl -s -o /dev/null -w '%{http_code}' -m 10 "http://127.0.0.1:$port/")" = 200 ]; }
lock_taken() { [ -e "$XDG_RUNTIME_DIR/quillop/Quillop.lock" ]; }

# Well under a second on an idle machine: every way to end the program has
# no longer than --quit's own wait. The page's bound is for a fault only.
quit_wait_ms=5000
loads_within_s=60
# A signal ends a program whose main thread is held within the whole end's
# bound, unsaved, by the program's own clock (from the log); the time seen
# from here only catches a hang.
held_end_hang_ms=30000

# ended_by WAY: asks the program ($pid) to end that way and waits for the
# end; `took` the ms from the asking. A program that does not end is killed
# and the check fails.
ended_by() {
  local way=$1 asked_at
  asked_at=$(now_ms)
  if [ "$way" = --quit ]; then
    "$program" --quit >/dev/null 2>&1
    check "$what: --quit sees it end" [ $? -eq 10 ]
  else
    kill -s "${way#SIG}" "$pid"
  fi
  if ! wait_for_end "$pid" 60; then
    check "$what: $way ends it" false
    kill -KILL "$pid"
    return 1
  fi
  took=$(($(now_ms) - asked_at))
  echo "$what: $way ended it after $took ms"
  check "$what: $way ends it with 0" [ "$code" -eq 0 ]
}

# ends_by WAY WHAT [at-start]: SIGTERM, SIGINT or SIGHUP end the program
# with 0 soon, --quit within its own wait (saying 10), and leave the runtime
# folder empty. A program that runs says its own time from the signal; one
# ended at start has no log yet.
ends_by() {
  local way=$1 what=$2 at_start=${3:-} took
  ended_by "$way" || return
  # --quit's answer 10 is that check, timed from its asking; this clock
  # starts with --quit's own start.
  [ "$way" = --quit ] || check "$what: within --quit's wait" [ "$took" -le "$quit_wait_ms" ]
  [ "$way" = --quit ] || [ -n "$at_start" ] ||
    took_ms "$what: the program's own end from the signal" "$(ended_in_order_ms)" "$whole_end_ms"
  check "$what: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
}

# Each shape: the settings page loads (in 1 to 2 s on an idle machine; the
# toolkit would wait 126 s on such a bus and for ever on such a session
# manager), the log names the peer unused, and one way ends the program.
shapes=(
  "a bus that answers Hello and nothing after|bus|hello|SIGTERM"
  "a bus that closes after Hello|bus|close|SIGINT"
  "a session manager that never answers the protocol's set-up|sm|protocol|SIGHUP"
  "a session manager that never answers the registration|sm|register|--quit"
  "a session manager that closes after the connection's set-up|sm|close|SIGTERM"
)
for shape in "${shapes[@]}"; do
  IFS='|' read -r what kind step way <<<"$shape"
  use_case "$kind-$step"
  export QT_QPA_PLATFORM=xcb
  check "$what: listens" stalling "$kind" "$step"
  started_at=$(now_ms)
  if [ "$kind" = bus ]; then
    said="bus: the bus the environment names at $root/bus-$step.sock is not answering; not used"
    DBUS_SESSION_BUS_ADDRESS=$peer_address start --test
  else
    said="session: the session manager at $peer_address "
    [ "$step" = close ] && said+="failed (" || said+="is not answering; not used"
    SESSION_MANAGER=$peer_address start --test
  fi
  if ! within "$loads_within_s" page_loads; then
    check "$what: the settings page loads" false
    kill -KILL "$pid"
    continue
  fi
  echo "$what: the settings page loaded after $(($(now_ms) - started_at)) ms"
  check "$what: the log says it is not used" wait_for_line "$said" "$said_within_s"
  check "$what: it failed after its first answer" peer_did "stalled\|closed"
  # The toolkit would hold the main thread 25 s on such a peer; the start
  # included, the program's own loop never waits a second past a tick.
  took_ms "$what: the longest the main thread went past a tick" \
    "$(state_ms longest_tick_gap_ms)" 999
  ends_by "$way" "$what"
done

# A bus and a session manager that both stall after their first answer: the
# program docks its icon in an embedded tray, and what it starts gets the
# bus and the session manager the user gave it.
use_case both
export QT_QPA_PLATFORM=xcb
check "a stalling bus listens" stalling bus hello
bus_address=$peer_address
check "a stalling session manager listens" stalling sm register
sm_address=$peer_address
mkdir -p "$root/bin"
printf '#!/bin/sh\nenv >"%s.tmp" && mv "%s.tmp" "%s"\n' \
  "$root/opener.env" "$root/opener.env" "$root/opener.env" >"$root/bin/xdg-open"
chmod +x "$root/bin/xdg-open"
DBUS_SESSION_BUS_ADDRESS=$bus_address SESSION_MANAGER=$sm_address PATH="$root/bin:$PATH" \
  start --test
check "beside both, the program runs" wait_for_line "$startup_line" 60
check "the log names the session manager unused" \
  wait_for_line "session: the session manager at $sm_address is not answering; not used" \
  "$said_within_s"
"$tray_host" >"$root/tray.out" 2>&1 &
started+=($!)
check "an embedded tray host started later gets the icon" within 60 grep -qs docked "$root/tray.out"
http POST /test/command '{"id":301}'
check "the opener runs" within 10 [ -s "$root/opener.env" ]
check "with the user's bus address" grep -qxF "DBUS_SESSION_BUS_ADDRESS=$bus_address" "$root/opener.env"
check "and session manager" grep -qxF "SESSION_MANAGER=$sm_address" "$root/opener.env"
ends_by SIGINT "beside both"

# --- A session manager busy at login, as the desktops' are: it answers
# each connection's first message 4 s late, and demands the ICE cookie.
# The program waits for it through its probe and its registration, joins it
# under the id the session handed the start (DESKTOP_AUTOSTART_ID), which
# nothing it starts inherits, sets its properties, leaves nothing the
# manager logs as a set-up that failed, and says nothing of an address
# before it that it left unused. A logout then saves and ends it with 0.
use_case sm-busy
export QT_QPA_PLATFORM=xcb
ice_authority=$root/sm-busy.iceauthority
ICEAUTHORITY=$ice_authority "$session_host" "$root/sm-login.address" busy cookie \
  >"$root/sm-login.out" 2>&1 &
busy_sm=$!
started+=("$busy_sm")
check "a busy session manager listens" within 60 [ -s "$root/sm-login.address" ]
rm -f "$root/opener.env"
ICEAUTHORITY=$ice_authority DESKTOP_AUTOSTART_ID=quillop-autostart-7 PATH="$root/bin:$PATH" \
  SESSION_MANAGER="tcp/$host:1,$(cat "$root/sm-login.address")" start --test
check "beside a busy session manager, the program runs" wait_for_line "$startup_line" 60
check "it joins under the session's id" \
  within "$said_within_s" grep -qx "registered as quillop-autostart-7" "$root/sm-login.out"
check "the session manager kept both its connections waiting" \
  [ "$(grep -cx busy "$root/sm-login.out")" -eq 2 ]
program_file=$(readlink -f "$program")
for property in "CloneCommand=$program_file" "Program=$program_file" \
  "RestartCommand=$program_file" "UserID=$(id -un)" "RestartStyleHint=3"; do
  check "it sets $property" within 10 grep -qxF "property $property" "$root/sm-login.out"
done
http POST /test/command '{"id":301}'
check "the opener runs" within 10 [ -s "$root/opener.env" ]
check "without the session's id for the program" \
  bash -c '! grep -q "^DESKTOP_AUTOSTART_ID=" "$1"' _ "$root/opener.env"
check "the session manager logged no set-up that failed" \
  bash -c '! grep -q "rejected\|dropped" "$1"' _ "$root/sm-login.out"
says_nothing_of_the_session() { ! grep -q "^session:" "$log"; }
check "the log says nothing of the address left unused" says_nothing_of_the_session
kill -USR1 "$busy_sm"
check "a logout saves it" within 60 grep -qx saved "$root/sm-login.out"
if wait_for_end "$pid" 60; then
  check "and ends it with 0" [ "$code" -eq 0 ]
else
  check "and ends it" false
  kill -KILL "$pid"
fi

# A quit while the program waits for that session manager, in its probe or
# in its registration, ends it as soon as ever.
waits_at_least() { [ "$(grep -cx busy "$peer_out")" -ge "$1" ]; }
for row in "1 --quit" "2 SIGTERM"; do
  read -r waiting way <<<"$row"
  what="waiting for a busy session manager's answer $waiting, $way"
  use_case "sm-busy-$waiting"
  export QT_QPA_PLATFORM=xcb
  check "$what: listens" stalling sm busy
  SESSION_MANAGER=$peer_address start
  if ! within 60 waits_at_least "$waiting"; then
    check "$what: the program waits" false
    kill -KILL "$pid"
    continue
  fi
  ends_by "$way" "$what"
  check "$what: the log says nothing of the session manager" says_nothing_of_the_session
done

# A session manager that goes away while the program takes part in the
# session: the program goes on without it.
use_case sm-gone
export QT_QPA_PLATFORM=xcb
"$session_host" "$root/sm-gone.address" >"$root/sm-gone.out" 2>&1 &
sm_pid=$!
started+=("$sm_pid")
check "a session manager listens" within 60 [ -s "$root/sm-gone.address" ]
SESSION_MANAGER=$(cat "$root/sm-gone.address") start
check "the program joins the session" within 60 grep -q registered "$root/sm-gone.out"
kill "$sm_pid"
check "the session manager gone, the log says so" \
  wait_for_line "session: the session manager stopped answering; going on without it" 60
check "and the program goes on" within 10 page_loads
ends_by SIGTERM "without the session manager that went"

# --- What the environment hands the session client: the session's id for
# the start (DESKTOP_AUTOSTART_ID) of any length or bytes, an ICE authority
# file that holds its reader (a FIFO) or never ends (a device). The program
# joins each time, under the id only when a session would hand it out (the
# session library copies it unchecked into a buffer of about 1 KB), says
# once what it left out, and --quit ends it with 0.
joins_with() {  # joins_with WHAT ID ICEAUTHORITY REGISTERED [LINE]
  local what=$1 id=$2 authority=$3 registered=$4 line=${5:-}
  use_case "join-$what"
  export QT_QPA_PLATFORM=xcb
  rm -f "$root/join.address"
  "$session_host" "$root/join.address" >"$root/join-$what.out" 2>&1 &
  started+=($!)
  check "$what: a session manager listens" within 60 [ -s "$root/join.address" ]
  ICEAUTHORITY=$authority DESKTOP_AUTOSTART_ID=$id SESSION_MANAGER=$(cat "$root/join.address") \
    start
  check "$what: the program runs" wait_for_line "$startup_line" 60
  check "$what: it joins" within "$said_within_s" grep -qxF -- "$registered" "$root/join-$what.out"
  http GET /api/info
  check "$what: and runs on" has '"version"' "$body"
  if [ -n "$line" ]; then
    check "$what: the log says what it left out, once" [ "$(grep -cxF -- "$line" "$log")" -eq 1 ]
  else
    check "$what: the log says nothing of the session" says_nothing_of_the_session
  fi
  ends_by --quit "$what"
}
no_authority=$root/no.iceauthority
left_out="session: DESKTOP_AUTOSTART_ID is no id a session hands out; joining afresh"
for length in 40 1000 1024 10240; do
  id=$(head -c "$length" /dev/zero | tr '\0' q)
  if [ "$length" -le 256 ]; then
    joins_with "an id of $length bytes" "$id" "$no_authority" "registered as $id"
  else
    joins_with "an id of $length bytes" "$id" "$no_authority" registered "$left_out"
  fi
done
joins_with "an id with a newline" $'quillop\nautostart' "$no_authority" registered "$left_out"
mkfifo "$root/fifo.iceauthority"
for authority in "$root/fifo.iceauthority" /dev/zero; do
  joins_with "ICEAUTHORITY at $authority" "" "$authority" registered \
    "session: the ICE authority file $authority is no regular file of at most 1 MiB; not read"
done

# Termination at moments of the start: as soon as the lock is taken, while
# the bus's check waits for its second answer, while the session manager's
# client waits for the registration.
moments=(
  "bus hello lock_taken SIGHUP"
  "bus hello peer_did:stalled SIGTERM"
  "sm register peer_did:stalled SIGINT"
  "sm protocol lock_taken SIGTERM"
)
for moment in "${moments[@]}"; do
  read -r kind step when way <<<"$moment"
  what="$kind stalling at $step, ended at ${when%%:*}"
  use_case "moment-$kind-$step-${when%%:*}"
  export QT_QPA_PLATFORM=xcb
  check "$what: listens" stalling "$kind" "$step"
  if [ "$kind" = bus ]; then
    DBUS_SESSION_BUS_ADDRESS=$peer_address start
  else
    SESSION_MANAGER=$peer_address start
  fi
  # shellcheck disable=SC2086 # the moment and its word
  if ! within 60 ${when/:/ }; then
    check "$what: the moment comes" false
    kill -KILL "$pid"
    continue
  fi
  ends_by "$way" "$what" at-start
done

# --- A bus that answers its first words (AUTH, Hello, GetId) and then
# nothing, as a bus stopped mid-session does: it passes the look before the
# toolkit starts, and the toolkit's own calls then hold the main thread
# 25 s each (its accessibility bridge asks for its bus as the window first
# shows; its tray icon asks for a StatusNotifier host). Meanwhile the
# page's request is answered busy, never cut; a signal ends the program
# soon with 0, leaving its runtime folder empty and the documents as they
# were, and the log says it did not save; --quit waits its 5 s and says 1;
# a save the session manager asks for is answered "not saved", and its end
# of the session ends the program as a held quit's would.
documents() { (cd "$XDG_DATA_HOME/Quillop" && ls -A | grep -v '^quillop.log$' | xargs -r md5sum); }
said_held="shell: the main thread is held; ending without saving, "
# The program's own time from the signal to its end, as the log says it.
held_end_said_ms() {
  sed -n "s/^$said_held\([0-9]*\) ms after the signal\$/\1/p" "$log" | tail -1
}

# held_start: started beside such a bus, once the toolkit's first call to
# it holds the main thread. Two starts before it, beside a bus that is left
# unused, wrote the documents.
held_start() {
  check "$what: a bus that answers no one listens" stalling bus hello
  DBUS_SESSION_BUS_ADDRESS=$peer_address start
  check "$what: a first start runs" wait_for_line "$startup_line" 60
  "$program" --quit >/dev/null 2>&1
  wait_for_end "$pid" 60 || kill -KILL "$pid"
  check "$what: the stalling bus listens" stalling bus getid
  DBUS_SESSION_BUS_ADDRESS=$peer_address start "$@"
  within 60 peer_did "unanswered NameHasOwner"
}

# held_end WAY: the signal ends the held program soon, without saving.
held_end() {
  local way=$1 before took
  before=$(documents)
  ended_by "$way" || return
  local said_ms
  said_ms=$(held_end_said_ms)
  echo "$what: the program's own end came $said_ms ms after the signal"
  check "$what: the log says it did not save" [ -n "$said_ms" ]
  check "$what: soon" [ "${said_ms:-$whole_end_ms}" -lt "$whole_end_ms" ]
  check "$what: and no hang" [ "$took" -lt "$held_end_hang_ms" ]
  check "$what: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
  check "$what: the documents are as they were" [ "$(documents)" = "$before" ]
}

for way in SIGTERM SIGINT SIGHUP; do
  what="held by a bus that stalls after its first words, $way"
  use_case "held-$way"
  export QT_QPA_PLATFORM=xcb
  if ! held_start; then
    check "$what: the toolkit asks the bus" false
    kill -KILL "$pid"
    continue
  fi
  if [ "$way" = SIGTERM ]; then
    asked_at=$(now_ms)
    answer=$(curl -s -o /dev/null -w '%{http_code}' -m 60 "http://127.0.0.1:$port/")
    echo "$what: the page's request was answered $answer after $(($(now_ms) - asked_at)) ms"
    check "$what: the page's request is answered busy" [ "$answer" = 503 ]
  fi
  held_end "$way"
done

# The session client has joined once the first call is over; the tray
# icon's calls hold the main thread then. The session's end then ends the
# program as a held quit ends, from the session's word.
what="held by a bus that stalls after its first words, --quit and a logout"
use_case held-quit
export QT_QPA_PLATFORM=xcb
"$session_host" "$root/held.address" >"$root/held-session.out" 2>&1 &
held_sm=$!
started+=("$held_sm")
check "$what: a session manager listens" within 60 [ -s "$root/held.address" ]
both_joined() { [ "$(grep -c registered "$root/held-session.out")" -ge 2 ]; }
said_quitting="shell: the main thread is held while quitting; ending, "
end_ms=2500  # a held quit's stretch
if SESSION_MANAGER=$(cat "$root/held.address") held_start && within 90 both_joined &&
  within 90 peer_did "unanswered Introspect"; then
  asked_at=$(now_ms)
  said=$("$program" --quit 2>&1)
  quit_code=$?
  took=$(($(now_ms) - asked_at))
  echo "$what: --quit said $quit_code after $took ms"
  check "$what: --quit says 1" [ "$quit_code" -eq 1 ]
  check "$what: after its wait" [ "$took" -ge 5000 ]
  before=$(documents)
  kill -USR1 "$held_sm"
  check "$what: the session's save is answered not saved" \
    within 60 grep -qx "not saved" "$root/held-session.out"
  if wait_for_end "$pid" 60; then
    check "$what: the session's end ends it with 0" [ "$code" = 0 ]
  else
    check "$what: the session's end ends it" false
    kill -KILL "$pid"
  fi
  took_ms "$what: the end, from the session's die by its own clock" \
    "$(sed -n "s/^$said_quitting\([0-9]*\) ms after it was asked to quit\$/\1/p" "$log")" \
    "$whole_end_ms" "$end_ms"
  check "$what: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
  check "$what: the documents are as they were" [ "$(documents)" = "$before" ]
else
  check "$what: the toolkit holds the main thread with the session joined" false
  kill -KILL "$pid"
fi

# --- --quit and an instance that holds the lock but takes no messages
use_case held-lock
mkdir -m 700 "$XDG_RUNTIME_DIR/quillop"
flock -x "$XDG_RUNTIME_DIR/quillop/Quillop.lock" sleep 60 &
started+=($!)
check "a process holds the lock" within 10 lock_taken
# run_timed ARGS...: runs the program in the background; `code`, `said`
# and `lasted` (the ms from its process's start, in /proc in clock ticks
# since the boot, to its end).
run_timed() {
  "$program" "$@" >"$root/timed.out" 2>&1 &
  local runner=$! begun_ms
  begun_ms=$(awk -v t="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print int($20 * 1000 / t) }' \
    "/proc/$runner/stat")
  wait "$runner"
  code=$?
  lasted=$(($(awk '{ print int($1 * 1000) }' /proc/uptime) - begun_ms))
  said=$(cat "$root/timed.out")
}
# One 5000 ms wait, beside its own start and end, which --version shows.
run_timed --version
started_ms=$lasted
run_timed --quit
check "--quit beside a silent lock holder ends with 1" [ "$code" -eq 1 ]
took_ms "--quit beside a lock holder that takes no messages, from its start to its end" \
  "$lasted" $((5000 + started_ms + slack_ms)) 5000
check "and says so" has "holds its lock but takes no messages" "$said"

# A stopped instance takes the message but cannot end; let go on, it ends
# as asked.
use_case stopped
start
check "the program runs" wait_for_line "$startup_line"
stop_own "$pid"
said=$("$program" --quit --lang de 2>&1)
code=$?
let_go_own "$pid"
check "--quit beside a stopped instance ends with 1" [ "$code" -eq 1 ]
check "and says so in the language asked for" has "nicht binnen 5 s" "$said"
check "let go on, the instance ends as asked" wait_for_end "$pid" 60
check "with 0" [ "${code:-}" -eq 0 ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
