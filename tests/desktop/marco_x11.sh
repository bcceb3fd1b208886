#!/usr/bin/env bash
# The real program under MATE's window manager (marco), which keeps a new
# window wholly on the screen: the character starts in the corner at every
# size, where the window reaches past the screen, and again after Hide and
# Bring back; marco's own placement of the window being shown is never
# stored, while a move the user makes with marco (Alt+drag) is, and a new
# start brings it back there, also past the screen's edge. It is on every
# workspace, above other windows, off the task bar and pager, never focused,
# even clicked and left alone on the screen. The About box opens on the
# workspace the user is on, with the focus, and marco finds nothing wrong
# with it.
#   marco_x11.sh PATH-TO-quillop X11_PROBE
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
probe=$2
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((27000 + $$ % 1400))}
xvfb_session

# marco keeps its settings on the session bus (dconf).
private_session_bus
window_manager marco --no-composite

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')
numbers() { sed -n "s/.*\"$1\":\[\([-0-9,]*\)\].*/\1/p" <<<"$body" | tr , ' '; }
# The program's feet and window, and the window as the X server has it.
program_put() {
  http GET /test/state
  read -r feet_x feet_y < <(numbers anchor)
  read -r put_left put_top put_right put_bottom < <(numbers window)
}
on_screen() {
  local x y w h
  read -r x y w h < <(window_box "$(window)")
  echo "$x $y $((x + w)) $((y + h))"
}
# The feet at (X, Y) in the program, and the window where the program put
# it on the X server, both at once: marco's pull breaks one or the other.
stands_at() {  # stands_at X Y
  program_put
  [ "$feet_x $feet_y" = "$1 $2" ] && [ "$(on_screen)" = "$put_left $put_top $put_right $put_bottom" ]
}
no_place_stored() { ! grep -q '"place"' "$XDG_DATA_HOME/Quillop/desktop.json" 2>/dev/null; }
states() { xprop -id "$(window)" _NET_WM_STATE; }
kept_as_before() {  # above, off the task bar and pager, on every workspace, not focused
  local got
  got=$(states)
  grep -q _NET_WM_STATE_ABOVE <<<"$got" && grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$got" &&
    grep -q _NET_WM_STATE_SKIP_PAGER <<<"$got" &&
    xprop -id "$(window)" _NET_WM_DESKTOP | grep -q "= 4294967295" && not_active
}
hide() { http POST /test/command '{"id":305}'; within 10 gone; }
bring_back() { http POST /test/command '{"id":305}'; within 10 shown; }

# --- The corner at each size, with no place stored: a quarter inch and 21
# image pixels in from the right, on the bottom.
for size in 2 3 4; do
  use_case "marco-$size"
  export QT_QPA_PLATFORM=xcb
  mkdir -p "$XDG_DATA_HOME/Quillop"
  printf '{"size":%d}' "$size" >"$XDG_DATA_HOME/Quillop/desktop.json"
  corner_x=$((screen_w - 96 / 4 - 21 * size))
  start --test
  check "size $size: the program runs" wait_for_line ", port $port"
  check "size $size: mapped" within 60 shown
  check "size $size: in the corner ($corner_x, $screen_h), where the program put it" \
    within 10 stands_at "$corner_x" "$screen_h"
  check "size $size: the window reaches past the screen" [ "$put_bottom" -gt "$screen_h" ]
  [ -z "${SHOT_DIR:-}" ] || import -window root "$SHOT_DIR/marco_corner_$size.png"
  if [ "$size" = 3 ]; then
    check "hidden" hide
    check "brought back" bring_back
    check "back in the corner, where the program put it" \
      within 10 stands_at "$corner_x" "$screen_h"
    check "above, off the task bar and pager, on every workspace, not focused" kept_as_before
    switch_workspace 1 >/dev/null
    check "on workspace 2 too" shown
    switch_workspace 0 >/dev/null
    check "nothing stored of marco's placement" no_place_stored

    # A move the user makes with marco is stored, past the screen's edge too.
    alt_drag "$feet_x" $((feet_y - 30 * size)) -400 -300
    check "Alt+drag: the feet follow the window" \
      within 10 stands_at $((corner_x - 400)) $((screen_h - 300))
    check "and the place is stored" \
      stored_at $((corner_x - 400)) $((screen_h - 300)) "$screen_w" "$screen_h"
    alt_drag "$feet_x" $((feet_y - 30 * size)) -"$screen_w" 0
    check "Alt+drag past the left edge: kept inside, where the program put it" \
      within 10 stands_at $((21 * size)) $((screen_h - 300))
    check "and stored there" stored_at $((21 * size)) $((screen_h - 300)) "$screen_w" "$screen_h"
    check "still never focused" not_active
    check "clicked, and the last other window closed: never the active window" \
      never_active_after_click $((21 * size)) $((screen_h - 300))
    about_box_on_workspace 1 "$probe"
    check "marco finds nothing wrong with the About box" \
      eval '! grep -E "Invalid WM_TRANSIENT_FOR|Buggy client" "$work/marco.log" >&2'
    "$program" --quit >/dev/null
    check "it ends" wait_for_end "$pid"
    start --test
    check "started again" wait_for_line ", port $port" 60 2
    check "mapped again" within 60 shown
    check "back at the left edge, its window past the screen as the program put it" \
      within 10 stands_at $((21 * size)) $((screen_h - 300))
    [ -z "${SHOT_DIR:-}" ] || import -window root "$SHOT_DIR/marco_left_edge.png"
  fi
  "$program" --quit >/dev/null
  check "size $size: it ends" wait_for_end "$pid"
  [ "$size" = 3 ] || check "size $size: nothing stored of marco's placement" no_place_stored
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
