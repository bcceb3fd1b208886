#!/usr/bin/env bash
# The real program as a Linux user starts it, on a real X server (Xvfb):
# "--help", the refusal of a Wayland-only session (on the terminal and in
# the log) and X11 through XWayland, an X server that refuses the toolkit
# once the program's probe has reached it, one that wants a cookie the
# program was not given, the settings page's address on
# the terminal, a panel without a tray (said once, and not after a tray
# came, and gone as soon as one comes; a tray host that starts later, or
# again, gets the icon, drawn at its slots' size) and a browser that does
# not open, and a user who comes back after a while idle.
#   linux_x11.sh PATH-TO-quillop X11_PROBE TRAY_HOST
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
probe=$2
tray_host=$3
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((24000 + $$ % 1400))}
xvfb_session
display=$DISPLAY

# --- --help and -h: the usage, nothing started
use_case help
for option in --help -h; do
  out=$("$program" "$option" --port 1234 2>&1)
  code=$?
  check "$option ends with 0" [ "$code" = 0 ]
  check "$option names the options" has "--data DIR" "$out"
  check "$option writes the time as the README does" has "--time HH:MM" "$out"
  check "$option names the exit codes" has "3   no X11 display" "$out"
  check "$option names the data folder" has "Data folder: $XDG_DATA_HOME/Quillop" "$out"
  check "$option names the settings page" has "Settings page: http://127.0.0.1:48673/" "$out"
done
check "--help starts nothing" [ ! -e "$XDG_DATA_HOME/Quillop" ]
check "an unknown option stays ignored" [ "$("$program" --bogus --version)" = 0.2.1 ]

# --- Wayland alone: exit 3 and one line; with XWayland's DISPLAY: X11
use_case wayland
out=$(env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-9 "$program" --port "$port" 2>&1)
code=$?
check "only Wayland: exit 3" [ "$code" = 3 ]
check "only Wayland: one line" [ "$(wc -l <<<"$out")" = 1 ]
check "which names Wayland and X11" has "only Wayland; Quillop needs X11" "$out"
# Started from a launcher no one reads the terminal: the log has it too.
check "and the log says so as well" grep -qF "only Wayland; Quillop needs X11" "$log"
check "nothing stays in the runtime folder" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]

WAYLAND_DISPLAY=wayland-9 QT_QPA_PLATFORM=wayland start --test
check "with DISPLAY as well it runs" wait_for_line ", port $port"
mapped=""
for _ in $(seq 300); do
  mapped=$("$probe" check Quillop 5 5 | cut -d' ' -f1)
  [ "$mapped" = 1 ] && break
  sleep 0.1
done
check "on the X server" [ "$mapped" = 1 ]
"$program" --quit >/dev/null
wait_for_end "$pid"

# --- An X server that refuses the toolkit's connection, or takes no more,
# once the program's own probe has reached it: the program ends as without
# a display (3 and its line; --diag its report without monitors), never
# with the toolkit's abort. A gate on a port of the run's band passes the
# first connection through to an X server; by MODE it then closes the next
# one unanswered, as a resetting X server does (refuse), stops listening
# (gone), or passes it on but holds its setup until GATE.go exists (hold).
# DISPLAY names it as a TCP display. GATE is its files' stem.
x_gate() {  # x_gate MODE PORT [X_SOCKET]
  gate=$root/gate-$1-$2
  /usr/bin/python3 -u - "$1" "$2" "${3:-/tmp/.X11-unix/X${display#:}}" "$gate" \
    >/dev/null 2>"$gate.err" <<'GATE' &
import os, socket, sys, threading, time
mode, port, x_socket, stem = sys.argv[1:5]
gate = socket.create_server(("127.0.0.1", int(port)))
open(stem + ".ready", "w").write("ready")
def relay(source, sink):  # until either side ends; then both directions end
    try:
        while data := source.recv(65536):
            sink.sendall(data)
    except OSError:
        pass
    for end in (source, sink):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
def pass_on(client, setup=b""):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect(x_socket)
    if setup:
        open(stem + ".held", "w").write("held")
        while not os.path.exists(stem + ".go"):
            time.sleep(0.05)
        server.sendall(setup)
    threading.Thread(target=relay, args=(client, server)).start()
    threading.Thread(target=relay, args=(server, client)).start()
pass_on(gate.accept()[0])
if mode == "refuse":
    gate.accept()[0].close()
elif mode == "hold":
    client = gate.accept()[0]
    pass_on(client, client.recv(65536))
gate.close()
GATE
  started+=($!)
  within 60 [ -s "$gate.ready" ] || { cat "$gate.err"; return 1; }
}
gate_port=$((port + 500))  # above every port the program tries
gate_display() { echo "127.0.0.1:$((gate_port - 6000))"; }
no_display_line="quillop: no display found; start it with QT_QPA_PLATFORM=offscreen to run without one"
for mode in refuse gone; do
  use_case "gate-$mode"
  for run in "program|3|--port $port" "diag|0|--diag"; do
    IFS='|' read -r what expected options <<<"$run"
    gate_port=$((gate_port + 1))
    check "$mode, $what: the gate listens" x_gate "$mode" "$gate_port"
    # shellcheck disable=SC2086 # the options are words
    out=$(DISPLAY=$(gate_display) QT_QPA_PLATFORM=xcb "$program" $options 2>&1)
    code=$?
    check "$mode, $what: ends with $expected" [ "$code" = "$expected" ]
    if [ "$what" = diag ]; then
      check "$mode, diag: the report, without monitors" has '"monitors": []' "$out"
    else
      check "$mode: the program says it found no display" [ "$(tail -n1 <<<"$out")" = "$no_display_line" ]
      check "$mode: nothing stays in the runtime folder" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
    fi
  done
done

# --- A bare X server (one that resets, as Xvfb does by default) whose one
# other client leaves while the toolkit's connection is being set up: it
# would reset and drop that connection, were the program's probe not still
# connected. The program runs.
use_case gate-reset
own_display=$DISPLAY
check "a resetting X server starts" x_server xvfb-reset.log Xvfb -screen 0 1280x800x24 -nolisten tcp
resetting=$DISPLAY reset_server=$x_server_pid
export DISPLAY=$own_display
other="other client $RANDOM"
# A holder stays connected until the other client is up: each look for it
# is a client of its own, whose leaving would reset the server under the
# other client's own set-up on a slow machine.
DISPLAY=$resetting xprop -root -spy _QUILLOP_HOLD >"$root/holder" 2>&1 &
holder_pid=$!
started+=("$holder_pid")
check "reset: a holder is connected" within 60 [ -s "$root/holder" ]
DISPLAY=$resetting xmessage -title "$other" "$other" >/dev/null 2>&1 &
other_pid=$!
started+=("$other_pid")
DISPLAY=$resetting check "reset: the other client is there" within 60 viewable "$other"
kill "$holder_pid"
wait "$holder_pid" 2>/dev/null
gate_port=$((gate_port + 1))
check "reset: the gate listens" x_gate hold "$gate_port" "/tmp/.X11-unix/X${resetting#:}"
DISPLAY=$(gate_display) QT_QPA_PLATFORM=xcb start --test
check "reset: the toolkit's connection is being set up" within 60 [ -s "$gate.held" ]
kill "$other_pid"
DISPLAY=$resetting check "reset: the other client has left" within 60 hidden_away "$other"
touch "$gate.go"
check "reset: the program runs" wait_for_line "$startup_line"
"$program" --quit >/dev/null
wait_for_end "$pid"
check "reset: and ends with 0" [ "${code:-}" = 0 ]
kill_own TERM "$reset_server"
wait "$reset_server" 2>/dev/null

# --- An X server that lets in only holders of its cookie, started without
# XAUTHORITY (as under sudo or ssh): code 3, and the terminal names the
# display that refused and XAUTHORITY, not the offscreen platform. With the
# cookie the same server lets it in.
use_case cookie
cookie=$root/cookie.xauth  # beside the use case's own folder of that name
key=$(mcookie)
xauth -q -f "$cookie" add :0 . "$key" 2>/dev/null  # the server takes every key listed
check "cookie: the cookie is written" [ -s "$cookie" ]
own_display=$DISPLAY
check "cookie: the X server starts" x_server xvfb-cookie.log Xvfb -auth "$cookie" \
  -screen 0 640x480x24 -nolisten tcp
guarded=${x_server_pid:+$DISPLAY} cookie_server=$x_server_pid
export DISPLAY=$own_display
# A client looks for its display's own entry, known only now.
xauth -q -f "$cookie" add "$guarded" . "$key"
# Bounded: a server that let it in would leave it running.
out=$(env -u XAUTHORITY HOME="$root/cookie-home" DISPLAY="$guarded" QT_QPA_PLATFORM=xcb \
  timeout 300 "$program" --port "$port" 2>&1)
code=$?
check "cookie: refused, ends with 3" [ "$code" = 3 ]
check "cookie: the terminal names the display and XAUTHORITY" [ "$(tail -n1 <<<"$out")" = \
  "quillop: the display $guarded refused the connection; set XAUTHORITY to its cookie file (sudo and ssh often leave it unset)" ]
check "cookie: nothing stays in the runtime folder" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
out=$(env -u XAUTHORITY HOME="$root/cookie-home" DISPLAY="$guarded" QT_QPA_PLATFORM=xcb \
  timeout 300 "$program" --port "$port" --lang de 2>&1)
check "cookie: in German too" has "der Bildschirm $guarded hat die Verbindung abgelehnt" "$out"
out=$(XAUTHORITY=$cookie DISPLAY=$guarded QT_QPA_PLATFORM=xcb "$program" --diag 2>/dev/null)
check "cookie: with XAUTHORITY it is let in" has '"primary"' "$out"
out=$(env -u XAUTHORITY DISPLAY=":$((${guarded#:} + 500))" QT_QPA_PLATFORM=xcb \
  "$program" --port "$port" 2>&1)
check "no X server at the display: today's line" [ "$(tail -n1 <<<"$out")" = "$no_display_line" ]
# Ended as the resetting one is: a killed server leaves its socket behind.
kill_own TERM "$cookie_server"
wait "$cookie_server" 2>/dev/null

# --- The terminal hears where the settings page is, in the language the
# program speaks once its settings are read (--lang, else the settings'
# own); a pipe hears nothing.
use_case terminal
from_terminal() {  # from_terminal OUT [OPTION...]: started as from a terminal, until it runs
  local out=$1
  shift
  script -qfec "QT_QPA_PLATFORM=offscreen '$program' --port $port --no-intro $*" "$out" \
    >/dev/null 2>&1 &
  started+=($!)
  wait_for_line ", port $port" 20 "$((++starts))"
}
said() { grep -qF "$2" "$1"; }  # said OUT TEXT
starts=0
address="http://127.0.0.1:$port/"
# The runs share their folders: each finds the settings the one before left.
for run in "first start|-|Quillop: settings page at $address" \
  "--lang de|--lang de|Quillop: Einstellungsseite unter $address" \
  "stored de|-|Quillop: Einstellungsseite unter $address" \
  "--lang en|--lang en|Quillop: settings page at $address"; do
  IFS='|' read -r name options line <<<"$run"
  [ "$options" = - ] && options=""
  check "$name: started from a terminal" from_terminal "$root/tty-${name// /-}.out" $options
  check "$name: it prints where the settings page is" \
    within 10 said "$root/tty-${name// /-}.out" "$line"
  "$program" --quit >/dev/null
done

use_case pipe
QT_QPA_PLATFORM=offscreen "$program" --port "$port" --no-intro >"$root/pipe.out" 2>&1 &
pid=$!
started+=($pid)
wait_for_line ", port $port"
"$program" --quit >/dev/null
wait_for_end "$pid"
check "into a pipe it prints nothing" [ ! -s "$root/pipe.out" ]

# --- No tray host: said once in the log and in a bubble; a host that
# starts later gets the icon, drawn at the size of the host's slots, and so
# does one that starts again. These wait for what the program and the host
# say, however long a loaded machine takes, while both run; the guard only
# ends a hang.
awaits() {  # awaits COMMAND...: until it succeeds, while the program (and host) run
  local deadline=$((SECONDS + 150))
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended" >&2; return 1; }
    [ -z "${host:-}" ] || kill -0 "$host" 2>/dev/null || { echo "the tray host ended" >&2; return 1; }
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
logged() {  # logged TEXT [COUNT]: COUNT lines of the log hold TEXT
  local count
  count=$(grep -cF -- "$1" "$log" 2>/dev/null)
  [ "${count:-0}" -ge "${2:-1}" ]
}
says() { http GET /test/state; has "$1" "$body"; }
lacks() { ! has "$@"; }
docked() { grep -q docked "$1"; }  # docked FILE: the host's output
start_host() {  # start_host SIDE OUT: a tray host with slots of SIDE pixels
  "$tray_host" "$1" >"$2" 2>&1 &
  host=$!
  started+=($host)
}
# The icon in the host's first slot, at the screen's top left: the box
# around what differs from the slot's background, and how many colours
# it has (the drawing's seven and the background, if no pixel is blended).
icon_drawn() {  # icon_drawn SIDE WIDTH HEIGHT
  local got
  import -window root "$root/screen.png" 2>/dev/null || return 1
  got=$(convert "$root/screen.png" -crop "$1x$1+0+0" +repage -trim -format "%w %h %k" info: \
    2>/dev/null)
  read -r width height colours <<<"$got"
  [ "$width $height" = "$2 $3" ] && [ "$colours" -le 8 ]
}
no_tray_hint="Your panel has no tray for my symbol"

use_case tray
export QT_QPA_PLATFORM=xcb
mkdir -p "$root/bin"
printf '#!/bin/sh\nexit 4\n' >"$root/bin/xdg-open"  # as when no browser is set up
chmod +x "$root/bin/xdg-open"
PATH="$root/bin:$PATH" start --test --lang en
check "the tray case runs" awaits logged ", port $port"
check "no tray host is logged" awaits logged "tray: no tray host"
check "and said in a bubble" awaits says "$no_tray_hint"
http GET /test/state
check "no icon yet" has '"tray_adds":0' "$body"

# Each host sizes its slots as panels do: 24, then 32 and 16 pixels; the
# icon is the drawing of that size, not a smaller one scaled.
hosts=("24 24 22" "32 32 28" "16 14 16")
for i in "${!hosts[@]}"; do
  read -r side width height <<<"${hosts[$i]}"
  start_host "$side" "$root/host$i.out"
  if [ "$i" = 0 ]; then
    # Only a hint still shown as the host starts (8 s) can be seen to go.
    hint_shown=0
    says "$no_tray_hint" && hint_shown=1
    check "a tray host started later gets the icon" awaits docked "$root/host$i.out"
    check "which is logged" awaits logged "tray: a tray host came"
    http GET /test/state
    check "one icon added" has '"tray_adds":1' "$body"
    # The hint goes at the next turn; a request sent after an answer is
    # served at a later turn.
    http GET /test/state
    if [ "$hint_shown" = 1 ]; then
      check "and the hint, which no longer holds, has gone at once" lacks "$no_tray_hint" "$body"
    fi
  else
    check "a host that starts again gets it again ($side px)" awaits docked "$root/host$i.out"
  fi
  before=$failed
  check "drawn at its $side px slot's size, sharp" awaits icon_drawn "$side" "$width" "$height"
  kill "$host"
  wait "$host" 2>/dev/null
  host=""
  if [ "$failed" -gt "$before" ]; then
    # One wrong size tells enough; waiting out the others would not.
    echo "the icon in a $side px slot: $width x $height, $colours colours" >&2
    cat "$root/host$i.out" >&2
    cp "$root/screen.png" "${SHOT_DIR:-$root}/tray_slot_$side.png" 2>/dev/null
    break
  fi
  check "the host's end is logged" awaits logged "tray: the tray host left" $((i + 1))
done
check "no tray host is said once only" [ "$(grep -c "tray: no tray host" "$log")" = 1 ]

# --- A window in front that grows to fill the screen sends the character
# away (the server's notices tell, no one polls); it comes back once no
# window is in front. The probe stamps each cause just before it makes it,
# each early in the housekeeping's period; from the first cause the run
# watches the X server, not the program, until it has come back.
away_fullscreen() {  # away_fullscreen yes|no: within 30 s
  for _ in $(seq 300); do
    http GET /test/state
    if has '"fullscreen"' "$body"; then [ "$1" = yes ] && return 0; else [ "$1" = no ] && return 0; fi
    sleep 0.1
  done
  return 1
}
on_screen() { [ "$("$probe" check Quillop 5 5 | cut -d' ' -f1)" = 1 ]; }
off_screen() { ! on_screen; }
stamp_of() { sed -n "s/^$1 //p" "$root/front.out"; }  # stamp_of full|gone
mkfifo "$root/front.cue"
"$probe" front <"$root/front.cue" >"$root/front.out" &
front=$!
started+=("$front")
exec {front_cue}>"$root/front.cue"
check "a small window is in front" within 30 grep -qx small "$root/front.out"
# Six of the housekeeping's looks at it, which time its period.
housekeeping_period
check "a small window in front leaves it out" away_fullscreen no
check "the housekeeping runs before the window grows" after_housekeeping
full_run=$housekeeping_at
echo grow >&"$front_cue"
check "the window in front grows to fill the screen: away" within 30 off_screen
http GET /test/state
check "away for the fullscreen window" has '"away":["fullscreen"]' "$body"
check "the housekeeping runs before the window goes" after_housekeeping
gone_run=$housekeeping_at
echo go >&"$front_cue"
exec {front_cue}>&-
wait "$front"
check "no window in front: back" within 30 on_screen
# Seen at the once-a-second housekeeping (whose wait may run 200 ms past
# the second); back 2000 ms after the window was seen gone, at the first
# housekeeping after those.
http GET /test/state
full_at=$(on_clock "$(stamp_of full)" "$body")
gone_at=$(on_clock "$(stamp_of gone)" "$body")
seen_within_period "a fullscreen window in front, seen" "$full_run" "$full_at" \
  "$(state_ms fullscreen_seen_ms "$body")"
seen_within_period "the fullscreen window gone, seen" "$gone_run" "$gone_at" \
  "$(state_ms fullscreen_gone_ms "$body")"
took_ms "the character back after the fullscreen window went" \
  "$(after "$gone_at" "$(state_ms fullscreen_ended_ms "$body")")" $((1200 + 2000 + 1200 + slack_ms))
took_ms "the character kept away after the window was seen gone" \
  "$(after "$(state_ms fullscreen_gone_ms "$body")" "$(state_ms fullscreen_ended_ms "$body")")" \
  $((2000 + 1200 + slack_ms)) 2000

# --- A pointer that rests far is not asked about, yet its first move is
# seen: moved onto the character, it is looked at. Nothing outside shows
# the look: the state is read once the look's time has passed.
looks() { sed -n 's/.*"looks":\([0-9]*\).*/\1/p' <<<"$1"; }
"$probe" move 0 0
sleep 2  # still, far: the shell stops asking where the pointer is
http GET /test/state
before=$(looks "$body")
anchor=$(sed -n 's/.*"anchor":\[\([0-9-]*\),\([0-9-]*\)\].*/\1 \2/p' <<<"$body")
moved=$("$probe" stamped-move ${anchor% *} $(( ${anchor#* } - 10 )))
# The pointer is read every 125 ms while the character is out.
look_bound_ms=$((125 + slack_ms))
wait_past "$moved" "$look_bound_ms"
http GET /test/state
check "a pointer that moves onto the character after resting far is looked at" \
  [ "$(looks "$body")" -gt "$before" ]
took_ms "the pointer moved onto the character, looked at" \
  "$(after "$(on_clock "$moved" "$body")" "$(state_ms look_ms "$body")")" "$look_bound_ms"
# Gliding across the eyes, the pointer is looked at every 125 ms: its last
# move within a period, and the looks one period apart all the way, so that
# a look that comes late each time adds up: n looks, the last within n
# periods and the slack of the first move.
before=$(looks "$body")
eyes_y=$(( ${anchor#* } - 45 * $(state_ms u "$body") ))
glide=$("$probe" glide $(( ${anchor% *} - 40 )) "$eyes_y" 80 1500)
wait_past "$(tail -1 <<<"$glide")" "$look_bound_ms"
http GET /test/state
glide_looks=$(( $(looks "$body") - before ))
took_ms "the pointer gliding across the eyes, its last move looked at" \
  "$(after "$(on_clock "$(tail -1 <<<"$glide")" "$body")" "$(state_ms look_ms "$body")")" \
  "$look_bound_ms"
took_ms "the pointer gliding across the eyes, the last of $glide_looks looks from its first move" \
  "$(after "$(on_clock "$(head -1 <<<"$glide")" "$body")" "$(state_ms look_ms "$body")")" \
  $((glide_looks * 125 + slack_ms))

# --- "Open settings" with a browser that does not open
http POST /test/command '{"id":301}'
check "a failed opening is logged with the address" \
  wait_for_line "the settings page is at http://127.0.0.1:$port/"
said=""
for _ in $(seq 300); do
  http GET /test/state
  has "I can't open your browser. My settings are at http://127.0.0.1:$port/" "$body" && said=1 &&
    break
  sleep 0.1
done
check "and the bubble shows the address" [ -n "$said" ]

# --- A user idle for a while (a minute; five seconds here, through the test
# API) is not asked after each second; the server tells of the next input,
# which is reported within a second or two.
state_field() { http GET /test/state; sed -n "s/.*\"$1\":\([a-z0-9]*\).*/\1/p" <<<"$body"; }
watching() {  # within a minute of the last input
  for _ in $(seq 600); do [ "$(state_field input_watch)" = true ] && return 0; sleep 0.1; done
  return 1
}
# Reported at the next housekeeping second; nothing outside shows it.
presence_bound_ms=$((1200 + slack_ms))
go_idle() {  # the presence reported so far in `reported`
  http POST /test/idle '{"ms":5000}'
  check "idle for a while: the server watches for input" watching
  reported=$(state_field presence_ms)
}
# move_after_housekeeping: a move just after a housekeeping run, its time
# in `input`, the run's in `input_run`, the state after the bound in
# `body`; false when a busy machine made it late in the period. Such a move
# is made again, after another while idle: only an early one shows a
# longer period every time.
move_after_housekeeping() {
  after_housekeeping || return 1
  input_run=$housekeeping_at
  input=$("$probe" stamped-move 5 5)
  wait_past "$input" "$presence_bound_ms"
  http GET /test/state
  early=$(after "$input_run" "$(on_clock "$input" "$body")")
  in_bounds "$early" 999 0
}
go_idle
sleep 2
check "and no presence is reported meanwhile" [ "$(state_field presence_ms)" = "$reported" ]
for try in 1 2 3 4 5; do
  move_after_housekeeping && break
  ((try < 5)) || break
  echo "the move came ${early:-?} ms after the housekeeping's run, late in its period: again ($try of 5)"
  go_idle
done
presence=$(sed -n 's/.*"presence_ms":\([0-9]*\).*/\1/p' <<<"$body")
check "a move is reported as presence" [ "$presence" != "$reported" ]
[ "$presence" != "$reported" ] || presence=""
seen_within_period "an input after a while idle, reported as presence" "$input_run" \
  "$(on_clock "$input" "$body")" "$presence"
check "and the watch has ended" has '"input_watch":false' "$body"
"$program" --quit >/dev/null
wait_for_end "$pid"

# --- The introduction holds the no-tray hint back; a panel that starts
# meanwhile shows the icon, and then the hint is not said. A long bubble
# holds the introduction until the tray host has come; a short one then
# lets it run.
use_case tray_intro
export QT_QPA_PLATFORM=xcb
start --test --lang en
check "the introduction case runs" awaits logged ", port $port"
http POST /test/say '{"text":"Wait a moment.","ms":600000}'
http POST /test/intro
check "no tray host yet is logged" awaits logged "tray: no tray host"
start_host 24 "$root/host_intro.out"
check "a tray host comes before the introduction" awaits logged "tray: a tray host came"
http POST /test/say '{"text":"Go on.","ms":1}'
intro_stored() { grep -q '"intro_done": *true' "$XDG_DATA_HOME/Quillop/desktop.json" 2>/dev/null; }
check "the introduction ends" awaits intro_stored
# The hint would come at the first turn after that; a request sent after an
# answer is served at a later turn.
http GET /test/state
http GET /test/state
check "and the no-tray hint is not said" lacks "$no_tray_hint" "$body"
kill "$host"
wait "$host" 2>/dev/null
host=""
"$program" --quit >/dev/null
check "the introduction case ends" wait_for_end "$pid"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
