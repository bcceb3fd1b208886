#!/usr/bin/env bash
# A run's X server starts whatever other X servers the machine runs: with a
# socket held at the display the server would pick itself, and with a
# server that gives up when left to pick one (it is then given a free
# display, a few times over, and the run's output says so). The free
# display is one no lock file or socket names.
#   x_server_check.sh
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
source "$tools/xvfb_session.sh"

source "$(dirname "$0")/tool_checks.sh"

# hold N KIND: a socket at display N, as another X server holds it:
# "abstract", "file" or both.
hold() {
  local ready=$work/held.$1.$2
  python3 -c '
import os, signal, socket, sys, time
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
n, kinds, ready = sys.argv[1], sys.argv[2].split(","), sys.argv[3]
held = []
for kind in kinds:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(("\0" if kind == "abstract" else "") + "/tmp/.X11-unix/X" + n)
    s.listen(1)
    held.append(s)
open(ready, "w").write("held\n")
try:
    time.sleep(1000)
finally:
    if "file" in kinds:
        os.unlink("/tmp/.X11-unix/X" + n)' "$1" "$2" "$ready" &
  pids+=($!)
  for _ in $(seq 600); do [ -s "$ready" ] && return 0; sleep 0.05; done
  return 1
}
# A display that answers, and is not N.
answers_not_on() { [ -n "$1" ] && [ "$1" != ":$2" ] && DISPLAY=$1 xdpyinfo >/dev/null 2>&1; }

# session OUT [PATH]: a run's Xvfb, with PATH before the machine's; its
# display and then its output in OUT.
session() {
  mkfifo "$1.go"
  PATH=${2:+$2:}$PATH bash -c 'source "$1/xvfb_session.sh"
    xvfb_session >"$2.out"
    echo "$DISPLAY" >"$2"
    xdpyinfo >/dev/null && read -r _ <"$2.go"' session "$tools" "$1" &
  session_pid=$!
  pids+=("$session_pid")
}
# session_display OUT: the session's display, once it has one or has ended.
session_display() {
  while [ ! -s "$1" ] && kill -0 "$session_pid" 2>/dev/null; do sleep 0.05; done
  cat "$1" 2>/dev/null
}
# session_end OUT: the session goes on no longer, whether it waits or not.
session_end() { echo done 1<>"$1.go"; }

mkdir -p /tmp/.X11-unix
first=""
trap '[ -n "$first" ] && rm -f "/tmp/.X$first-lock"; xvfb_cleanup' EXIT
# The display a server left to pick would take: the lowest no one holds.
lowest=$(free_display 0)
hold "$lowest" abstract,file || check "a socket held at :$lowest" false
session "$work/held"
display=$(session_display "$work/held")
check "a socket held at :$lowest, the display a server would pick: the run has another" \
  answers_not_on "$display" "$lowest"
session_end "$work/held"

# An Xvfb that gives up when left to pick its display, and on the first
# TIMES displays it is given; the machine's Xvfb otherwise.
mkdir -p "$work/bin"
cat >"$work/bin/Xvfb" <<FAKE
#!/usr/bin/env bash
count=\$(cat "$work/starts" 2>/dev/null || echo 0)
echo \$((count + 1)) >"$work/starts"
if ((count < \$(cat "$work/times"))); then
  echo "_XSERVTransSocketUNIXCreateListener: ...SocketCreateListener() failed" >&2
  echo "_XSERVTransMakeAllCOTSServerListeners: server already running" >&2
  echo "Fatal server error: Cannot establish any listening sockets" >&2
  exit 1
fi
exec $(command -v Xvfb) "\$@"
FAKE
chmod +x "$work/bin/Xvfb"
for times in 1 3; do
  echo 0 >"$work/starts"
  echo "$times" >"$work/times"
  session "$work/gives-up-$times" "$work/bin"
  display=$(session_display "$work/gives-up-$times")
  check "Xvfb gives up $times times: the run has a display" answers_not_on "$display" none
  check "Xvfb gives up $times times: the run's output says where it started it" \
    grep -qx "starting Xvfb on $display, a display no X server holds (try $times of 5)" \
    "$work/gives-up-$times.out"
  session_end "$work/gives-up-$times"
done
cat "$work/gives-up-3.out"

# A free display is one that no lock file, socket file or abstract socket
# names: four free ones in a row, three of them then held.
from=600
until first=$(free_display "$from") && [ "$(free_display "$first")" = "$first" ] &&
  [ "$(free_display $((first + 1)))" = $((first + 1)) ] &&
  [ "$(free_display $((first + 2)))" = $((first + 2)) ] &&
  [ "$(free_display $((first + 3)))" = $((first + 3)) ]; do
  from=$((from + 4))
done
echo 99999 >"/tmp/.X$first-lock"
hold $((first + 1)) file
hold $((first + 2)) abstract
check "a lock file, a socket file and an abstract socket each hold a display" \
  [ "$(free_display "$first")" = $((first + 3)) ]
rm -f "/tmp/.X$first-lock"

checks_end
