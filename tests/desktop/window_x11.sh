#!/usr/bin/env bash
# The character window on a real X server (Xvfb, 1920 x 1080): it is mapped
# on top of everything, a pointer over the character is over the window, and
# one over a transparent pixel is over what lies below (the root window).
#   window_x11.sh WINDOW_HOST X11_PROBE
set -euo pipefail
host=$1
probe=$2
source "$(dirname "$0")/../../tools/xvfb_session.sh"
xvfb_session

"$host" --scale 3 >"$work/host.log" 2>&1 &
pids+=($!)

# Scale 3: the window is 450 x 719, the picture's top left at (129, 220).
# (5, 5) lies in the empty margin; (225, 420) is the ghost's body.
state=""
for _ in $(seq 100); do
  state=$("$probe" check QuillopFenster 225 420)
  [ "$state" = "1 1 1" ] && break
  sleep 0.05
done
fail=0
if [ "$state" != "1 1 1" ]; then
  echo "over the character: want mapped, top, hit (1 1 1), got: $state"
  fail=1
fi
state=$("$probe" check QuillopFenster 5 5)
if [ "$state" != "1 1 0" ]; then
  echo "over a transparent pixel: want mapped, top, no hit (1 1 0), got: $state"
  fail=1
fi
if [ $fail -ne 0 ]; then cat "$work/host.log"; fi
exit $fail
