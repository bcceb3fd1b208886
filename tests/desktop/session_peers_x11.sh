#!/usr/bin/env bash
# A session manager or a session bus that never answers, or that another
# user serves, never holds the start or the quit: the program leaves it
# unused, says so in the log, starts, answers and quits with 0, and leaves
# its runtime folder empty. The toolkit would wait on either for ever.
#   session_peers_x11.sh PATH-TO-quillop
set -uo pipefail

program=$1
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=$((26600 + $$ % 600))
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
  within 10 [ -s "$ready" ] || { cat "$ready.err"; return 1; }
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
# Where a server run as another user can say it is ready.
chmod 711 "$root"
mkdir -m 1777 "$root/peers"

use_case sm-silent
export QT_QPA_PLATFORM=xcb
check "a session manager that never answers listens" peer silent "@$root/sm-silent"
SESSION_MANAGER="local/$host:@$root/sm-silent,unix/$host:$root/sm-silent" start
ends_cleanly "beside a session manager that never answers"
check "the log says it is not used" \
  grep -qF "session: the session manager at @$root/sm-silent is not answering; not used" "$log"

use_case sm-deaf
export QT_QPA_PLATFORM=xcb
check "a session manager that never accepts listens" peer deaf "$root/sm-deaf.sock"
SESSION_MANAGER="unix/$host:$root/sm-deaf.sock" start
ends_cleanly "beside a session manager that never accepts"
check "the log says it is not used" \
  grep -qF "session: the session manager at $root/sm-deaf.sock is not answering; not used" "$log"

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

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
