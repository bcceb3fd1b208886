#!/usr/bin/env bash
# What the program starts on a real X server (Xvfb): the browser opener
# gets the environment the user started the program with, not the toolkit
# settings the program made for itself; in a session without a bus the
# program starts none of its own, and nothing it started outlives it.
#   children_x11.sh PATH-TO-quillop TRAY_HOST
set -uo pipefail

program=$1
tray_host=$2
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=$((32600 + $$ % 150))
xvfb_session

# A tray host docks the icon, so the program reaches its tray (and asks the
# session bus about panels) soon. One for each case, as a panel's session.
start_tray_host() {
  [ -n "${tray_pid:-}" ] && kill "$tray_pid" && wait "$tray_pid" 2>/dev/null
  "$tray_host" >"$root/tray-$1.out" 2>&1 &
  tray_pid=$!
  pids+=("$tray_pid")
  within 10 grep -q ready "$root/tray-$1.out"
}

mkdir -p "$root/bin"
# The opener writes down what it got, whole or not at all.
cat >"$root/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\\n' "\$@" >"$root/opener.args"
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
# both for itself.
env -u QT_QPA_PLATFORM QT_ENABLE_HIGHDPI_SCALING=1 QUILLOP_CASE="$case_mark" \
  PATH="$root/bin:$PATH" "$program" --port "$port" --no-intro --test >/dev/null 2>&1 &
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
"$program" --quit >/dev/null
check "the program ends" wait_for_end "$pid"
check "nothing it started is left running" within 5 nothing_marked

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
check "its icon is in the tray" within 20 state_has '"tray_adds":1'
check "and it runs alone: no bus of its own" only_program_marked
http POST /test/command '{"id":301}'
check "the opener runs" within 10 [ -s "$root/opener.env" ]
check "and gets no bus address the user did not have" \
  bash -c '! grep -q "^DBUS_SESSION_BUS_ADDRESS=" "$1"' _ "$root/opener.env"
"$program" --quit >/dev/null
check "the program ends" wait_for_end "$pid"
check "nothing it started is left running" within 5 nothing_marked

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
