#!/usr/bin/env bash
# The character dragged with a real mouse to each edge of the screen under a
# real window manager (openbox, or xfwm4 with its compositor as Xfce starts
# it): let go, it stays where the drag held it, as far as the drag lets it
# go (21 image pixels in from the sides, 58 below the top, the bottom), on
# the X server as in the program and in the stored place; started again it
# stands there. It starts in the corner a quarter inch and 21 image pixels
# in from the right, on the bottom. Moved by the window manager (Alt+drag)
# far past each edge, it is kept inside as a drag keeps it before the place
# is stored, and a new start brings it back there.
#   drop_x11.sh WINDOW-MANAGER PATH-TO-quillop X11_PROBE
# Each edge's places go to standard output, and with SHOT_DIR set there too
# (places_WINDOW-MANAGER.txt, with a picture of the screen at each edge).
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

wm=$1
program=$2
probe=$3
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((31000 + $$ % 1000))}
xvfb_session

case $wm in
  openbox) window_manager openbox --sm-disable ;;
  xfwm4)
    private_session_bus
    NO_AT_BRIDGE=1 window_manager xfwm4
    ;;
  *) echo "usage: drop_x11.sh openbox|xfwm4 PATH-TO-quillop X11_PROBE" >&2; exit 2 ;;
esac

# A program that stops answering is a fault to find: at the first failed
# check while it does not answer, its threads' stacks and the X server's
# view go to the run's output with its log.
held_pid=
# What the sanitizers report goes there, not to the null device, and to
# the run's output at its end.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$root/sanitizer
export UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$root/sanitizer
eval "each_$(declare -f check)"
check() {
  local before=$failed
  each_check "$@"
  ((failed == before)) || report_hold
}
report_hold() {
  [ -n "${pid:-}" ] && [ "$pid" != "$held_pid" ] && own_child "$pid" || return 0
  curl -s -m 5 -o /dev/null "http://127.0.0.1:$port/test/state" && return 0
  held_pid=$pid
  echo "--- the program ($pid) does not answer; its threads:" >&2
  local task
  for task in /proc/"$pid"/task/*; do
    echo "${task##*/} $(cat "$task/comm" 2>/dev/null) $(cut -d' ' -f3 "$task/stat" 2>/dev/null)" \
      "$(cat "$task/wchan" 2>/dev/null)" >&2
  done
  timeout 60 gdb -p "$pid" -batch -ex 'thread apply all bt' </dev/null 2>&1 |
    grep -E '^(Thread|#)' >&2
  xwininfo -root -tree >&2
  echo "--- its log:" >&2
  cat "$log" >&2
  cat "$root"/sanitizer.* 2>/dev/null >&2
}

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')
numbers() { sed -n "s/.*\"$1\":\[\([-0-9,]*\)\].*/\1/p" <<<"$body" | tr , ' '; }
# The feet as the program has them, and as the X server has the window
# (its corner, the picture's cell in it, the feet 32 and 92 image pixels in).
program_feet() {
  http GET /test/state
  read -r feet_x feet_y < <(numbers anchor)
  read -r cell_x cell_y < <(numbers cell)
  scale=$(sed -n 's/.*"u":\([0-9]*\).*/\1/p' <<<"$body")
}
screen_feet() {
  program_feet
  read -r left top _ < <(window_box "$(window)")
  screen_x=$((left + cell_x + 32 * scale))
  screen_y=$((top + cell_y + 92 * scale))
}
feet_at() {  # feet_at X Y: the program and the X server agree on them
  screen_feet
  [ "$feet_x $feet_y" = "$1 $2" ] && [ "$screen_x $screen_y" = "$1 $2" ]
}
settled() {
  screen_feet
  [ "$screen_x $screen_y" = "$feet_x $feet_y" ]
}
stored() { cat "$XDG_DATA_HOME/Quillop/desktop.json" 2>/dev/null; }
# The place alone: the document also changes for other reasons, and a store
# of the move before may land late.
stored_changed() { [ "$(stored_pixels)" != "$before" ]; }
stored_pixels() {  # the stored place in pixels of the whole screen
  stored | tr -d ' \r\n' | sed -n 's/.*"place":{[^}]*"x":\([-0-9.e]*\),"y":\([-0-9.e]*\).*/\1 \2/p' |
    awk -v w="$screen_w" -v h="$screen_h" '{ printf "(%.1f,%.1f) x %s y %s", $1 * w, $2 * h, $1, $2 }'
}

use_case "drop-$wm"
export QT_QPA_PLATFORM=xcb
start --test
check "the program runs" wait_for_line ", port $port"
check "the window is mapped" within 60 shown
program_feet
corner_x=$((screen_w - 96 / 4 - 21 * scale))
check "it starts in the corner ($corner_x, $screen_h), on the X server too" \
  within 10 feet_at "$corner_x" "$screen_h"

shots=${SHOT_DIR:-}
report() {
  echo "$1"
  [ -z "$shots" ] || echo "$1" >>"$shots/places_$wm.txt"
}
[ -z "$shots" ] || : >"$shots/places_$wm.txt"
report "$wm, ${screen_w}x$screen_h, scale $scale: start ($feet_x,$feet_y)"

# drag EDGE POINTER_X POINTER_Y WANT_X WANT_Y: a drag by the body (30 image
# pixels above the feet) that ends with the pointer at that point.
drag() {
  local edge=$1 to_x=$2 to_y=$3 want_x=$4 want_y=$5
  program_feet
  local grip_x=$feet_x grip_y=$((feet_y - 30 * scale))
  "$probe" move "$grip_x" "$grip_y"
  check "$edge: the body is under the hand" within 10 under_hand "$probe"
  "$probe" button down
  for step in 1 2 3 4; do
    "$probe" move $((grip_x + (to_x - grip_x) * step / 4)) $((grip_y + (to_y - grip_y) * step / 4))
  done
  check "$edge: held at ($want_x, $want_y)" within 10 feet_at "$want_x" "$want_y"
  local held="program ($feet_x,$feet_y) X server ($screen_x,$screen_y)"
  [ -z "$shots" ] || import -window root "$shots/${wm}_held_${edge// /_}.png" 2>/dev/null
  before=$(stored_pixels)
  "$probe" button up
  check "$edge: the place is stored" within 10 stored_changed
  # The program has chosen again by the time the place is stored; the X
  # server has the window where the program put it soon after.
  check "$edge: the window stands where the program put it" within 10 settled
  report "$edge: held $held; dropped program ($feet_x,$feet_y) X server ($screen_x,$screen_y)"
  check "$edge: dropped where it was held" feet_at "$want_x" "$want_y"
  [ -z "$shots" ] || import -window root "$shots/${wm}_dropped_${edge// /_}.png" 2>/dev/null
}

mid_x=$((screen_w / 2))
mid_y=$((screen_h * 5 / 9))
grip=$((30 * scale))
drag right $((screen_w - 1)) $((mid_y - grip)) $((screen_w - 21 * scale)) "$mid_y"
drag top "$mid_x" 0 "$mid_x" $((58 * scale))
drag left 0 $((mid_y - grip)) $((21 * scale)) "$mid_y"
drag bottom "$mid_x" $((screen_h - 1)) "$mid_x" "$screen_h"
drag "bottom right" $((screen_w - 1)) $((screen_h - 1)) $((screen_w - 21 * scale)) "$screen_h"

"$program" --quit >/dev/null
check "it ends" wait_for_end "$pid"
start --test
check "started again" wait_for_line ", port $port" 60 2
check "mapped again" within 60 shown
check "where it was dropped last" within 10 feet_at $((screen_w - 21 * scale)) "$screen_h"
screen_feet
report "after a new start: program ($feet_x,$feet_y) X server ($screen_x,$screen_y)"

# wm_move EDGE POINTER_DX POINTER_DY AXIS LIMIT: the window manager moves the
# window (Alt+drag by the body) far past an edge. The feet are kept inside
# as a drag's steps keep them before the place is stored: at the limit on
# that axis, inside on the other, in the program, on the X server and in
# the stored place.
wm_move() {
  local edge=$1 dx=$2 dy=$3 axis=$4 limit=$5
  program_feet
  before=$(stored_pixels)
  alt_drag $((feet_x - 8 * scale)) $((feet_y - 30 * scale)) "$dx" "$dy"
  check "$edge (window manager): the place is stored" within 10 stored_changed
  check "$edge (window manager): the window stands where the program put it" within 10 settled
  local at=$feet_x
  [ "$axis" = y ] && at=$feet_y
  report "$edge (window manager): program ($feet_x,$feet_y) X server ($screen_x,$screen_y), stored $(stored_pixels)"
  check "$edge (window manager): the feet at $axis $limit" [ "$at" = "$limit" ]
  check "$edge (window manager): inside the work area" \
    eval '((feet_x >= 21 * scale && feet_x <= screen_w - 21 * scale &&
            feet_y >= 58 * scale && feet_y <= screen_h))'
  check "$edge (window manager): stored where the feet are" \
    stored_at "$feet_x" "$feet_y" "$screen_w" "$screen_h"
}
far=$((screen_w + screen_h))
# Each move changes the place, so that a new store shows.
wm_move top 0 -$far y $((58 * scale))
wm_move left -$far 0 x $((21 * scale))
wm_move bottom 0 $far y "$screen_h"
wm_move "bottom right" $far $far x $((screen_w - 21 * scale))
check "bottom right (window manager): on the bottom too" [ "$feet_y" = "$screen_h" ]
wm_move "top again" 0 -$far y $((58 * scale))
"$program" --quit >/dev/null
check "it ends again" wait_for_end "$pid"
start --test
check "started once more" wait_for_line ", port $port" 60 3
check "mapped once more" within 60 shown
check "where the window manager's move left it last" \
  within 10 feet_at $((screen_w - 21 * scale)) $((58 * scale))
"$program" --quit >/dev/null
check "it ends once more" wait_for_end "$pid"

cat "$root"/sanitizer.* 2>/dev/null >&2
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
