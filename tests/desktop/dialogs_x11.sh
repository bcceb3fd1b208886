#!/usr/bin/env bash
# The program's dialogs under a window manager (openbox): the About box
# keeps the keys and repaints the toolkit asked for while another window is
# in front and once it is in front again, and Escape closes it; chosen from
# the menu the program draws, it has the focus too; Return as it opens
# closes it, in English and German, and the licence button takes the keys
# once Tab gives it the focus; with the About box or
# the menu open, every way to end the program (--quit,
# SIGTERM, SIGINT, SIGHUP, the session manager's end of the session, the
# menu's and the test API's quit) ends it the usual way: saved, its runtime
# files gone, exit code 0; so does the X server going away under it. The
# program joins the session manager while its start's save waits on a
# stalled disk.
#   dialogs_x11.sh PATH-TO-quillop X11_PROBE SESSION_HOST HELD_CALLS
set -uo pipefail
# xwininfo prints the German title ("Über Quillop") as UTF-8 only in such a locale.
export LC_ALL=C.UTF-8
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
probe=$2
session_host=$3
hold_library=$4
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((31000 + $$ % 1400))}
xvfb_session

window_manager openbox --sm-disable

box_title="About Quillop"
box_id() {  # the About box of the program started last
  local id
  for id in $(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"$box_title\": .*/\1/p"); do
    xprop -id "$id" _NET_WM_PID | grep -qx ".* = $pid" && echo "$id" && return
  done
}
box_shown() { window_info "$(box_id)" | grep -q "IsViewable"; }
box_gone() { ! box_shown; }
active_is() {  # active_is WINDOW
  local active
  active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$active" ] && [ $((active)) = $(($1)) ]
}
# What any client asked the server for on the box: the toolkit's keys,
# repaints and focus must be among them.
box_hears_keys() {
  local wanted
  [ -n "$1" ] || return 1  # xwininfo would wait for a click
  wanted=$(window_info "$1" -events | sed -n '/Someone wants/,/Do not propagate/p')
  has KeyPress "$wanted" && has Exposure "$wanted" && has FocusChange "$wanted"
}
away_has() {  # away_has WORD
  http GET /test/state
  grep -q "\"away\":\[[^]]*\"$1\"" <<<"$body"
}
not_away_for() { ! away_has "$1"; }
menu_open() {
  http GET /test/state
  has '"menu":true' "$body"
}

# --- The About box while another window comes to the front and goes
use_case keys
export QT_QPA_PLATFORM=xcb
start --test --lang en
check "the program runs" wait_for_line "$startup_line"
http POST /test/command '{"id":306}'
check "the About box opens" within 10 box_shown
box=$(box_id)
check "and is the active window" within 10 active_is "$box"
# The character leaves for a full-screen window once the watch has seen it
# in front, and comes back once the watch has seen the box in front again.
cover() {
  "$probe" cover >"$root/cover.out" 2>&1 &
  cover=$!
  started+=("$cover")
  within 10 away_has fullscreen
}
uncover() {
  kill "$cover"
  wait "$cover" 2>/dev/null
  within 10 active_is "$box" && within 10 not_away_for fullscreen
}
check "a full-screen window comes to the front" cover
check "the box is in front again, and the watch has seen it" uncover
check "the box in front keeps its events" box_hears_keys "$box"
check "the full-screen window again" cover
check "the box behind it keeps its events" box_hears_keys "$box"
check "the box in front once more" uncover
check "and still keeps its events" box_hears_keys "$box"
"$probe" key Escape
check "Escape closes it" within 10 box_gone
# Chosen from the menu the program draws, the box belongs to no window and
# carries the time of the choice, and the window manager gives it the focus.
read -r ax ay < <(anchor_now)
xdotool mousemove "$ax" $((ay - 120))
check "the character is under the hand" within 10 under_hand "$probe"
xdotool click 3
check "a right click on the character opens its menu" within 30 menu_open
since=$("$probe" time)
for key in Up Up Up Return; do "$probe" key "$key"; done  # About, above Hide and Quit
check "About from the menu opens the box with the focus" within 30 about_box_active
check "belonging to no window, at the time of the choice" about_box_as_dialog "$since"
"$probe" key Escape
check "Escape closes it again" within 10 box_gone
http POST /test/quit '{"now":true}'
check "the program ends" wait_for_end "$pid" || kill -KILL "$pid"

# --- Keys from the box's opening, in each language: Return closes it, and
# the licence list was never shown; Tab takes the focus to the licence
# button, where Return opens the list and Space closes it; Escape closes the
# box. The list shown makes the box taller.
watch_box() {  # the open box's heights go to heights.out
  box=$(box_id)
  [ -n "$box" ] || return 1
  "$probe" heights "$box" >"$root/$lang/heights.out" 2>&1 &
  started+=($!)
  within 10 grep -qx ready "$root/$lang/heights.out"
}
heights() { grep -x '[0-9]*' "$root/$lang/heights.out"; }
list_shown() { [ "$(heights | tail -n1)" -gt "$(heights | head -n1)" ]; }
list_hidden() { [ "$(heights | tail -n1)" = "$(heights | head -n1)" ]; }
box_opens() {
  http POST /test/command '{"id":306}'
  within 10 box_shown && within 10 active_is "$(box_id)" && watch_box
}
for lang in en de; do
  use_case "$lang"
  export QT_QPA_PLATFORM=xcb
  box_title=$([ "$lang" = de ] && echo "Über Quillop" || echo "About Quillop")
  start --test --lang "$lang"
  check "$lang: the program runs" wait_for_line "$startup_line"
  check "$lang: the box opens with the focus" box_opens
  [ -n "${QUILLOP_SCREENSHOTS:-}" ] && import -window root "$QUILLOP_SCREENSHOTS/about-open-$lang.png"
  "$probe" key Return
  check "$lang: Return closes it" within 10 box_gone
  check "$lang: the licence list was never shown" \
    within 10 eval '[ "$(heights | wc -l)" = 1 ] && grep -qx gone "$root/$lang/heights.out"'
  check "$lang: the box opens again" box_opens
  "$probe" key Tab
  "$probe" key Return
  check "$lang: Tab, then Return opens the list" within 10 list_shown
  check "$lang: and leaves the box open" box_shown
  "$probe" key space
  check "$lang: Space closes the list" within 10 list_hidden
  if [ -n "${QUILLOP_SCREENSHOTS:-}" ]; then
    "$probe" key Return
    within 10 list_shown && import -window root "$QUILLOP_SCREENSHOTS/about-keys-$lang.png"
  fi
  "$probe" key Escape
  check "$lang: Escape closes the box" within 10 box_gone
  http POST /test/quit '{"now":true}'
  check "$lang: the program ends" wait_for_end "$pid" || kill -KILL "$pid"
done
box_title="About Quillop"

# --- Every way to end the program, with the About box or the menu open
"$session_host" "$root/session.address" >"$root/session.out" 2>"$root/session.err" &
session_pid=$!
started+=("$session_pid")
check "the session manager listens" within 60 [ -s "$root/session.address" ]

open_about() {
  http POST /test/command '{"id":306}'
  within 10 box_shown && return
  # What there was instead, for the failure's reader.
  echo "command 306 answered: ${body:-nothing}" >&2
  grep -F "web: port" "$log" >&2
  xwininfo -root -tree | grep -F '"About Quillop"' >&2
  return 1
}
open_menu() {
  http POST /test/menu '{"on":true}'
  within 10 menu_open
}
# Each way ends the program with PID; `asked` is set to what answered.
end_by() {  # end_by WAY PID
  case $1 in
    --quit) "$program" --quit >/dev/null 2>&1; asked=$? ;;
    SIGTERM | SIGINT | SIGHUP) kill -s "${1#SIG}" "$2"; asked=0 ;;
    session) kill -USR1 "$session_pid"; asked=0 ;;
    menu) http POST /test/command '{"id":307}'; asked=$body ;;
    test-api) http POST /test/quit '{}'; asked=$body ;;
  esac
}
expected_answer() {  # what the asking side hears
  case $1 in
    --quit) echo 10 ;;
    menu | test-api) echo '{"ok":true}' ;;
    *) echo 0 ;;
  esac
}
# --quit's own wait: every way to end the program has no longer than that.
quit_wait_ms=5000
saved_at() { stat -c %.9Y "$XDG_DATA_HOME/Quillop/$1" 2>/dev/null; }
# Looked at anew on each try.
registered_more_than() { [ "$(grep -c registered "$root/session.out")" -gt "$1" ]; }
# The sanitizers' runtime, where the program has one, must load first.
sanitizer=$(ldd "$program" | awk '/libasan/ {print $3}')
preload="${sanitizer:+$sanitizer }$hold_library"

for dialog in about menu; do
  for way in --quit SIGTERM SIGINT SIGHUP session menu test-api; do
    what="$way with the $dialog open"
    use_case "end-$dialog-${way#--}"
    export QT_QPA_PLATFORM=xcb
    joined=$(grep -c registered "$root/session.out")
    if [ "$way" = session ]; then
      # The start's save is held in its rename, as on a disk that stalls.
      touch "$root/hold"
      LD_PRELOAD=$preload QUILLOP_HOLD_RENAME=/desktop.json QUILLOP_HOLD_FLAG=$root/hold \
        SESSION_MANAGER=$(cat "$root/session.address") start --test --lang en
    else
      start --test --lang en
    fi
    wait_for_line "$startup_line" || { check "$what: the program runs" false; kill -KILL "$pid"; continue; }
    if [ "$way" = session ]; then
      check "$what: the program joins the session while its start's save waits on the disk" \
        within 10 registered_more_than "$joined"
      rm -f "$root/hold"
      check "$what: the start's save is done" within 10 saved_at desktop.json
    fi
    before=$(saved_at desktop.json)
    "open_$dialog" || { check "$what: it opens" false; kill -KILL "$pid"; continue; }
    asked_at=$(mono_ns)
    end_by "$way" "$pid"
    if wait_for_end "$pid" 60; then
      took_ms=$(( ($(mono_ns) - asked_at) / 1000000 ))
      echo "$what: ended after $took_ms ms"
      check "$what: ends with 0" [ "$code" = 0 ]
      # --quit's answer 10 says it ended within that wait, timed from the
      # asking, which this clock cannot see: it starts with --quit's own
      # start.
      [ "$way" = --quit ] ||
        check "$what: within --quit's wait" [ "$took_ms" -le "$quit_wait_ms" ]
      case $way in
        SIG*) took_ms "$what: the program's own end from the signal" \
          "$(ended_in_order_ms)" "$whole_end_ms" ;;
      esac
    else
      check "$what: the program ends" false
      kill -KILL "$pid"
    fi
    check "$what: the asking side hears $(expected_answer "$way")" \
      [ "$asked" = "$(expected_answer "$way")" ]
    check "$what: the settings were saved" [ "$(saved_at desktop.json)" != "$before" ]
    check "$what: the runtime folder is empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
  done
done
check "the session manager saw the program save and leave" \
  grep -qx saved "$root/session.out"
check "and was never told it had not saved" [ "$(grep -c "not saved" "$root/session.out")" -eq 0 ]

# --- The X server goes away under it, as a session without a session
# manager ends: the same usual end, with the About box open
use_case display-gone
export QT_QPA_PLATFORM=xcb
own_display=$DISPLAY
check "a second X server starts" x_server xvfb2.log Xvfb -noreset -screen 0 1280x800x24 -nolisten tcp
xvfb2=$x_server_pid
start --test --lang en
check "on a display of its own the program runs" wait_for_line "$startup_line"
check "the About box opens there" open_about
before=$(saved_at desktop.json)
kill "$xvfb2"
check "the display gone, the program ends" wait_for_end "$pid" || kill -KILL "$pid"
check "with 0" [ "${code:-}" = 0 ]
check "the settings were saved" [ "$(saved_at desktop.json)" != "$before" ]
check "the runtime folder is empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
export DISPLAY=$own_display

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
