# Sourced by scripts that run the program on a real X server of their own.
# After `xvfb_session`, $work is a private folder (removed at exit), DISPLAY
# names a fresh Xvfb of 1920 x 1080, Qt uses it, and every pid the caller
# appends to `pids` is ended at exit.

pids=()
work=$(mktemp -d)
xvfb_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap xvfb_cleanup EXIT

xvfb_session() {  # xvfb_session [XVFB_OPTION...]
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp "$@" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  exec 3>&-
  export DISPLAY=":$(head -n1 "$work/display")"
  export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
  export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY
}

private_session_bus() {  # a session bus of the caller's own, its address exported
  exec 3>"$work/bus"
  dbus-daemon --session --nofork --nopidfile --print-address=3 >"$work/dbus.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

# The character window as the X server has it.
window() { xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Quillop": .*/\1/p' | head -n1; }
shown() {
  local id
  id=$(window)
  [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"
}
gone() { ! shown; }

# The user goes to workspace N of the window manager. A plain window left
# behind on the workspace before tells when the switch is done: the window
# manager has hidden it.
viewable() { xwininfo -name "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
hidden_away() { ! viewable "$1"; }
switch_workspace() {  # switch_workspace N
  local left="left behind $RANDOM"
  xmessage -title "$left" -geometry +0+0 "$left" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do viewable "$left" && break; sleep 0.1; done
  wmctrl -s "$1"
  for _ in $(seq 100); do hidden_away "$left" && return 0; sleep 0.1; done
  echo "the window manager did not go to workspace $1" >&2
  return 1
}

window_manager() {  # window_manager COMMAND [ARG...]: started, and back once it runs
  local name
  name=$(basename "$1")
  "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.05
  done
  echo "$name did not start"
  cat "$work/$name.log"
  exit 1
}
