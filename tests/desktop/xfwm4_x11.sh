#!/usr/bin/env bash
# The real program under Xfce's window manager (xfwm4, its compositor on as
# Xfce starts it, on a session bus of the test's own): the window stands
# where the program puts it from its first map on, not where xfwm4 would
# keep a window of its size on the screen, and again after Hide and Bring
# back and after a start at another size; it starts in the corner, where
# what it draws is on the monitor, and a new size stands where the old one
# stood; it is on every workspace, also after Hide and Bring back and after
# a restart; a move xfwm4 makes ends as the program's own drag. It never
# becomes the active window, even clicked and left alone on the screen; the
# About box opens on the workspace the user is on, with the focus.
#   xfwm4_x11.sh PATH-TO-quillop X11_PROBE
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
probe=$2
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((30800 + $$ % 1400))}
xvfb_session

private_session_bus

# No accessibility bus: nothing of it would outlive the test's own bus.
NO_AT_BRIDGE=1 window_manager xfwm4

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')
# Where the X server has the window: left top right bottom.
on_screen() {
  local x y w h
  read -r x y w h < <(window_box "$(window)")
  echo "$x $y $((x + w)) $((y + h))"
}
numbers() { sed -n "s/.*\"$1\":\[\([-0-9,]*\)\].*/\1/p" <<<"$body" | tr , ' '; }
# Where the program put it, from its own state; the picture's box follows
# from the window, the cell (where the picture starts in it) and the scale.
put() {
  http GET /test/state
  read -r put_left put_top put_right put_bottom < <(numbers window)
  read -r cell_x cell_y < <(numbers cell)
  scale=$(sed -n 's/.*"u":\([0-9]*\).*/\1/p' <<<"$body")
}
stands_where_put() {  # stands_where_put WHEN
  local got
  got=$(on_screen)
  put
  if [ "$got" != "$put_left $put_top $put_right $put_bottom" ]; then
    echo "$1: the program put the window at $put_left $put_top $put_right $put_bottom," \
      "xfwm4 has it at $got" >&2
    return 1
  fi
}
feet_at() {  # feet_at X Y: the program put the feet there
  put
  local feet_x=$((put_left + cell_x + 32 * scale)) feet_y=$((put_top + cell_y + 92 * scale))
  [ "$feet_x $feet_y" = "$1 $2" ] ||
    { echo "the feet at $feet_x $feet_y, scale $scale, not at $1 $2" >&2; return 1; }
}
# What it draws (the frame's box of pixels that are not transparent, placed
# in the window) is on the monitor; the arms may reach past the part a
# clamp keeps inside, but not in the corner.
drawn_on_monitor() {
  put
  curl -s -m 10 -o "$root/frame.png" "http://127.0.0.1:$port/test/frame.png" || return 1
  local w h x y
  IFS='x+' read -r w h x y < <(convert "$root/frame.png" -alpha extract -format '%@' info:)
  ((put_left + x >= 0 && put_top + y >= 0 && put_left + x + w <= screen_w &&
    put_top + y + h <= screen_h)) ||
    { echo "drawn at $((put_left + x)) $((put_top + y)), $w x $h" >&2; return 1; }
}
# The corner: a quarter inch and 21 image pixels in from the right, on the
# bottom.
corner_x=$((screen_w - 96 / 4 - 21 * 3))

use_case xfwm4
export QT_QPA_PLATFORM=xcb
start --test
check "the program runs" wait_for_line ", port $port"
check "the window is mapped" within 60 shown
check "at its first map it stands where the program put it" stands_where_put "first map"
check "in the corner" feet_at "$corner_x" "$screen_h"
check "what it draws there is on the monitor" drawn_on_monitor
check "a window that reaches past the screen (xfwm4 would pull it in)" [ "$put_bottom" -gt "$screen_h" ]
import -window root "$root/first_map.png"
cp "$root/first_map.png" "${SHOT_DIR:-$root}/xfwm4_first_map.png" 2>/dev/null

there_on() { switch_workspace "$1" && shown; }  # there_on N
check "on workspace 2 the character is there too" there_on 1
http POST /test/command '{"id":305}'
check "Hide" within 10 gone
http POST /test/command '{"id":305}'
check "Bring back" within 10 shown
check "back where the program put it" stands_where_put "after Bring back"
check "still in the corner" feet_at "$corner_x" "$screen_h"
check "after Hide and Bring back it goes along to workspace 1" there_on 0

# Moved by xfwm4 (Alt+drag): the feet follow, the place is stored and a
# click later leaves it there; it never takes the focus.
read -r ax ay < <(anchor_now)
alt_drag "$ax" $((ay - 120)) -400 -300
check "Alt+drag: the feet follow the window" within 10 anchor_is $((ax - 400)) $((ay - 300))
check "which stays where xfwm4 put it" stands_where_put "after Alt+drag"
check "and the place is stored" stored_at $((ax - 400)) $((ay - 300)) "$screen_w" "$screen_h"
xdotool mousemove $((ax - 400)) $((ay - 420)) click 1
http GET /test/state
http GET /test/state
check "a click later leaves it there" eval 'anchor_is $((ax - 400)) $((ay - 300)) && stands_where_put click'
check "it never took the focus" not_active
check "clicked, and the last other window closed: never the active window" \
  never_active_after_click $((ax - 400)) $((ay - 300))
about_box_on_workspace 1 "$probe"

# Large, stored, and started again: the first map of a larger window.
http POST /test/command '{"id":202}'
large_put() { put; [ "$scale" = 4 ]; }
check "Large" within 10 large_put
"$program" --quit >/dev/null
check "it ends" wait_for_end "$pid"
start --test
check "started again at Large" wait_for_line ", port $port" 60 2
check "mapped again" within 60 shown
check "at the first map of the Large window it stands where put" stands_where_put "Large"
check "Large stands where Medium stood" feet_at $((ax - 400)) $((ay - 300))
check "after a restart it goes along to workspace 3" there_on 2
"$program" --quit >/dev/null
check "it ends again" wait_for_end "$pid"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
