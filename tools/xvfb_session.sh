# Sourced by scripts that run the program on a real X server of their own.
# After `xvfb_session`, $work is a private folder (removed at exit), DISPLAY
# names a fresh Xvfb of 1920 x 1080, Qt uses it, and every pid the caller
# appends to `pids` is ended at exit.

source "$(dirname "${BASH_SOURCE[0]}")/own_children.sh"
pids=()
work=$(mktemp -d)
# An X server ended by SIGTERM removes its socket and lock, which one killed
# cannot; one that takes more than 2 s is killed all the same, so that a
# stopped run still ends at once.
xvfb_cleanup() {
  local pid end=$((${EPOCHREALTIME/[.,]/} + 2000000))
  kill_own TERM "${pids[@]}"
  for pid in "${pids[@]}"; do
    while own_child "$pid" && ((${EPOCHREALTIME/[.,]/} < end)); do sleep 0.05; done
  done
  kill_own KILL "${pids[@]}"
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap xvfb_cleanup EXIT

# A display number no X server holds: no lock file, and no socket in the
# file system or the abstract namespace. From FROM up, else from a number
# picked at random, so that runs beside each other seldom pick the same.
free_display() {  # free_display [FROM]
  local n=${1:-$((100 + RANDOM % 800))} last
  last=$((n + 100))
  for ((; n < last; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    awk -v path="@/tmp/.X11-unix/X$n" '$NF == path { found = 1 } END { exit !found }' \
      /proc/net/unix && continue
    echo "$n"
    return 0
  done
  return 1
}

# x_server_try NAME DISPLAY COMMAND [ARG...]: the X server started, on
# DISPLAY (":N") or on one it picks itself when that is empty; DISPLAY
# names it once it listens, x_server_pid is its process. Its output goes to
# $work/NAME.
x_server_try() {
  local out=$work/$1 file=$work/$1.display display=$2 server deadline=$((SECONDS + 60))
  shift 2
  rm -f "$file"
  exec 3>"$file"
  # -displayfd says when it listens, also on a display it is given.
  "$@" $display -displayfd 3 >>"$out" 2>&1 &
  server=$!
  exec 3>&-
  until [ -s "$file" ]; do
    if ! kill -0 "$server" 2>/dev/null || ((SECONDS >= deadline)); then
      kill -KILL "$server" 2>/dev/null
      wait "$server" 2>/dev/null
      return 1
    fi
    sleep 0.05
  done
  pids+=("$server")
  x_server_pid=$server
  export DISPLAY=":$(head -n1 "$file")"
  echo "$(basename "$1") listens on $DISPLAY"
}

# x_server NAME COMMAND [ARG...]: the X server started whatever other X
# servers the machine runs. Left to pick its display, a server gives up on
# one whose socket another holds; then a free one is picked here and given
# to it, a few times over.
x_server() {
  local name=$1 display try
  shift
  x_server_pid=""
  x_server_try "$name" "" "$@" && return 0
  for try in 1 2 3 4 5; do
    # Another cause (a driver, a module) is not a display's.
    grep -qE "server already running|listening sockets|socket to listen on" "$work/$name" ||
      return 1
    display=$(free_display) || return 1
    echo "$1 gave no display; its last words:"
    tail -n 4 "$work/$name" | sed 's/^/  /'
    echo "starting $1 on :$display, a display no X server holds (try $try of 5)"
    : >"$work/$name"
    x_server_try "$name" ":$display" "$@" && return 0
  done
  return 1
}

# -noreset: an X server resets when its last client leaves and drops every
# connection still being set up then. A run's short clients (xprop, xdotool)
# come and go beside a window manager or program just starting, whose
# connection the server would refuse; a desktop session never resets either.
xvfb_session() {  # xvfb_session [XVFB_OPTION...]
  if ! x_server xvfb.log Xvfb -noreset -screen 0 1920x1080x24 -nolisten tcp "$@"; then
    echo "Xvfb gave no display"
    cat "$work/xvfb.log"
    exit 1
  fi
  export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
  export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY
}

private_bus() {  # private_bus NAME: a bus of the caller's own, its address in $work/NAME
  exec 3>"$work/$1"
  dbus-daemon --session --nofork --nopidfile --print-address=3 >"$work/$1.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 600); do [ -s "$work/$1" ] && break; sleep 0.05; done
}
private_session_bus() {  # a session bus of the caller's own, its address exported
  private_bus bus
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

# xwininfo of one window. Given -id without an id, xwininfo waits for a
# click on a window, for ever: a window that went between its look-up and
# this (an id read empty) is a failed look instead.
window_info() {  # window_info ID [OPTION...]
  local id=$1
  shift
  [ -n "$id" ] || return 1
  xwininfo -id "$id" "$@"
}
# The window's left, top, width and height as the X server has them.
window_box() {  # window_box ID
  window_info "$1" |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF}
      END{print x, y, w, h}'
}

# The character window as the X server has it: titled Quillop and with a
# class, which the toolkit's hidden helper of the same title lacks.
window() {
  xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Quillop": ("[^)].*/\1/p' |
    head -n1
}
shown() {
  window_info "$(window)" 2>/dev/null | grep -q "Map State: IsViewable"
}
gone() { ! shown; }
# under_hand PROBE: the character has appeared and the pointer is over it,
# as the X server finds the window for a press. A character that has just
# come back is still appearing, and a press where it is not yet drawn goes
# through the window.
under_hand() {
  http GET /test/state && [[ $body == *'"moment":false'* ]] && "$1" over "$(window)" >/dev/null
}

# The user goes to workspace N of the window manager. A plain window left
# behind on the workspace before tells when the switch is done: the window
# manager has hidden it.
viewable() { xwininfo -name "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
hidden_away() { ! viewable "$1"; }
# Alt+drag, as a user moves a window through the window manager: from the
# screen point (X, Y) by (DX, DY), in steps.
# The pointer stops at the screen's edges.
alt_drag() {  # alt_drag X Y DX DY: by the character's body, once it is under the hand
  local k x y
  xdotool mousemove "$1" "$2"
  [ -z "${probe:-}" ] || within 10 under_hand "$probe"
  xdotool keydown alt mousedown 1
  for k in $(seq 10); do
    x=$(($1 + $3 * k / 10))
    y=$(($2 + $4 * k / 10))
    xdotool mousemove $((x < 0 ? 0 : x)) $((y < 0 ? 0 : y))
  done
  xdotool mouseup 1 keyup alt
}

# Where the program has the character's feet, from its test API.
anchor_now() {
  curl -s -m 10 "http://127.0.0.1:$port/test/state" |
    sed -n 's/.*"anchor":\[\([0-9-]*\),\([0-9-]*\)\].*/\1 \2/p'
}
anchor_is() { [ "$(anchor_now)" = "$1 $2" ]; }  # anchor_is X Y
# The stored place holds the feet at (X, Y) of a work area of W x H from 0, 0.
stored_at() {  # stored_at X Y W H
  local file=$XDG_DATA_HOME/Quillop/desktop.json
  [ -f "$file" ] || return 1
  tr -d ' \r\n' <"$file" | sed -n 's/.*"place":{[^}]*"x":\([-0-9.e]*\),"y":\([-0-9.e]*\).*/\1 \2/p' |
    awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" \
      '{ dx = $1 * w - x; dy = $2 * h - y; ok = NF == 2 && dx * dx < 0.25 && dy * dy < 0.25 }
       END { exit ok ? 0 : 1 }'
}
# The X server has the window where the program put it.
where_put() {
  local put got
  put=$(curl -s -m 10 "http://127.0.0.1:$port/test/state" |
    sed -n 's/.*"window":\[\([-0-9]*\),\([-0-9]*\),.*/\1 \2/p')
  got=$(window_box "$(window)" | cut -d' ' -f1,2)
  [ -n "$put" ] && [ "$put" = "$got" ]
}
not_active() {  # the window manager has not given the character the focus
  ! xprop -root _NET_ACTIVE_WINDOW | grep -q "$(window)"
}

switch_workspace() {  # switch_workspace N
  local left="left behind $RANDOM"
  xmessage -title "$left" -geometry +0+0 "$left" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do viewable "$left" && break; sleep 0.1; done
  wmctrl -s "$1"
  for _ in $(seq 300); do hidden_away "$left" && return 0; sleep 0.1; done
  echo "the window manager did not go to workspace $1" >&2
  return 1
}

window_manager() {  # window_manager COMMAND [ARG...]: started, and back once it runs
  local name manager deadline=$((SECONDS + 60))  # KWin under load starts slowly
  name=$(basename "$1")
  "$@" >"$work/$name.log" 2>&1 &
  manager=$!
  pids+=("$manager")
  while kill -0 "$manager" 2>/dev/null && ((SECONDS < deadline)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.05
  done
  echo "$name did not start"
  cat "$work/$name.log"
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "the X server on $DISPLAY does not answer"
    cat "$work/xvfb.log" "$work/xorg.out" 2>/dev/null
  fi
  exit 1
}

# The user clicks the character (at scale 3) while another window has the
# focus, then closes that window, the last one besides the character: the
# window manager never makes the character the active window. Every value
# _NET_ACTIVE_WINDOW takes is recorded until a window mapped after the close
# is managed, when the window manager has done all it does about the close.
never_active_after_click() {  # never_active_after_click FEET_X FEET_Y
  local other="other window $RANDOM" after="after the close $RANDOM" id spy other_pid after_pid
  local record=$work/active.$RANDOM
  xprop -root -spy _NET_ACTIVE_WINDOW >"$record" 2>&1 &
  spy=$!
  pids+=("$spy")
  managed_message "$other"
  other_pid=$message_pid id=$message_id
  xdotool mousemove "$1" $(($2 - 120)) click 1
  kill "$other_pid"
  for _ in $(seq 300); do managed_window "$id" || break; sleep 0.1; done
  managed_message "$after"
  after_pid=$message_pid id=$message_id
  kill "$spy" "$after_pid"
  if grep -qw "$(window)" "$record"; then
    echo "the character was the active window:" >&2
    cat "$record" >&2
    return 1
  fi
  [ -n "$id" ] && [ -s "$record" ]
}
managed_window() { [ -n "$1" ] && xprop -root _NET_CLIENT_LIST | grep -qw "$1"; }
# A small window of another program, titled TITLE, once the window manager
# has taken it on: its process in message_pid, its window in message_id.
managed_message() {  # managed_message TITLE
  xmessage -title "$1" -geometry +0+0 "$1" >/dev/null 2>&1 &
  message_pid=$!
  pids+=("$message_pid")
  for _ in $(seq 300); do viewable "$1" && break; sleep 0.1; done
  message_id=$(xwininfo -name "$1" 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  for _ in $(seq 300); do managed_window "$message_id" && break; sleep 0.1; done
}

# The About box as a dialog of the workspace the user is on: the active
# window, shown on that workspace only, belonging to no window, and
# carrying a user time no older than SINCE (the X server's time before it
# was asked for).
about_box() {
  xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "About Quillop": .*/\1/p' | head -n1
}
about_box_active() {
  local box
  box=$(about_box)
  [ -n "$box" ] && xprop -root _NET_ACTIVE_WINDOW | grep -qw "$box"
}
user_time() {  # user_time WINDOW: its _NET_WM_USER_TIME, where it keeps it
  local on
  on=$(xprop -id "$1" _NET_WM_USER_TIME_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
  xprop -id "${on:-$1}" _NET_WM_USER_TIME | sed -n 's/.* = \([0-9]*\)$/\1/p'
}
about_box_as_dialog() {  # about_box_as_dialog SINCE
  local box desktop current time
  box=$(about_box)
  [ -n "$box" ] || { echo "no About box" >&2; return 1; }
  desktop=$(xprop -id "$box" _NET_WM_DESKTOP | sed -n 's/.* = //p')
  current=$(xprop -root _NET_CURRENT_DESKTOP | sed -n 's/.* = //p')
  [ -n "$desktop" ] && [ "$desktop" = "$current" ] ||
    { echo "the About box on desktop $desktop, the user on $current" >&2; return 1; }
  xprop -id "$box" WM_TRANSIENT_FOR | grep -q "not found" ||
    { echo "the About box belongs to a window" >&2; return 1; }
  time=$(user_time "$box")
  [ -n "$time" ] && ((time >= $1)) ||
    { echo "the About box's user time ${time:-none}, asked at $1" >&2; return 1; }
}

# An X server whose screen can change its resolution, which Xvfb's cannot:
# Xorg with the dummy driver, 1920 x 1080 with the modes 1600 x 900 and
# 1280 x 720 besides. DISPLAY names it afterwards; fails when it does not start.
xorg_dummy_session() {
  [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] || return 1
  local config=$work/xorg-dummy.conf
  cat >"$config" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
  Modeline "1600x900" 108.00 1600 1624 1704 1800 900 901 904 1000 +hsync +vsync
  Modeline "1280x720" 74.25 1280 1390 1430 1650 720 725 730 750 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1920x1080" "1600x900" "1280x720"
    Virtual 1920 1080
  EndSubSection
EndSection
CONF
  mkdir -p "$work/xorg.conf.d"
  x_server xorg.out Xorg -config "$config" -configdir "$work/xorg.conf.d" -logfile "$work/xorg.log" \
    -nolisten tcp -noreset -sharevts -novtswitch
}
