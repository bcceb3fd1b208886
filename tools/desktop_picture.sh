#!/usr/bin/env bash
# Makes the README's picture: the character on a small desktop of its own
# (Xvfb, openbox, a tint2 panel with a tray), started as the end-to-end runs
# start it. The seed, the clock, the language and the moment of the
# animation are fixed, and nothing in it is drawn in a font of the machine's
# (the panel has no clock), so a remake gives the same picture on any
# machine with the test tools.
# Needs no display of the user's; needs the test tools
# (tools/install-deps.sh test) and a built program.
#   tools/desktop_picture.sh [PATH-TO-quillop [OUT.png]]
# The program defaults to the release build, else the test build; the
# picture to docs/desktop.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
program=${1:-}
if [ -z "$program" ]; then
  for candidate in "$repo/build/release/desktop/quillop" "$repo/build/test/desktop/quillop"; do
    [ -x "$candidate" ] && program=$candidate && break
  done
fi
out=${2:-$repo/docs/desktop.png}
[ -n "$program" ] && [ -x "$program" ] ||
  { echo "no program: build it first (tools/quillop.sh run), or name it" >&2; exit 2; }
for tool in Xvfb openbox tint2 xsetroot xwininfo import convert curl; do
  command -v "$tool" >/dev/null ||
    { echo "$tool missing (tools/install-deps.sh test installs it)" >&2; exit 2; }
done

source "$here/xvfb_session.sh"
xvfb_session
export XDG_CACHE_HOME=$work/cache  # openbox writes its log there
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER  # the tray is the panel's embedding one
export TZ=UTC LC_ALL=C.UTF-8
xsetroot -solid '#4f7f86'
window_manager openbox --sm-disable

# A panel along the bottom with its tray alone: a clock's text would be
# drawn in whatever sans font the machine has, in more colours than the
# palette holds.
cat >"$work/tint2rc" <<'EOF'
rounded = 0
border_width = 0
background_color = #23313a 100
border_color = #000000 0
panel_background_id = 1
panel_items = TS
panel_size = 100% 32
panel_position = bottom center horizontal
panel_layer = top
panel_dock = 0
strut_policy = follow_size
autohide = 0
systray_padding = 6 0 6
panel_padding = 10 0 0
systray_icon_size = 24
EOF
tint2 -c "$work/tint2rc" >"$work/tint2.log" 2>&1 &
pids+=($!)
work_bottom() { xprop -root _NET_WORKAREA 2>/dev/null | awk -F'[=,]' '{print $3 + $5}'; }
until_true() {  # until_true SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || { echo "gave up waiting: $*" >&2; exit 1; }
    sleep 0.1
  done
}
until_true 30 eval '[ "$(work_bottom)" = 1048 ]'

port=${QUILLOP_TEST_PORT:-$((30000 + $$ % 900))}
log=$XDG_DATA_HOME/Quillop/quillop.log
"$program" --test --port "$port" --no-intro --seed 7 --time 10:00 --lang en --scale 3 \
  >"$work/program.out" 2>&1 &
pids+=($!)
# Each step waits for the program's answer however long a loaded machine
# takes; a step that fails says which.
trap 'echo "failed: $BASH_COMMAND" >&2' ERR
state() { curl -s -m 300 "http://127.0.0.1:$port/test/state"; }
post() { curl -sf -m 300 -o /dev/null -X POST --data-binary "$2" "http://127.0.0.1:$port/test/$1"; }
until_true 120 grep -qs ", port $port" "$log"
until_true 60 shown
until_true 60 eval 'state | grep -q "\"tray_adds\":1"'

# The moment, the same on every remake: on the program's clock, stopped,
# whatever the start left behind has run out. Tired, the character casts no
# glances, so its eyes come to rest while the clock steps on by 4 s (a
# glance holds them 2.6 s at most, then they move back a pixel a step).
# Awake again, its idle motions start afresh from that moment; a line said,
# the clock steps on by 350 ms, past the short effects of the change and
# short of the first glance, blink or bob. Each step is drawn (a picture of
# the window asked for) before the next, and the view is held at the last.
post clock '{"stop":true}'
post mood '{"mood":"tired"}'
mood_is() { state | grep -qF "\"mood\":\"$1\""; }
drawn() { curl -sf -m 300 -o /dev/null "http://127.0.0.1:$port/test/frame.png"; }
steps() {  # steps N MS: N steps of MS each
  local k
  for k in $(seq "$1"); do
    post clock "{\"ms\":$2}"
    drawn
  done
}
until_true 30 mood_is tired
steps 8 500
post mood '{"mood":"awake"}'
until_true 30 mood_is awake
line="Hello! I live down here now."
post say "{\"text\":\"$line\",\"ms\":600000}"
steps 5 70
until_true 30 eval 'state | grep -qF "\"bubble\":\"$line\""'
post freeze '{"on":true}'
# Two looks a moment apart that agree: the screen has settled.
look() { import -window root -crop 760x400+1160+680 +repage "$1"; }
look "$work/a.png"
for _ in $(seq 50); do
  sleep 0.2
  look "$work/b.png"
  [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)" = 0 ] && break
  mv "$work/b.png" "$work/a.png"
done
mkdir -p "$(dirname "$out")"
# A palette picture without dates, so that a remake is byte for byte the
# same. Without dithering: a screen of more colours than the palette would
# otherwise come out speckled, differently on each machine.
convert "$work/a.png" -strip +dither -colors 64 -define png:exclude-chunks=date,time \
  -define png:compression-level=9 "PNG8:$out"
echo "picture: $out ($(stat -c %s "$out") bytes, $(identify -format %k "$work/a.png") colours on the screen)"
