#!/usr/bin/env bash
# What the program starts on a real X server (Xvfb): the browser opener
# gets the environment the user started the program with, not the toolkit
# settings the program made for itself; in a session without a bus the
# program starts none of its own, also when another user's socket lies at
# the runtime folder's "bus"; a bus the session registered only on the
# display is used; without a runtime folder, the toolkit takes the
# program's own and the terminal shows the program's lines only; and
# nothing it started outlives it.
#   children_x11.sh PATH-TO-quillop TRAY_HOST BUS_HOST
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
tray_host=$2
bus_host=$3
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((32600 + $$ % 150))}
xvfb_session

# A tray host docks the icon, so the program reaches its tray (and asks the
# session bus about panels) soon. One for each case, as a panel's session.
start_tray_host() {
  [ -n "${tray_pid:-}" ] && kill "$tray_pid" && wait "$tray_pid" 2>/dev/null
  "$tray_host" >"$root/tray-$1.out" 2>&1 &
  tray_pid=$!
  pids+=("$tray_pid")
  within 60 grep -q ready "$root/tray-$1.out"
}

mkdir -p "$root/bin"
# The opener writes down what it got, whole or not at all.
cat >"$root/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\\n' "\$@" >"$root/opener.args"
ulimit -Sn >"$root/opener.nofile"
env >"$root/opener.tmp" && mv "$root/opener.tmp" "$root/opener.env"
EOF
chmod +x "$root/bin/xdg-open"

state_has() {
  http GET /test/state
  has "$1" "$body"
}
# Processes that carry this case's mark: the program and whatever it started.
marked() {
  grep -lsxF -z "QUILLOP_CASE=$case_mark" /proc/[0-9]*/environ | cut -d/ -f3
}
nothing_marked() { [ -z "$(marked)" ]; }
only_program_marked() { [ "$(marked)" = "$pid" ]; }

# --- "Open settings": the opener gets the user's environment
use_case opener
check "a tray host runs" start_tray_host opener
case_mark=$root/opener
# The user chose scaling and said nothing of the platform; the program sets
# both for itself, and raises its descriptor limit for its web server.
(ulimit -Sn 1000 && exec env -u QT_QPA_PLATFORM QT_ENABLE_HIGHDPI_SCALING=1 \
  QUILLOP_CASE="$case_mark" PATH="$root/bin:$PATH" \
  "$program" --port "$port" --no-intro --test >/dev/null 2>&1) &
pid=$!
started+=("$pid")
check "the program runs" wait_for_line "$startup_line"
http POST /test/command '{"id":301}'
check "the opener runs" within 10 [ -s "$root/opener.env" ]
check "on the settings page's address" [ "$(cat "$root/opener.args")" = "http://127.0.0.1:$port/" ]
opened=$(cat "$root/opener.env")
check "with the user's scaling" grep -qx "QT_ENABLE_HIGHDPI_SCALING=1" <<<"$opened"
check "without the program's platform choice" bash -c '! grep -q "^QT_QPA_PLATFORM=" <<<"$1"' _ "$opened"
check "without the program's event loop choice" bash -c '! grep -q "^QT_NO_GLIB=" <<<"$1"' _ "$opened"
check "with the rest of what the user set" grep -qx "QUILLOP_CASE=$case_mark" <<<"$opened"
check "with the descriptor limit the program was started with" \
  [ "$(cat "$root/opener.nofile")" = 1000 ]
"$program" --quit >/dev/null
check "the program ends" wait_for_end "$pid"
check "nothing it started is left running" within 10 nothing_marked

# --- Started where the session names no runtime folder (a root shell, a
# container): the toolkit takes the program's own, so the terminal shows
# the program's lines only; a second start and --quit find the program in
# that folder; the opener gets no runtime folder the user did not have.
use_case no-runtime
export QT_QPA_PLATFORM=xcb
check "a tray host runs" start_tray_host no-runtime
own_tmp=$root/no-runtime/tmp
mkdir -m 700 "$own_tmp"
folder=$own_tmp/quillop-$(id -u)
without_runtime=(env -u XDG_RUNTIME_DIR TMPDIR="$own_tmp" PATH="$root/bin:$PATH")
rm -f "$root/opener.env"
# script(1) gives the program a terminal, and frames what it saw with lines
# of its own.
"${without_runtime[@]}" script -qfec "'$program' --port $port --no-intro --test" \
  "$root/no-runtime/tty" >/dev/null 2>&1 &
pid=$!
started+=("$pid")
check "without a runtime folder the program runs" wait_for_line "$startup_line"
check "the terminal shows the program's own line only" \
  [ "$(tr -d '\r' <"$root/no-runtime/tty" | grep -v '^Script ')" = \
    "Quillop: settings page at http://127.0.0.1:$port/" ]
check "the toolkit made no runtime folder of its own" \
  [ -z "$(find "$own_tmp" -maxdepth 1 -name 'runtime-*')" ]
check "the program takes messages in its own folder" test -S "$folder/Quillop.sock"
http POST /test/command '{"id":301}'
check "the opener runs" within 10 [ -s "$root/opener.env" ]
check "and gets no runtime folder the user did not have" \
  bash -c '! grep -q "^XDG_RUNTIME_DIR=" "$1"' _ "$root/opener.env"
"${without_runtime[@]}" "$program" --port "$((port + 300))" --no-intro >/dev/null 2>&1
check "a second start ends with 0" [ $? -eq 0 ]
check "and brings the first back" wait_for_line "shell: asked to come back" 60
"${without_runtime[@]}" "$program" --quit >/dev/null
check "--quit finds it and it ends" [ $? -eq 10 ]
check "the program ends" wait_for_end "$pid"
check "its lock and socket are gone" \
  eval '[ ! -e "$folder/Quillop.lock" ] && [ ! -e "$folder/Quillop.sock" ]'

# --- No session bus: the program starts none, and leaves nothing behind
use_case no-bus
export QT_QPA_PLATFORM=xcb
check "a tray host runs" start_tray_host no-bus
case_mark=$root/no-bus
rm -f "$root/opener.env"
env -u DBUS_SESSION_BUS_ADDRESS QUILLOP_CASE="$case_mark" PATH="$root/bin:$PATH" \
  "$program" --port "$port" --no-intro --test >/dev/null 2>&1 &
pid=$!
started+=("$pid")
check "without a bus the program runs" wait_for_line "$startup_line"
check "its icon is in the tray" within 60 state_has '"tray_adds":1'
check "and it runs alone: no bus of its own" only_program_marked
http POST /test/command '{"id":301}'
check "the opener runs" within 10 [ -s "$root/opener.env" ]
check "and gets no bus address the user did not have" \
  bash -c '! grep -q "^DBUS_SESSION_BUS_ADDRESS=" "$1"' _ "$root/opener.env"
"$program" --quit >/dev/null
check "the program ends" wait_for_end "$pid"
check "nothing it started is left running" within 10 nothing_marked

# --- Another user's socket at the runtime folder's "bus": libdbus refuses
# it and would start a bus of its own; the program starts none.
use_case foreign-bus
export QT_QPA_PLATFORM=xcb
check "a tray host runs" start_tray_host foreign-bus
case_mark=$root/foreign-bus
/usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
  "$XDG_RUNTIME_DIR/bus"
chown 65534:65534 "$XDG_RUNTIME_DIR/bus"
env -u DBUS_SESSION_BUS_ADDRESS QUILLOP_CASE="$case_mark" \
  "$program" --port "$port" --no-intro --test >/dev/null 2>&1 &
pid=$!
started+=("$pid")
check "beside another user's bus socket the program runs" wait_for_line "$startup_line"
check "its icon is in the tray" within 60 state_has '"tray_adds":1'
check "and it runs alone: no bus of its own" only_program_marked
check "the log says the socket is not used" \
  grep -qF "bus: $XDG_RUNTIME_DIR/bus is no socket of this user's; not used" "$log"
"$program" --quit >/dev/null
check "the program ends" wait_for_end "$pid"
check "nothing it started is left running" within 10 nothing_marked

# --- A bus registered only on the display, as "dbus-launch --autolaunch"
# registers one (the panel's watcher on it): the program uses it, and
# starts none of its own.
machine_id=$(cat /var/lib/dbus/machine-id 2>/dev/null || cat /etc/machine-id 2>/dev/null)
if [ -n "$machine_id" ]; then
  use_case display-bus
  export QT_QPA_PLATFORM=xcb
  [ -n "${tray_pid:-}" ] && kill "$tray_pid" && wait "$tray_pid" 2>/dev/null
  tray_pid=""
  launched=$(env -u DBUS_SESSION_BUS_ADDRESS QUILLOP_CASE="$root/display-bus-own" \
    dbus-launch --autolaunch="$machine_id" --sh-syntax --close-stderr)
  display_bus=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';\$/\1/p" <<<"$launched")
  check "a bus is registered on the display" [ -n "$display_bus" ]
  DBUS_SESSION_BUS_ADDRESS=$display_bus "$bus_host" watcher >"$root/display-watcher.out" 2>&1 &
  pids+=($!)
  check "the panel's watcher is on it" within 60 grep -q ready "$root/display-watcher.out"
  case_mark=$root/display-bus
  env -u DBUS_SESSION_BUS_ADDRESS QUILLOP_CASE="$case_mark" \
    "$program" --port "$port" --no-intro --test >/dev/null 2>&1 &
  pid=$!
  started+=("$pid")
  check "the program runs" wait_for_line "$startup_line"
  check "its icon registers with the watcher on the display's bus" \
    within 60 grep -q '^item ' "$root/display-watcher.out"
  check "the log says which bus" grep -qF "bus: using the bus registered on the display" "$log"
  check "no tray host is missed" bash -c '! grep -qF "tray: no tray host" "$1"' _ "$log"
  check "and it runs alone: no bus of its own" only_program_marked
  "$program" --quit >/dev/null
  check "the program ends" wait_for_end "$pid"
  check "nothing it started is left running" within 10 nothing_marked
  # The display's bus and its dbus-launch go with the case.
  for own in $(grep -lsxF -z "QUILLOP_CASE=$root/display-bus-own" /proc/[0-9]*/environ | cut -d/ -f3); do
    kill "$own" 2>/dev/null
  done
else
  echo "no machine id: a bus cannot be registered on the display; that case is left out"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
