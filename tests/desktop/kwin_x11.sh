#!/usr/bin/env bash
# The real program under KDE's window manager (kwin_x11, four workspaces,
# compositing off to spare a loaded machine): the character is on every
# workspace from its first showing, after Hide and Bring back (from the
# test API, and by a second start) and after a restart; it
# never demands attention, never takes the focus, stays off the task bar
# and pager, above other windows, in the corner where the program put it,
# and never becomes the active window, even clicked and left alone on the
# screen. The About box opens on the workspace the user is on, with the
# focus.
#   kwin_x11.sh PATH-TO-quillop X11_PROBE
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
probe=$2
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((25600 + $$ % 1400))}
xvfb_session

private_session_bus
mkdir -p "$XDG_CONFIG_HOME"
printf '[Desktops]\nNumber=4\nRows=1\n' >"$XDG_CONFIG_HOME/kwinrc"
KWIN_COMPOSE=N window_manager kwin_x11
four() { xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q "= 4$"; }
check "KWin has four workspaces" within 60 four

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')
states() { xprop -id "$(window)" _NET_WM_STATE; }
# Above, off the task bar and pager, asking for every workspace and not
# for attention, not focused.
kept() {
  local got
  got=$(states)
  grep -q _NET_WM_STATE_ABOVE <<<"$got" && grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$got" &&
    grep -q _NET_WM_STATE_SKIP_PAGER <<<"$got" && ! grep -q DEMANDS_ATTENTION <<<"$got" &&
    xprop -id "$(window)" _NET_WM_DESKTOP | grep -q "= 4294967295$" && not_active
}
on_workspaces() {  # on_workspaces N...: the character goes along to each
  local n
  for n in "$@"; do
    switch_workspace "$n" >/dev/null && shown || { echo "not on workspace $((n + 1))" >&2; return 1; }
  done
}
hide() { http POST /test/command '{"id":305}'; within 10 gone; }

use_case kwin
export QT_QPA_PLATFORM=xcb
start --test --scale 3
check "the program runs" wait_for_line ", port $port"
check "mapped" within 60 shown
check "first showing: above, off the task bar and pager, every workspace, no attention, no focus" \
  within 10 kept
if ! kept; then states; fi
check "first showing: on every workspace" on_workspaces 1 2 3 0
check "in the corner, where the program put it" \
  eval 'anchor_is $((screen_w - 96 / 4 - 63)) "$screen_h" && where_put'
[ -z "${SHOT_DIR:-}" ] || import -window root "$SHOT_DIR/kwin_first.png"

check "hidden from the test API" hide
http POST /test/command '{"id":305}'
check "brought back from the test API" within 10 shown
check "after Bring back: kept as before, no attention" within 10 kept
check "after Bring back: on workspace 2 too" on_workspaces 1
check "hidden again" hide
"$program" --port "$port" >/dev/null 2>&1
check "brought back by a second start" within 10 shown
check "after the second start: kept as before, no attention" within 10 kept
check "after the second start: on workspace 3 too" on_workspaces 2

"$program" --quit >/dev/null
check "it ends" wait_for_end "$pid"
start --test --scale 3
check "started again on workspace 3" wait_for_line ", port $port" 60 2
check "mapped again" within 60 shown
check "after a restart: kept as before, no attention" within 10 kept
check "after a restart: on workspace 1 too" on_workspaces 0
read -r ax ay < <(anchor_now)
check "clicked, and the last other window closed: never the active window" \
  never_active_after_click "$ax" "$ay"
about_box_on_workspace 2 "$probe"
"$program" --quit >/dev/null
check "it ends again" wait_for_end "$pid"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
