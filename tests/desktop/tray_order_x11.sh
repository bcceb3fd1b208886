#!/usr/bin/env bash
# Whichever starts first, the program or the panel, the user gets one tray
# icon, drawn for the panel's size. The program first, with an embedding
# (XEmbed) tray: a StatusNotifier panel that starts later on the session
# bus gets the program's item (its name, its pictures for every size, its
# menu, its clicks), and the embedded icon goes; when that panel leaves the
# embedding tray gets the icon back. A watcher that comes before its panel
# (a host registers later) takes the icon only once the host is there.
# Without any tray the no-tray hint is said, and goes when such a panel
# comes. Either way the first registration comes within 500 ms of the
# panel's watcher, or of the program's start-up line. Whatever the toolkit
# is told of a host as it makes its icon, and however late, a panel that is
# there gets one icon with the program's menu. An embedding tray with a
# large slot shows a drawing at its own size.
#   tray_order_x11.sh PATH-TO-quillop TRAY_HOST BUS_HOST
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
tray_host=$2
bus_host=$3
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((30000 + $$ % 1400))}
xvfb_session
private_session_bus

lacks() { ! has "$@"; }
lines() { grep -c "^$2\$" "$1" 2>/dev/null; }  # lines FILE TEXT: how many
has_lines() { [ "$(lines "$1" "$2")" -ge "$3" ]; }  # has_lines FILE TEXT COUNT
logged() { grep -qF -- "$1" "$log" 2>/dev/null; }
adds() { http GET /test/state; sed -n 's/.*"tray_adds":\([0-9]*\).*/\1/p' <<<"$body"; }
adds_are() { [ "$(adds)" = "$1" ]; }
# The program's own time from what called for its first offer to the offer.
offer_ms() { http GET /test/state; sed -n 's/.*"tray_offer_ms":\(-\{0,1\}[0-9]*\).*/\1/p' <<<"$body"; }
# The watcher's "first SINCE AT" line: SINCE, or AT.
first_since() { sed -n 's/^first \([0-9]*\) [0-9]*$/\1/p' "$1"; }
first_at() { sed -n 's/^first [0-9]* \([0-9]*\)$/\1/p' "$1"; }  # on the monotonic clock

# The icon in the embedding tray's first slot, at the screen's top left:
# the box around what differs from the slot's background, and how many
# colours (the drawing's seven and the background, none blended).
icon_drawn() {  # icon_drawn SIDE WIDTH HEIGHT
  local got
  import -window root "$root/screen.png" 2>/dev/null || return 1
  got=$(convert "$root/screen.png" -crop "$1x$1+0+0" +repage -trim -format "%w %h %k" info: \
    2>/dev/null)
  read -r width height colours <<<"$got"
  [ "$width $height" = "$2 $3" ] && [ "$colours" -le 8 ]
}

# --- The program and an embedding tray first; a StatusNotifier panel later.
use_case late_panel
export QT_QPA_PLATFORM=xcb
"$tray_host" 24 >"$root/tray.out" 2>&1 &
tray=$!
started+=($tray)
check "an embedding tray runs" within 60 has_lines "$root/tray.out" ready 1
start --test --lang en
check "the program runs" wait_for_line ", port $port"
check "the embedding tray docks the icon" within 60 has_lines "$root/tray.out" docked 1
check "drawn at the tray's 24 px" within 10 icon_drawn 24 24 22

"$bus_host" watcher >"$root/panel.out" 2>&1 &
panel=$!
started+=($panel)
check "a StatusNotifier panel starts later" within 60 has_lines "$root/panel.out" ready 1
check "and the program's item registers with it" within 60 grep -q '^item ' "$root/panel.out"
item=$(sed -n 's/^item //p' "$root/panel.out" | head -n1)
check "the embedded icon goes: one icon only" within 10 has_lines "$root/tray.out" undocked 1
check "the panel counts as a second showing" within 10 adds_are 2
check "which is logged" logged "tray: a StatusNotifier host shows the icon"
title=$(dbus-send --session --print-reply --dest="$item" /StatusNotifierItem \
  org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:Title)
check "the item's title is Quillop" grep -qF 'string "Quillop"' <<<"$title"
# A panel that looks the icon up by name gets the drawing for its size
# (Xfce's 16, 22, 24 and 32 px among them); one given pictures, sharp ones.
theme=$("$bus_host" theme "$item" 2)
check "the icon by name" grep -qx "name quillop-tray" <<<"$theme"
for side in 16 22 24 32; do
  check "at $side px as drawn" grep -qx "$side drawn" <<<"$theme"
done
check "at every size from 8 to 64 px as drawn" [ "$(grep -c '^[0-9]* drawn$' <<<"$theme")" = 57 ]
icons=$("$bus_host" icon "$item")
check "its pictures all sharp" [ "$(grep -c ' sharp$' <<<"$icons")" = 7 ]
menu=$("$bus_host" menu "$item")
check "its menu is the program's" grep -qx "About Quillop" <<<"$menu"
check "with the sound item" grep -qx "Sound off" <<<"$menu"
check "a pick in the panel's menu runs" "$bus_host" click "$item" "Sound off"
sound_on() {
  local got
  got=$("$bus_host" menu "$item")
  grep -qx "Sound on" <<<"$got"
}
check "and the menu follows" within 10 sound_on
check "a pick in a submenu runs" "$bus_host" click "$item" "5 minutes"
timer_runs() {
  local got
  got=$("$bus_host" menu "$item")
  grep -qx "  Pause" <<<"$got"
}
check "and the timer's items follow" within 10 timer_runs
http POST /test/command '{"id":305}'
hidden_look() {
  local got
  got=$("$bus_host" theme "$item" 4)
  grep -qx "name quillop-tray-hidden" <<<"$got"
}
check "the item shows the hidden state" within 10 hidden_look
http POST /test/command '{"id":305}'
check "the embedding tray does not get it back meanwhile" [ "$(lines "$root/tray.out" docked)" = 1 ]

# The panel leaves: the embedding tray gets the icon back.
kill "$panel"
wait "$panel" 2>/dev/null
check "the panel leaves: the embedding tray docks the icon again" \
  within 60 has_lines "$root/tray.out" docked 2
check "which is logged" logged "tray: the StatusNotifier watcher left"
check "drawn at the tray's 24 px again" within 10 icon_drawn 24 24 22

# A watcher whose host registers 2 s after it: the embedded icon stays
# until the host is there, then goes.
"$bus_host" watcher 2000 >"$root/panel2.out" 2>&1 &
panel=$!
started+=($panel)
check "a watcher comes, its host later" within 60 grep -q '^item ' "$root/panel2.out"
undocked_before_host=$(lines "$root/tray.out" undocked)
check "no host yet: the embedded icon stays" [ "$undocked_before_host" = 1 ]
check "the host registers" within 10 has_lines "$root/panel2.out" host 1
check "then the embedded icon goes" within 10 has_lines "$root/tray.out" undocked 2
"$program" --quit >/dev/null
check "ends" wait_for_end "$pid"
check "and leaves the runtime folder empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop" 2>/dev/null)" ]
kill "$panel" "$tray"
wait "$panel" "$tray" 2>/dev/null

# --- No tray at all: said once, in the log and a bubble; a StatusNotifier
# panel that starts then shows the icon, and the hint goes.
use_case no_tray
export QT_QPA_PLATFORM=xcb
start --test --lang en
check "without a tray the program runs" wait_for_line ", port $port"
no_tray_hint="Your panel has no tray for my symbol"
says() { http GET /test/state; has "$1" "$body"; }
check "no tray host is logged" wait_for_line "tray: no tray host" 60
check "and said in a bubble" within 10 says "$no_tray_hint"
"$bus_host" watcher >"$root/panel3.out" 2>&1 &
panel=$!
started+=($panel)
check "a StatusNotifier panel comes and takes the item" \
  within 60 grep -q '^item ' "$root/panel3.out"
check "which is logged" wait_for_line "tray: a StatusNotifier host shows the icon" 60
since=$(first_since "$root/panel3.out")
own=$(offer_ms)
echo "program first: registered ${since} ms after the watcher owned its name (the program's own time ${own} ms)"
check "program first: registered within 500 ms of the watcher's name" [ "${since:-99999}" -le 500 ]
check "and the program's own time for it within 500 ms" [ "${own:--1}" -ge 0 -a "${own:--1}" -le 500 ]
hint_gone() { http GET /test/state; lacks "$no_tray_hint" "$body"; }
check "the hint has gone" within 10 hint_gone
check "one showing" has '"tray_adds":1' "$body"
"$program" --quit >/dev/null
check "ends" wait_for_end "$pid"
kill "$panel"
wait "$panel" 2>/dev/null

# --- The panel first: its watcher registers the program's first item
# within 500 ms of the program's start-up line, as the program's clock has
# the line and the watcher's the registration.
use_case panel_first
export QT_QPA_PLATFORM=xcb
"$bus_host" watcher >"$root/first.out" 2>&1 &
panel=$!
started+=($panel)
check "panel first: the panel runs" within 60 has_lines "$root/first.out" ready 1
start --test --lang en
check "panel first: the program runs" wait_for_line ", port $port"
check "panel first: its item registers" within 60 grep -q '^item ' "$root/first.out"
http GET /test/state
took=$(after "$(state_ms started_line_ms "$body")" "$(on_clock "$(first_at "$root/first.out")" "$body")")
own=$(state_ms tray_offer_ms "$body")
echo "panel first: registered ${took} ms after the start-up line (the program's own time ${own} ms)"
check "panel first: registered within 500 ms of the start-up line" in_bounds "$took" 500 0
check "and the program's own time for it within 500 ms" [ "${own:--1}" -ge 0 -a "${own:--1}" -le 500 ]
"$program" --quit >/dev/null
check "panel first: ends" wait_for_end "$pid"
check "panel first: one registration" [ "$(grep -c '^item ' "$root/first.out")" = 1 ]
kill "$panel"
wait "$panel" 2>/dev/null

# --- A busy login: the bus answers the questions whether a host is there
# in turn as given (milliseconds, ":no" a no although one is), the first 3 s
# late and the next at once, the reverse, and a toolkit told of no host.
# Each time one icon, with the program's menu.
for answers in 3000,0 0,3000 0:no,0 3000:no,0; do
  what="answers $answers"
  use_case "answers_${answers//[,:]/_}"
  export QT_QPA_PLATFORM=xcb
  "$bus_host" watcher --answers "$answers" >"$root/$answers.out" 2>&1 &
  panel=$!
  started+=($panel)
  check "$what: the panel runs" within 60 has_lines "$root/$answers.out" ready 1
  start --test --lang en
  check "$what: the program runs" wait_for_line ", port $port"
  check "$what: the bus was asked" within 60 grep -q '^asked 1$' "$root/$answers.out"
  check "$what: an item registers" within 60 grep -q '^item ' "$root/$answers.out"
  item=$(sed -n 's/^item //p' "$root/$answers.out" | head -n1)
  program_menu() {
    local got
    got=$("$bus_host" menu "$item")
    grep -qx "About Quillop" <<<"$got"
  }
  check "$what: with the program's menu" within 10 program_menu
  check "$what: one showing" within 10 adds_are 1
  "$program" --quit >/dev/null
  check "$what: ends" wait_for_end "$pid"
  check "$what: one item registered" [ "$(grep -c '^item ' "$root/$answers.out")" = 1 ]
  kill "$panel"
  wait "$panel" 2>/dev/null
done

# --- An embedding tray whose slots are far larger than any drawing: the
# largest drawing (32 px) at its own size, not enlarged into a blur.
use_case large_slot
export QT_QPA_PLATFORM=xcb
"$tray_host" 128 >"$root/large.out" 2>&1 &
started+=($!)
check "a tray with 128 px slots runs" within 60 has_lines "$root/large.out" ready 1
start --test --lang en
check "the program runs" wait_for_line ", port $port"
check "the tray docks the icon" within 60 has_lines "$root/large.out" docked 1
check "the 32 px drawing, unscaled, in the 128 px slot" within 10 icon_drawn 128 32 28
"$program" --quit >/dev/null
check "ends" wait_for_end "$pid"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
