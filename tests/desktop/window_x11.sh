#!/usr/bin/env bash
# The character window on a real X server (Xvfb, 1920 x 1080): it is mapped
# on top of everything, a pointer over the character is over the window, and
# one over a transparent pixel is over what lies below (the root window).
# Without a compositing manager the window is cut to the picture, so the
# desktop's colour shows in its transparent margin; while one runs
# (xcompmgr) the window is whole and blends by its alpha, and it follows the
# manager as it comes and goes.
# Further arguments go to Xvfb: "-extension MIT-SHM" takes away the shared
# memory the window's pictures go through where it can.
#   window_x11.sh WINDOW_HOST X11_PROBE [XVFB_OPTION...]
set -euo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"
host=$1
probe=$2
shift 2
source "$(dirname "$0")/../../tools/xvfb_session.sh"
xvfb_session "$@"

"$host" --scale 3 >"$work/host.log" 2>&1 &
host_pid=$!
pids+=($host_pid)

# A host that ended cannot pass anything more: say why at once.
host_alive() {
  kill -0 "$host_pid" 2>/dev/null && return 0
  echo "the window host ended early:"
  cat "$work/host.log"
  exit 1
}

fail=0
expect() {  # expect DESCRIPTION WANT COMMAND...: retries for up to 30 s
  local description=$1 want=$2 got=""
  shift 2
  for _ in $(seq 600); do
    host_alive
    got=$("$@" || true)
    [ "$got" = "$want" ] && return 0
    sleep 0.05
  done
  echo "$description: want $want, got: $got"
  fail=1
}
expect_not() {  # expect_not DESCRIPTION UNWANTED COMMAND...
  local description=$1 unwanted=$2 got
  shift 2
  got=$("$@" || true)
  if [ "$got" = "$unwanted" ]; then
    echo "$description: got $got"
    fail=1
  fi
}

# Scale 3: the window is 450 x 719, the picture's top left at (129, 220).
# (5, 5) lies in the empty margin; (225, 420) is the ghost's body.
expect "over the character: mapped, top, hit" "1 1 1" "$probe" check Quillop 225 420
expect "over a transparent pixel: mapped, top, no hit" "1 1 0" \
  "$probe" check Quillop 5 5

# No compositing manager: cut to the picture, opaque inside. The desktop's
# colour is set once the host is connected: the X server resets it when its
# last client leaves.
desktop=3366aa
"$probe" root $desktop
expect "without a compositing manager the window is cut" 1 "$probe" shaped Quillop
expect "the margin shows the desktop" $desktop "$probe" pixel Quillop 5 5
expect_not "the body hides the desktop" $desktop "$probe" pixel Quillop 225 420
expect_not "the body is not a black box" 000000 "$probe" pixel Quillop 225 420

if command -v xcompmgr >/dev/null; then
  xcompmgr >"$work/xcompmgr.log" 2>&1 &
  compositor=$!
  pids+=($compositor)
  expect "a compositing manager that starts makes the window whole" 0 \
    "$probe" shaped Quillop
  expect "and the margin's alpha shows the desktop" $desktop "$probe" pixel Quillop 5 5
  expect_not "and the body still hides it" $desktop "$probe" pixel Quillop 225 420
  expect "the pointer still passes the margin" "1 1 0" "$probe" check Quillop 5 5
  kill "$compositor"
  expect "when it ends, the window is cut again" 1 "$probe" shaped Quillop
  expect "and the margin shows the desktop" $desktop "$probe" pixel Quillop 5 5
else
  echo "xcompmgr missing (tools/install-deps.sh installs it)"
  fail=1
fi

if [ $fail -ne 0 ]; then cat "$work/host.log"; fi
exit $fail
