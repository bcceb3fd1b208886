#!/usr/bin/env bash
# The real program under a window manager that follows the desktop standard
# (openbox) and a compositor that draws shadows (picom, with the shadow
# lines of its sample configuration): the window stays out of task bars
# and pagers however it comes back (Hide, Bring back from the menu, a left
# click on the tray icon, a second start), a window switcher names it
# "Quillop", it is on every workspace, a move the window manager makes
# ends as the program's own drag, and no shadow box shows around its
# picture.
#   wm_x11.sh PATH-TO-quillop X11_PROBE
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
probe=$2
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((29400 + $$ % 1400))}
xvfb_session


window_manager openbox --sm-disable

use_case wm
export QT_QPA_PLATFORM=xcb
start --test --scale 3 --pos 960,1000
check "the program runs" wait_for_line ", port $port"

states() { xprop -id "$(window)" _NET_WM_STATE; }
off_taskbar() {  # both skip states and "above", as the window manager sees them
  local got
  got=$(states)
  grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$got" && grep -q _NET_WM_STATE_SKIP_PAGER <<<"$got" &&
    grep -q _NET_WM_STATE_ABOVE <<<"$got"
}
managed() { xprop -root _NET_CLIENT_LIST | grep -q "$(window)"; }

check "the window is mapped" within 10 shown
check "and managed by the window manager" within 10 managed
check "the first showing is off the task bar and pager" within 10 off_taskbar
check "a window switcher names it Quillop" \
  xprop -id "$(window)" WM_NAME _NET_WM_NAME | grep -qx '.*= "Quillop"'

hide() {
  http POST /test/command '{"id":305}'
  within 10 gone
}
# Each way back: Bring back from the menu, the tray icon's left click, a
# second start.
back_ways=(
  "menu:http POST /test/command {\"id\":305}"
  "tray click:http POST /test/command {\"id\":308}"
  "second start:$program --port $port"
)
for way in "${back_ways[@]}"; do
  name=${way%%:*}
  check "hidden ($name)" hide
  ${way#*:} >/dev/null 2>&1
  check "back after $name" within 10 shown
  check "after Hide and back ($name): still off the task bar and pager" within 10 off_taskbar
  if ! off_taskbar; then states; fi
done

# --- On every workspace: the character goes along when the user switches,
# also after Hide and Bring back and after a restart; the About box opens on
# the workspace the user is on.
there_on() { switch_workspace "$1" && shown; }  # there_on N
check "on workspace 2 the character is there too" there_on 1
check "and on workspace 1 again" there_on 0
check "hidden while on workspace 2" eval 'switch_workspace 1 && hide'
http POST /test/command '{"id":305}'
check "brought back there" within 10 shown
check "after Hide and Bring back it goes along to workspace 3" there_on 2
box_id() { xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "About Quillop": .*/\1/p' | head -n1; }
box_on() {  # box_on N: the About box shown, on workspace N
  local id
  id=$(box_id)
  [ -n "$id" ] && viewable "About Quillop" &&
    xprop -id "$id" _NET_WM_DESKTOP | grep -qx "_NET_WM_DESKTOP(CARDINAL) = $1"
}
since=$("$probe" time)
http POST /test/command '{"id":306}'
check "the About box opens on workspace 3, where the user is" within 10 box_on 2
check "with the focus" within 10 about_box_active
check "belonging to no window, at the server's time" about_box_as_dialog "$since"
"$probe" key Escape
check "and closes with Escape" within 10 eval '! viewable "About Quillop"'
"$program" --quit >/dev/null
check "it ends on workspace 3" wait_for_end "$pid"
start --test --scale 3 --pos 960,1000
check "started again there" wait_for_line ", port $port" 60 2
check "shown there" within 10 shown
check "after a restart it goes along to workspace 1" there_on 0

# --- Moved by the window manager (Alt+drag): once the move has settled the
# feet follow the window, the place is stored, and a click later leaves it
# there; past the edge the character comes back inside and onto the
# bottom, as after its own drag. It never takes the focus.
read -r ax ay < <(anchor_now)
alt_drag "$ax" $((ay - 120)) -400 -300
check "Alt+drag: the feet follow the window" within 10 anchor_is $((ax - 400)) $((ay - 300))
check "which stays where openbox put it" where_put
check "and the place is stored" stored_at $((ax - 400)) $((ay - 300)) 1920 1080
xdotool mousemove $((ax - 400)) $((ay - 420)) click 1
http GET /test/state
http GET /test/state
check "a click later leaves it there" eval 'anchor_is $((ax - 400)) $((ay - 300)) && where_put'
check "it never took the focus" not_active
check "clicked, and the last other window closed: never the active window" \
  never_active_after_click $((ax - 400)) $((ay - 300))
# How far openbox lets the window past the screen's edge is its own affair;
# at scale 3 the feet keep 63 px from the sides.
inside_on_bottom() {
  read -r fx fy < <(anchor_now)
  [ "$fy" = 1080 ] && ((fx > ax - 400 && fx >= 63 && fx <= 1857))
}
alt_drag $((ax - 400)) $((ay - 420)) 1500 374
check "Alt+drag to the right edge, near the bottom: inside and on the bottom" \
  within 10 inside_on_bottom
check "where the program put it" within 10 where_put
"$program" --quit >/dev/null
check "it ends" wait_for_end "$pid"
start --test --scale 3
check "started again" wait_for_line ", port $port" 60 3
check "it comes back to that place" within 10 eval 'shown && anchor_is "$fx" "$fy"'

# --- picom with shadows on: none outside the picture, the picture's own
# alpha and floor shadow kept.
cat >"$work/picom.conf" <<'EOF'
shadow = true;
shadow-radius = 7;
shadow-offset-x = -7;
shadow-offset-y = -7;
shadow-exclude = [
  "name = 'Notification'",
  "class_g = 'Conky'",
  "class_g ?= 'Notify-osd'",
  "class_g = 'Cairo-clock'",
  "_GTK_FRAME_EXTENTS@:c"
];
EOF
picom -c --config "$work/picom.conf" --backend xrender >"$work/picom.log" 2>&1 &
pids+=($!)
check "the window follows the compositor" \
  wait_for_line "a compositing manager blends the window" 60

# Window geometry on the screen: left, top, width, height.
read -r left top width height < <(window_box "$(window)")
shot=$root/picom.png
pixel() { convert "$shot" -format "%[hex:p{$1,$2}]" info:- | cut -c1-6; }
look() { import -window root "$shot"; }
mid_y=$((top + height / 2))
mid_x=$((left + width / 2))
# Once picom has painted its first frames, the picture stands out from the
# desktop beside it.
picture_painted() {
  look || return 1
  far=$(pixel $((left - 200)) "$mid_y")
  [ "$(pixel "$mid_x" $((top + 420)))" != "$far" ]
}
check "picom paints the window" within 60 picture_painted
check "no shadow left of the window" [ "$(pixel $((left - 4)) "$mid_y")" = "$far" ]
check "none above it" [ "$(pixel "$mid_x" $((top - 4)))" = "$(pixel "$mid_x" $((top - 200)))" ]
check "the transparent margin shows the desktop" [ "$(pixel $((left + 4)) "$mid_y")" = "$far" ]
check "the picture hides it" [ "$(pixel "$mid_x" $((top + 420)))" != "$far" ]
cp "$shot" "${SHOT_DIR:-$root}/picom_no_shadow.png" 2>/dev/null

# Without the hint picom draws its shadow box: the looks above can see one.
xprop -id "$(window)" -remove _GTK_FRAME_EXTENTS
shadow_shows() { look && [ "$(pixel $((left - 4)) "$mid_y")" != "$far" ]; }
check "without the hint the shadow shows (the look sees it)" within 60 shadow_shows
cp "$shot" "${SHOT_DIR:-$root}/picom_shadow_without_hint.png" 2>/dev/null

"$program" --quit >/dev/null
check "it ends" wait_for_end "$pid"
check "and leaves nothing in the runtime folder" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
