#!/usr/bin/env bash
# Where the program's words go, and the About box through the test API:
# a second start from a terminal says so in one line, into a pipe nothing;
# the toolkit's own messages go to the terminal, never into quillop.log;
# the About box opened through the test API opens after its request is
# answered, leaves every other request answered, is not opened twice, and
# opens again once closed.
#   terminal_and_about.sh PATH-TO-quillop X11_PROBE
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
probe=$2
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((23400 + $$ % 600))}
xvfb_session

# --- Offscreen: the toolkit's messages and a second start
use_case offscreen
# script(1) gives the program a terminal, and frames what it saw with lines
# of its own.
script -qfec "'$program' --port $port --no-intro --test" "$root/first.tty" >/dev/null 2>&1 &
started+=($!)
check "the program runs" wait_for_line "$startup_line"
# Asked twice for the About box, the program raises the open one, which the
# offscreen platform answers with a message of its own.
http POST /test/command '{"id":306}'
http POST /test/command '{"id":306}'
raise_refused() { grep -qF "This plugin does not support raise()" "$root/first.tty"; }
check "the toolkit's message goes to the terminal" within 10 raise_refused
check "and not into quillop.log" bash -c '! grep -q "does not support" "$1"' _ "$log"
# The offscreen platform has no tray: no toolkit tray icon tries to connect
# to a signal it lacks (the icon would be made by now, once the bus had
# answered the program's first question).
check "no tray icon's failed connection on the terminal" \
  bash -c '! grep -qF "systemTrayWindowChanged" "$1"' _ "$root/first.tty"

script -qfec "'$program' --port $((port + 500))" "$root/tty.out" >/dev/null 2>&1
check "a second start from a terminal says so in one line" \
  [ "$(tr -d '\r' <"$root/tty.out" | grep -v '^Script ')" = \
    "Quillop: already running; its character comes back." ]
"$program" --port "$((port + 500))" >"$root/pipe.out" 2>&1
check "into a pipe it says nothing" [ ! -s "$root/pipe.out" ]
check "both brought the character back" wait_for_line "shell: asked to come back" 60 2
"$program" --quit >/dev/null
check "it ends on --quit" wait_for_end "${started[-1]}"

# --- On X: the About box through the test API
use_case about
export QT_QPA_PLATFORM=xcb
start --test --lang en
check "the program runs on X" wait_for_line "$startup_line"
about_mapped() {  # about_mapped 1|0: within 10 s
  for _ in $(seq 100); do
    [ "$("$probe" check "About Quillop" 5 5 | cut -d' ' -f1)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
about_windows() { xwininfo -root -children | grep -c '"About Quillop"'; }

# Held by the box's loop, the answer would not come before the box closes,
# which nothing here does: curl would give up after its 10 s, empty-handed.
asked=$(mono_ns)
http POST /test/command '{"id":306}'
echo "command 306 answered after $(( ($(mono_ns) - asked) / 1000000 )) ms"
check "command 306 is answered at once" [ "$body" = '{"ok":true}' ]
check "the About box opens" about_mapped 1
# Task lists and a top bar name and show the program by its window's class
# and icon: "Quillop", as the launcher's StartupWMClass, and the launcher's
# icon at each of its sizes; the character's window alike.
about=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "About Quillop": .*/\1/p' | head -n1)
for entry in "About box|$about" "character|$(window)"; do
  IFS='|' read -r name id <<<"$entry"
  class=$(xprop -id "$id" WM_CLASS)
  check "$name: the window class is Quillop" has 'WM_CLASS(STRING) = "Quillop", "Quillop"' "$class"
  sizes=$(xprop -id "$id" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x [0-9]*):.*/\1/p' | tr '\n' ' ')
  check "$name: the window's icon at the launcher's sizes" [ "$sizes" = "16 24 32 48 64 128 " ]
done
http GET /test/state
check "while it is open other requests are answered" has '"version":"0.2.1"' "$body"
http GET /api/info
check "the web API too" has '"firmware":"Quillop"' "$body"
http POST /test/command '{"id":306}'
check "a second 306 is answered" [ "$body" = '{"ok":true}' ]
sleep 0.3
check "and opens no second box" [ "$(about_windows)" = 1 ]
"$probe" close "About Quillop"
check "the box closes" about_mapped 0
http POST /test/command '{"id":306}'
check "306 after it closed opens it again" about_mapped 1
"$probe" close "About Quillop"
about_mapped 0
http POST /test/quit '{"now":true}'
check "the program ends" wait_for_end "$pid"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
