#!/usr/bin/env bash
# The screen changes under the running program (openbox, tint2 as a panel
# that comes late): the character stands on a panel that starts after it,
# 30 or 80 px high, once the work area has settled, and goes back down when
# the panel goes. Without a stored place, or with one on the bottom, it
# stands on the bottom; a place stored higher up keeps its share of the
# work area. It vanishes and comes back when it moves, and nothing shows
# when its place stays (a panel at the top). What is stored stays what the
# user chose. A drag the user holds through a change keeps the character in
# the hand until the drop. Last, a change of the screen's resolution where
# the X server can make one (Xorg's dummy driver).
#   display_change_x11.sh PATH-TO-quillop X11_PROBE
# With SHOT_DIR set, pictures of the screen with each panel go there.
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
probe=$2
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((23000 + $$ % 1000))}
xvfb_session
window_manager openbox --sm-disable

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')
shots=${SHOT_DIR:-$root}
numbers() { sed -n "s/.*\"$1\":\[\([-0-9,]*\)\].*/\1/p" <<<"$body" | tr , ' '; }
field() { sed -n "s/.*\"$1\":\([^,}]*\).*/\1/p" <<<"$body"; }
# The feet as the program has them, and as the X server has the window.
screen_feet() {
  http GET /test/state
  read -r feet_x feet_y < <(numbers anchor)
  read -r cell_x cell_y < <(numbers cell)
  scale=$(field u)
  read -r left top _ < <(window_box "$(window)")
  screen_x=$((left + cell_x + 32 * scale))
  screen_y=$((top + cell_y + 92 * scale))
}
feet_at() {  # feet_at X Y: out, and the program and the X server agree on them
  shown && screen_feet && [ "$feet_x $feet_y" = "$1 $2" ] && [ "$screen_x $screen_y" = "$1 $2" ]
}
ms() { echo $(($(mono_ns) / 1000000)); }
work_bottom() { xprop -root _NET_WORKAREA | awk -F'[=,]' '{print $3 + $5}'; }
work_top() { xprop -root _NET_WORKAREA | awk -F'[=,]' '{print $3 + 0}'; }
handled() { http GET /test/state && [ "$(field display_change_ms)" = -1 ]; }
stored_place() {
  tr -d ' \r\n' <"$XDG_DATA_HOME/Quillop/desktop.json" 2>/dev/null | sed -n 's/.*"place":\({[^}]*}\).*/\1/p'
}
stored_fractions() { stored_place | sed -n 's/.*"x":\([-0-9.e]*\),"y":\([-0-9.e]*\).*/\1 \2/p'; }

panel_pid=
panel() {  # panel HEIGHT [top]: tint2 starts, and the window manager has made room for it
  local height=$1 where=${2:-bottom}
  cat >"$work/tint2rc" <<EOF
# Background 1: a panel to see on the pictures
rounded = 0
border_width = 0
background_color = #3a6ea5 100
border_color = #000000 0
panel_background_id = 1
panel_items = C
panel_size = 100% $height
panel_position = $where center horizontal
panel_layer = top
panel_dock = 0
strut_policy = follow_size
autohide = 0
time1_format = %H:%M
EOF
  tint2 -c "$work/tint2rc" >"$work/tint2.log" 2>&1 &
  panel_pid=$!
  pids+=("$panel_pid")
  if [ "$where" = top ]; then
    within 20 eval '[ "$(work_top)" = "$height" ]'
  else
    within 20 eval '[ "$(work_bottom)" = $((screen_h - height)) ]'
  fi
}
panel_gone() {
  [ -n "$panel_pid" ] || return 0
  kill "$panel_pid" 2>/dev/null
  wait "$panel_pid" 2>/dev/null
  panel_pid=
  within 20 eval '[ "$(work_top) $(work_bottom)" = "0 $screen_h" ]'
}
# Unmaps and maps of the character window from now on, as the X server
# tells them. A property set on the window tells when xev listens.
watch_maps() {
  [ -n "${watcher:-}" ] && kill "$watcher" 2>/dev/null
  : >"$work/maps"
  xev -id "$(window)" -event structure -event property 2>/dev/null |
    grep --line-buffered -o '^[A-Za-z]*Notify' >"$work/maps" &
  watcher=$!
  pids+=("$watcher")
  listening() {
    xprop -id "$(window)" -f _QUILLOP_WATCH 8s -set _QUILLOP_WATCH on
    grep -q PropertyNotify "$work/maps"
  }
  within 10 listening
}
unmapped() { grep -q UnmapNotify "$work/maps"; }
# step NAME WANT_X WANT_Y: the feet come there on the program and on the X
# server. The time from the work area's change until the program has them
# there goes to the report.
step() {
  local name=$1 from took
  from=$(ms)
  until anchor_is "$2" "$3" || (($(ms) - from > 20000)); do sleep 0.02; done
  took=$(($(ms) - from))
  check "$name: the feet at ($2, $3)" within 20 feet_at "$2" "$3"
  echo "$name: the feet at ($feet_x, $feet_y) $took ms after the work area changed"
}

use_case display
export QT_QPA_PLATFORM=xcb
start --test
check "the program runs" wait_for_line ", port $port"
check "the window is mapped" within 20 shown
screen_feet
corner_x=$((screen_w - 96 / 4 - 21 * scale))
check "it starts in the corner, on the bottom" within 10 feet_at "$corner_x" "$screen_h"

# --- No stored place: onto the panel and back down, vanishing on the way.
for height in 30 80; do
  watch_maps
  check "a $height px panel takes the bottom" panel "$height"
  step "$height px panel" "$corner_x" $((screen_h - height))
  check "$height px panel: it vanished and came back" unmapped
  import -window root "$shots/panel_$height.png" 2>/dev/null
  check "$height px panel: no place stored" [ -z "$(stored_place)" ]
  watch_maps
  check "the $height px panel goes" panel_gone
  step "$height px panel gone" "$corner_x" "$screen_h"
  check "$height px panel gone: it vanished and came back" unmapped
done

# --- A panel at the top leaves the feet where they are: nothing shows.
watch_maps
check "a panel takes the top" panel 30 top
sees_top() { http GET /test/state && [ "$(numbers work)" = "0 30 $screen_w $screen_h" ]; }
check "the program sees the work area below it" within 20 sees_top
check "the top panel's change is handled" within 20 handled
check "top panel: nothing leaves" eval '[ "$(field away)" = "[]" ] && [ "$(field moment)" = false ]'
check "top panel: the feet stay" feet_at "$corner_x" "$screen_h"
check "top panel: the window stayed mapped" eval '! unmapped'
check "the top panel goes" panel_gone
check "its going is handled" within 20 handled

# grab_and_hold X Y: the user takes the character by its body and holds
# it with the feet at (X, Y); the button stays down. The hand waits for
# the body: a character that has just come back is still appearing, and a
# press where it is not yet drawn goes through the window.
grab_and_hold() {
  screen_feet
  local grip_x=$feet_x grip_y=$((feet_y - 30 * scale)) step
  "$probe" move "$grip_x" "$grip_y"
  check "the body is under the hand at ($grip_x, $grip_y)" within 10 under_hand "$probe"
  "$probe" button down
  for step in 1 2 3 4; do
    "$probe" move $((grip_x + ($1 - feet_x) * step / 4)) $((grip_y + ($2 - feet_y) * step / 4))
  done
  check "held at ($1, $2)" within 10 feet_at "$1" "$2"
}
drop() {
  local before
  before=$(stored_place)
  "$probe" button up
  check "dropped: the place is stored" within 10 eval '[ "$(stored_place)" != "$before" ]'
}
# at_fractions W H: the feet where the stored fractions put them in a work
# area of W x H from 0, 0.
at_fractions() {
  local fx fy
  read -r fx fy < <(stored_fractions)
  feet_at "$(awk -v f="$fx" -v s="$1" 'BEGIN { printf "%d", s * f + 0.5 }')" \
    "$(awk -v f="$fy" -v s="$2" 'BEGIN { printf "%d", s * f + 0.5 }')"
}

# --- Stored on the bottom (y 1.0) with the panel there: down when it goes,
# up again when it comes; the stored place never changes.
mid_x=$((screen_w / 2))
check "an 80 px panel again" panel 80
step "80 px panel, in the corner" "$corner_x" $((screen_h - 80))
grab_and_hold "$mid_x" $((screen_h - 80))
drop
chosen=$(stored_place)
check "stored on the bottom: y 1" eval '[ "$(stored_fractions | cut -d" " -f2)" = 1 ]'
check "the panel goes" panel_gone
step "stored y 1, panel gone" "$mid_x" "$screen_h"
check "panel 80 again" panel 80
step "stored y 1, panel back" "$mid_x" $((screen_h - 80))
check "the stored place is what the user chose" [ "$(stored_place)" = "$chosen" ]

# --- Stored higher up: the same share of the work area, whatever its height.
grab_and_hold "$mid_x" 600
drop
chosen=$(stored_place)
check "the panel goes once more" panel_gone
check "stored at y 600 of 1000, panel gone: the same share of 1080" \
  within 20 at_fractions "$screen_w" "$screen_h"
echo "stored $(stored_fractions), panel gone: the feet at ($feet_x, $feet_y)"
check "panel 30" panel 30
check "the same share of 1050" within 20 at_fractions "$screen_w" $((screen_h - 30))
echo "stored $(stored_fractions), 30 px panel: the feet at ($feet_x, $feet_y)"
check "still the place the user chose" [ "$(stored_place)" = "$chosen" ]
check "the 30 px panel goes" panel_gone
check "back at the share of 1080" within 20 at_fractions "$screen_w" "$screen_h"

# --- A drag held through a panel's coming: the change waits for the drop.
# The program's own clock says when 400 ms have passed since the change;
# two pictures shown after that mean ticks came and held it.
grab_and_hold "$mid_x" "$screen_h"
before=$(stored_place)
check "a panel comes during the drag" panel 80
check "the program has the change" within 20 eval \
  'http GET /test/state && [ "$(field display_change_ms)" -gt 400 ]'
updates=$(field updates)
wiggle=0
two_pictures_later() {
  wiggle=$((1 - wiggle))  # the held character follows the hand, and is drawn
  "$probe" move $((mid_x + wiggle)) $((screen_h - 30 * scale))
  http GET /test/state && (($(field updates) >= updates + 2))
}
check "pictures come while it is held" within 20 two_pictures_later
check "still in the hand, with the change pending" eval \
  '[ "$(field dragging)" = true ] && [ "$(field display_change_ms)" -gt 400 ] &&
   [ "$(numbers anchor)" = "$((mid_x + wiggle)) $screen_h" ]'
check "nothing stored during the drag" [ "$(stored_place)" = "$before" ]
"$probe" button up
check "the drop stores the place" within 10 eval '[ "$(stored_place)" != "$before" ]'
check "and the character stands on the panel" within 20 feet_at $((mid_x + wiggle)) $((screen_h - 80))
check "the change is handled" within 20 handled
check "the panel goes at last" panel_gone

"$program" --quit >/dev/null
check "it ends" wait_for_end "$pid"

# --- The screen's resolution. Xvfb's is fixed; Xorg's dummy driver changes it.
if ! xorg_dummy_session; then
  echo "no X server here can change its resolution: none tried"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi
window_manager openbox --sm-disable
output=$(xrandr | awk '/ connected/ { print $1; exit }')
resolution() {  # resolution W H: the X server's screen takes that size
  local height=$2
  xrandr --output "$output" --mode "$1x$2" &&
    within 20 eval '[ "$(work_top) $(work_bottom)" = "0 $height" ]'
}
use_case resolution
export QT_QPA_PLATFORM=xcb
start --test
check "the program runs on Xorg" wait_for_line ", port $port"
check "and is mapped" within 20 shown
for size in "1600 900" "1280 720" "1920 1080"; do
  read -r w h <<<"$size"
  check "the screen becomes $w x $h" resolution "$w" "$h"
  step "${w}x$h, no stored place" $((w - 96 / 4 - 21 * scale)) "$h"
done
# openbox moves a window off a screen that shrank back onto it: not the user.
check "the window manager's moves stored no place" [ -z "$(stored_place)" ]
grab_and_hold 960 600
drop
chosen=$(stored_place)
check "the screen becomes 1600 x 900 with a place stored" resolution 1600 900
check "the change is handled" within 20 handled
within 20 eval 'shown && [ "$(field away)" = "[]" ]'
screen_feet
echo "stored $(stored_fractions) at 1920 x 1080, screen 1600 x 900: the feet at ($feet_x, $feet_y)"
check "inside the smaller screen" eval '((feet_x <= 1600 - 21 * scale && feet_y <= 900))'
check "back to 1920 x 1080" resolution 1920 1080
step "back at 1920 x 1080: the stored place" 960 600
check "the stored place is still the user's" [ "$(stored_place)" = "$chosen" ]
"$program" --quit >/dev/null
check "it ends on Xorg" wait_for_end "$pid"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
