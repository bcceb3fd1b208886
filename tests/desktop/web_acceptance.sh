#!/usr/bin/env bash
# The real program's web side, driven from outside as the settings page, a
# local tool and a test harness do: the request guard, "/api/desktop" with
# and without a password, the test API's state, picture, clock and window
# commands, away and back, the hints and the menu's commands, and a port
# that is taken.
#   web_acceptance.sh PATH-TO-quillop PATH-TO-png_probe PATH-TO-save_flood
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
png_probe=$2
save_flood=$3
source "$(dirname "$0")/acceptance_lib.sh"
port=${QUILLOP_TEST_PORT:-$((26000 + $$ % 1400))}

# One 1920 x 1080 screen at 96 DPI: scale 3 and a 450 x 719 window.
screens=$root/screens.json
cat >"$screens" <<'SCREENS'
{"screens": [{"name": "main", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]}
SCREENS

# http METHOD PATH [BODY [CURL-ARGS...]]: sets `status`, `body` and
# `headers` (the answer's header lines).
http() {
  local method=$1 path=$2 data=${3-}
  shift 3 2>/dev/null || shift $#
  local args=(-s -o "$root/body" -D "$root/headers" -w '%{http_code}' -X "$method")
  # An empty body still goes with its length, as browsers send it.
  [ -n "$data" ] || [ "$method" = POST ] || [ "$method" = PUT ] && args+=(--data-binary "$data")
  status=$(curl "${args[@]}" "$@" "http://127.0.0.1:$port$path")
  body=$(cat "$root/body")
  headers=$(tr -d '\r' <"$root/headers")
}

has_header() { grep -qiF -- "$1" <<<"$headers"; }
body_is() { [ "$body" = "$1" ]; }
body_has() { grep -qF -- "$1" <<<"$body"; }
status_is() { [ "$status" = "$1" ]; }

start_program() {  # start_program ARGS...: started and serving
  local starts
  starts=$(grep -cF -- "$startup_line" "$log" 2>/dev/null)
  QT_QPA_PLATFORM="offscreen:configfile=$screens" start "$@"
  wait_for_line "$startup_line" 60 $((${starts:-0} + 1))
}

# --- The request guard
use_case guard
start_program --test
check "the start-up line names the port" wait_for_line "$startup_line $port"

http GET /api/info
check "GET /api/info passes" status_is 200
check "and ends with the desktop version and build" body_has ",\"desktop\":\"$version_line\"}"
check "and names the same build" body_has "\"build\":\"$build_id\","
check "API answers are not stored" has_header "Cache-Control: no-store"
for header in "X-Content-Type-Options: nosniff" "Cross-Origin-Resource-Policy: same-origin" \
  "X-Frame-Options: DENY"; do
  check "an allowed answer carries $header" has_header "$header"
done
http GET /api/info "" -H "Host: localhost:$port" -H "Origin: http://127.0.0.1:$port" \
  -H "Sec-Fetch-Site: same-origin"
check "the page's own fetch passes" status_is 200

refusals=(
  "-H|Host: evil.example:$port"
  "-H|Host: LOCALHOST:$port"
  "-H|Host: 127.0.0.1"
  "-H|Host: 127.0.0.1:$((port + 1))"
  "-H|Host:"
  "-H|Origin: http://evil.example"
  "-H|Origin: https://127.0.0.1:$port"
  "-H|Origin: null"
  "-H|Sec-Fetch-Site: cross-site"
  "-H|Sec-Fetch-Site: same-site"
)
for refusal in "${refusals[@]}"; do
  http GET /api/info "" "${refusal%%|*}" "${refusal#*|}"
  check "refused: ${refusal#*|}" status_is 403
  check "with {\"error\":\"forbidden\"}: ${refusal#*|}" body_is '{"error":"forbidden"}'
  check "and the security headers: ${refusal#*|}" has_header "X-Frame-Options: DENY"
done
http OPTIONS /api/info ""
check "OPTIONS is refused" status_is 403
http GET /api/settings "" -H "Origin;"
check "an empty Origin is refused" status_is 403

# --- A local process holding more connections than the server takes
# server_thread_ticks: the CPU time of the server's thread, in clock ticks.
server_thread_ticks() {
  local task
  for task in /proc/"$pid"/task/*; do
    [ "$(cat "$task/comm" 2>/dev/null)" = quillop-web ] || continue
    sed 's/^.*) //' "$task/stat" | awk '{print $12 + $13}'
  done
}
crowd=()
if ulimit -Sn 4096 2>/dev/null; then
  trap '' PIPE  # a crowding connection the server let go takes no more bytes
  for _ in $(seq 520); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$port" && crowd+=("$fd")
  done
  for fd in "${crowd[@]}"; do printf '\r\n' >&"$fd" 2>/dev/null; done
  trap - PIPE
  http GET /api/info "" --max-time 3
  check "a page gets in while 520 connections crowd the server" status_is 200
  before=$(server_thread_ticks)
  sleep 1
  after=$(server_thread_ticks)
  ticks=$((${after:-9999} - ${before:-0}))
  check "and the server's thread rests meanwhile ($ticks ticks in 1 s)" \
    [ "$ticks" -lt $(($(getconf CLK_TCK) / 4)) ]
  for fd in "${crowd[@]}"; do exec {fd}>&-; done

  # A save whose body pauses for a second while every other slot sends a
  # byte now and then and 50 new connections come each second.
  trap '' PIPE
  request="GET /api/info HTTP/1.1\r\nHost: 127.0.0.1:$port\r\n\r\n"
  crowd=()
  for _ in $(seq 511); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$port" && crowd+=("$fd") && printf "$request" >&"$fd"
  done
  for fd in "${crowd[@]}"; do IFS= read -r -t 5 _ <&"$fd"; done  # each one is in
  # The crowd's requests are under way before the save begins its own: a
  # request ranks by its first byte, and the save is then the newest.
  rm -f "$root/trickling"
  (while :; do
    for fd in "${crowd[@]}"; do printf x >&"$fd" 2>/dev/null; done
    : >"$root/trickling"
    sleep 0.1
  done) &
  trickle=$!
  within 30 [ -e "$root/trickling" ]
  (while :; do exec {fd}<>"/dev/tcp/127.0.0.1/$port"; sleep 0.02; done) 2>/dev/null &
  churn=$!
  save='{"volume":23}'
  exec {fd}<>"/dev/tcp/127.0.0.1/$port"
  printf 'PUT /api/settings HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nContent-Length: %s\r\n' \
    "$port" "${#save}" >&"$fd"
  printf 'Connection: close\r\n\r\n%s' "${save:0:6}" >&"$fd"
  sleep 1  # the page's own pause
  printf '%s' "${save:6}" >&"$fd"
  IFS= read -r -t 10 answer <&"$fd"
  exec {fd}>&-
  kill "$trickle" "$churn"
  wait "$trickle" "$churn" 2>/dev/null
  for fd in "${crowd[@]}"; do exec {fd}>&-; done
  trap - PIPE
  check "a save that pauses within its body gets in while others trickle and churn" \
    bash -c '[[ $1 == "HTTP/1.1 200 "* ]]' _ "$answer"
  http GET /api/settings
  check "and is applied" body_has '"volume": 23'
fi

# --- The desktop API
http GET /api/desktop
check "GET /api/desktop on a fresh start" body_is '{"pc_music":true}'
http PUT /api/desktop '{"pc_music":false}'
check "PUT /api/desktop switches pc_music" body_is '{"pc_music":false}'
check "and writes desktop.json" grep -qF '"pc_music":false' "$XDG_DATA_HOME/Quillop/desktop.json"
http PUT /api/desktop '{"pc_music":"false"}'
check "PUT with a string is refused" body_is '{"error":"invalid","field":"pc_music"}'
check "with 400" status_is 400
http POST /api/desktop '{"pc_music":true}'
check "POST /api/desktop is not allowed" status_is 405

# --- The test API
http GET /test/state
check "the state document starts with the version" body_has '{"version":"0.2.1","visible":'
check "and ends with the layers" bash -c '[[ $1 =~ ,\"layers\":[0-9]+\}$ ]]' _ "$body"
check "scale 3 on a 96 DPI screen" body_has '"u":3,"dpi":96,"monitor":"main","work":[0,0,1920,1080]'
check "the state names the port" body_has "\"port\":$port,"
check "a window of 450 x 719" bash -c '[[ $1 =~ \"window\":\[(-?[0-9]+),(-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\] ]] &&
  (( BASH_REMATCH[3] - BASH_REMATCH[1] == 450 && BASH_REMATCH[4] - BASH_REMATCH[2] == 719 ))' _ "$body"
anchor=$(grep -o '"anchor":\[[-0-9]*,[-0-9]*\]' <<<"$body")

curl -s -o "$root/frame.png" "http://127.0.0.1:$port/test/frame.png"
read -r width height colour transparent _ < <("$png_probe" "$root/frame.png")
check "frame.png is a valid 450 x 719 RGBA picture" [ "${width:-}x${height:-}x${colour:-}" = 450x719x6 ]
check "transparent where nothing is drawn" [ "${transparent:-0}" -gt 0 ]

http POST /test/state ""
check "POST /test/state is not found" status_is 404
http GET /test/say ""
check "GET /test/say is not allowed" status_is 405
http POST /test/mood '{"mood":"grumpy"}'
check "an unknown mood gives 400" status_is 400

# The stopped clock holds a speech bubble until it is stepped past its end.
http POST /test/clock '{}'
check "the clock stops" status_is 200
http POST /test/say '{"text":"Hallo","ms":100}'
sleep 0.3
http GET /test/state
check "the bubble stays while the clock stands" body_has '"bubble":"Hallo"'
curl -s -o "$root/bubble.png" "http://127.0.0.1:$port/test/frame.png"
read -r _ _ _ _ opaque < <("$png_probe" "$root/bubble.png")
check "the bubble is in the picture" [ "${opaque:-0}" -gt 0 ]
http GET /test/state
stood=$(grep -o '"now_ms":[0-9]*' <<<"$body")
http POST /test/clock '{"ms":-5}'
check "a step backwards is taken" status_is 200
http GET /test/state
check "and moves the clock back" [ "$(grep -o '"now_ms":[0-9]*' <<<"$body")" = "\"now_ms\":$((${stood#*:} - 5))" ]
http POST /test/clock '{"ms":205}'
sleep 0.3
http GET /test/state
check "a step past its end retires the bubble" body_has '"bubble":"",'

# A timer follows the stopped clock: it ends when the clock passes its end.
http PUT /api/settings '{"language":"en"}'
check "the character speaks English" status_is 200
http POST /api/timer '{"action":"start","minutes":5}'
check "a 5-minute timer starts" status_is 200
http POST /test/clock '{"ms":299000}'
sleep 0.3
http GET /test/state
check "a second before its end nothing is announced" body_has '"note":"",'
http POST /test/clock '{"ms":1000}'
sleep 0.3
http GET /test/state
check "at its end the focus says time is up" body_has "\"note\":\"Time's up!\","
check "and the bubble has a line" bash -c '[[ $1 == *\"bubble\":\"?* && $1 != *\"bubble\":\"\",* ]]' _ "$body"
check "the log names the timer event" wait_for_line "timer: timer_done" 5
# Saving the settings answers the alert without a touch: the panel goes with it.
http PUT /api/settings '{"language":"en"}'
sleep 0.3
http GET /test/state
check "a settings save takes the focus panel down" body_has '"note":"",'
http POST /test/clock '{"stop":false}'

# A celebration shows the album's confetti for its 3200 ms, on the stopped
# clock. The character's own accent may share a colour, so the count is
# held to a frame before it.
confetti_colours=(ffcb5a ff8eb5 7bd3ff 8ce38c cea2ff)
confetti_in_frame() {  # confetti_in_frame NAME: the frame's pixels of the confetti's colours
  curl -s -o "$root/$1.png" "http://127.0.0.1:$port/test/frame.png"
  "$png_probe" "$root/$1.png" "${confetti_colours[@]}" |
    awk 'NF > 5 { s = 0; for (i = 6; i <= NF; ++i) s += $i; print s }'
}
http POST /test/clock '{}'
confetti_before=$(confetti_in_frame celebrate_before)
http POST /test/celebrate ""
check "celebrate answers ok" body_is '{"ok":true}'
http POST /test/clock '{"ms":1000}'
confetti_during=$(confetti_in_frame celebrate_1000)
echo "confetti pixels: before ${confetti_before:-?}, at 1000 ms ${confetti_during:-?}"
check "a second after celebrate the frame holds the confetti" \
  [ "${confetti_during:-0}" -gt $((${confetti_before:-0} + 100)) ]
http POST /test/clock '{"ms":2201}'
confetti_after=$(confetti_in_frame celebrate_3201)
echo "confetti pixels at 3201 ms: ${confetti_after:-?}"
check "past 3200 ms it has gone" [ "${confetti_after:-999999}" -le "${confetti_before:-0}" ]
http POST /test/clock '{"stop":false}'

http POST /test/mood '{"mood":"sulky"}'
check "a mood word is taken" status_is 200
http GET /test/state
check "the forced mood shows in the state" body_has '"mood":"sulky",'

http POST /test/hide '{}'
sleep 0.2
http GET /test/state
check "hide takes the character away" body_has '"visible":false,"away":["user"]'
http POST /test/hide '{"on":false}'
sleep 0.2
http GET /test/state
check "and brings it back" body_has '"visible":true,"away":[]'

http POST /test/drag '{"dx":-300,"dy":-200}'
http GET /test/state
moved=$(grep -o '"anchor":\[[-0-9]*,[-0-9]*\]' <<<"$body")
check "a drag moves the character" bash -c '[ -n "$1" ] && [ "$1" != "$2" ]' _ "$moved" "$anchor"
check "and the place is stored" grep -qF '"place":{' "$XDG_DATA_HOME/Quillop/desktop.json"

http POST /test/quit '{"now":true}'
check "quit answers ok" body_is '{"ok":true}'
check "and the program ends with 0" wait_for_end "$pid"
check "exit code 0" [ "${code:-}" = 0 ]

# --- A restart keeps the desktop settings and the place
start_program --test
http GET /api/desktop
check "pc_music survives a restart" body_is '{"pc_music":false}'
http GET /test/state
check "the character stands where it was dropped" body_has "$moved"

# --- A password protects the desktop and test APIs alike
http PUT /api/password '{"new":"geheim-1"}'
check "a password is set" status_is 200
http GET /api/desktop
check "GET /api/desktop without the password is refused" status_is 401
check "as the settings refuse it" body_is '{"error":"unauthorized"}'
http PUT /api/desktop '{"pc_music":true}'
check "so is PUT" status_is 401
http GET /api/desktop "" -H "X-Password: geheim-1"
check "with the password it answers" body_is '{"pc_music":false}'
http GET /test/state
check "the test API wants the password too" status_is 401
http GET /test/state "" -H "X-Password: geheim-1"
check "and answers with it" status_is 200
http POST /test/command '{"id":307}' -H "X-Password: geheim-1"
check "the menu's quit command ends the program" wait_for_end "$pid"

# --- Away and back, the hints and the menu's commands
# state_until TEXT [SECONDS]: polls the state until it holds TEXT.
state_until() {
  local deadline=$((SECONDS + ${2:-5}))
  until http GET /test/state && body_has "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
bubble_now() { http GET /test/state && grep -o '"bubble":"[^"]*"' <<<"$body"; }

use_case away
mkdir -p "$XDG_DATA_HOME/Quillop"
echo '{"last_version":"0.1.0"}' >"$XDG_DATA_HOME/Quillop/desktop.json"
# An afternoon: at night the character sleeps and keeps its introduction.
start_program --test --lang en --time 14:00
check "the character comes out" state_until '"visible":true,"away":[]'
check "an update is told after the start" state_until "\"bubble\":\"I've learnt something new!\"" 10
http POST /test/hide '{}'
check "hidden: away for the user" state_until '"visible":false,"away":["user"]'
check "the vanish ends" state_until '"moment":false'
curl -s -o "$root/hidden.png" "http://127.0.0.1:$port/test/frame.png"
read -r _ _ _ _ opaque < <("$png_probe" "$root/hidden.png")
check "nothing of the character is left in the picture" [ "${opaque:-1}" -eq 0 ]
check "the tray shows it hidden" state_until '"tray":"hidden"' 3
http POST /test/command '{"id":308}'
check "bring back returns it" state_until '"visible":true,"away":[]'
check "the tray is normal again" state_until '"tray":"normal"' 3
check "and it is whole again" state_until '"moment":false'

# The introduction with the clock in hand: each line once the previous
# bubble has gone.
http POST /test/clock '{}'
http POST /test/intro ""
said=()
for _ in 1 2 3 4; do
  http POST /test/clock '{"ms":400}'
  sleep 0.3
  said+=("$(bubble_now)")
  http POST /test/clock '{"ms":6000}'
  sleep 0.2
done
check "the introduction's first line" \
  [ "${said[0]}" = "\"bubble\":\"Hi there! I'm Quillop. I live on your screen now.\"" ]
check "its second" [ "${said[1]}" = \
  '"bubble":"Drag me wherever you like. Click me or stroke me with the mouse."' ]
# Offscreen no tray shows the icon, so the third line does not speak of one.
check "its third" [ "${said[2]}" = '"bubble":"Right-click me for settings, hide and quit."' ]
check "its fourth" [ "${said[3]}" = '"bubble":"When you play full screen, I slip away for a while."' ]
http POST /test/clock '{"ms":400}'
sleep 0.3
check "then intro_done is stored" grep -qF '"intro_done":true' "$XDG_DATA_HOME/Quillop/desktop.json"
http POST /test/clock '{"stop":false}'

http POST /test/command '{"id":200}'
check "size small places the character anew" state_until '"visible":true,"away":[],' 5
check "at scale 2" state_until '"u":2,' 5
check "and is stored" grep -qF '"size":2' "$XDG_DATA_HOME/Quillop/desktop.json"
http POST /test/command '{"id":300}'
http GET /api/settings
check "sound off" body_has '"sound": false'
http POST /test/command '{"id":304}'
check "start with the desktop writes the XDG entry" [ -f "$XDG_CONFIG_HOME/autostart/quillop.desktop" ]
check "--diag reports it" bash -c '"$1" --diag | grep -qF "\"autostart\": true"' _ "$program"
http POST /test/command '{"id":999}'
check "an unknown command does nothing" status_is 200
http POST /test/command '{"id":307}'
check "quit from the menu ends the program" wait_for_end "$pid"
check "with 0" [ "${code:-}" = 0 ]

# --- PC music fed through the test API: the beat detector locks, the
# character dances, and the computer's own output is no longer captured
use_case music
start_program --test --time 14:00
for _ in $(seq 50); do  # the listener runs while the character is out
  http GET /test/state
  body_has '"visible":true' && break
  sleep 0.1
done
# Ten seconds of 16 kHz noise with a decaying kick every half second (120
# beats a minute), as hexadecimal 16-bit samples, 100 ms per request (the server refuses large bodies).
awk 'BEGIN { srand(7); for (i = 0; i < 160000; i++) { t = (i % 8000) / 16000;
  v = int((rand() - 0.5) * 3000 + 20000 * exp(-t * 30) * sin(6.2831853 * 60 * t));
  if (v < 0) v += 65536; printf "%04x", v; if (i % 1600 == 1599) printf "\n" } }' >"$root/kicks.hex"
first_block=yes
while read -r second; do
  http POST /test/sound "{\"pcm\":\"$second\"}"
  if [ "$first_block" = yes ]; then
    http GET /test/state
    check "the first fed block ends listening to the computer" body_has '"listening":false'
    first_block=no
  fi
done <"$root/kicks.hex"
http GET /test/state
check "fed music is recognised" body_has '"music":true'
bpm=$(grep -o '"bpm":[0-9.]*' <<<"$body" | cut -d: -f2)
check "at 117 to 123 beats a minute ($bpm)" awk -v b="${bpm:-0}" 'BEGIN { exit !(b >= 117 && b <= 123) }'
danced=$(grep -o '"beats_danced":[0-9]*' <<<"$body" | cut -d: -f2)
sleep 2
http GET /test/state
now_danced=$(grep -o '"beats_danced":[0-9]*' <<<"$body" | cut -d: -f2)
check "the character dances to it ($danced, then $now_danced)" [ "${now_danced:-0}" -gt "${danced:-0}" ]

# --- A simulated rain from the start (an afternoon: at night the mood turns
# tired within seconds, and a tired character says nothing of the weather)
use_case rain
start_program --test --weather rain --lang en --time 14:00
http POST /test/clock '{}'
http GET /test/state
check "rain at the start puts up the umbrella line" \
  body_has '"bubble":"It'"'"'s raining. Good thing I have an umbrella."'
layers_drawn() {  # polls the state until its last picture drew a part layer
  local deadline=$((SECONDS + 30))
  until http GET /test/state && [[ $body =~ \"layers\":[1-9][0-9]*\}$ ]]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
check "the umbrella is counted among the part layers of the last picture" layers_drawn
http POST /test/quit '{"now":true}'
wait_for_end "$pid"

# --- Without a sound device a test sound says so
use_case silent
export SDL_AUDIODRIVER=quillop-none  # no such driver: SDL audio cannot start
start_program --test
unset SDL_AUDIODRIVER
# The devices are counted off the main thread as the program starts.
check "the sound system found not to start" wait_for_line "audio: SDL audio not available"
http POST /api/audio/test '{"sound":"chirp"}'
check "a test sound without a device is refused" status_is 501
check "as not supported" body_is '{"error":"not_supported"}'
http GET /api/audio
check "and the output is not available" body_has '"output":{"available":false,'
http POST /test/quit '{"now":true}'
check "the silent run ends" wait_for_end "$pid"

# --- Every slot held while the main thread is busy: a page still gets in
# (a program of its own: the saves left waiting when the crowd goes still
# run for a while)
use_case crowded
start_program --test
if ulimit -Sn 4096 2>/dev/null; then
  # Every slot holds a save whose body trickles in, and new ones keep
  # coming: a page's connection, taken in before it sends and sending its
  # request line a moment before the rest of its head, is not let go.
  trap '' PIPE
  head="PUT /api/settings HTTP/1.1\r\nHost: 127.0.0.1:$port\r\nContent-Length: 1000\r\n\r\n{"
  crowd=()
  for _ in $(seq 512); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$port" && crowd+=("$fd") && printf "$head" >&"$fd"
  done
  (while :; do
    exec {fd}<>"/dev/tcp/127.0.0.1/$port" && printf "$head" >&"$fd"
    sleep 0.005
  done) 2>/dev/null &
  churn=$!
  answers=()
  for _ in 1 2 3; do
    exec {fd}<>"/dev/tcp/127.0.0.1/$port"
    sleep 0.2  # the page's own moment between connecting and sending
    printf 'GET /api/info HTTP/1.1\r\n' >&"$fd" 2>/dev/null
    sleep 0.05  # and between its request line and the rest
    printf 'Host: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$port" >&"$fd" 2>/dev/null
    answer=
    IFS= read -r -t 10 answer <&"$fd"
    answers+=("${answer%%$'\r'}")
    exec {fd}>&-
  done
  kill "$churn"
  wait "$churn" 2>/dev/null
  for fd in "${crowd[@]}"; do exec {fd}>&-; done
  trap - PIPE
  loaded=$(printf '%s\n' "${answers[@]}" | grep -c '^HTTP/1.1 200 ')
  check "a connection just taken in outlasts body trickles ($loaded of 3)" [ "$loaded" = 3 ]

  # Saves pipelined 20 to a connection fill every slot and 200 more wait in
  # the backlog; each costs the main thread a while: a page still loads.
  trap '' PIPE
  put="PUT /api/settings HTTP/1.1\r\nHost: 127.0.0.1:$port\r\nContent-Length: 13\r\n\r\n{\"volume\":23}"
  pipeline=$(for _ in $(seq 20); do printf '%s' "$put"; done)
  crowd=()
  for _ in $(seq 712); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$port" && crowd+=("$fd") && printf "$pipeline" >&"$fd"
  done
  page=$(for path in / /api/settings; do
    curl -s -o /dev/null -w '%{http_code} ' --max-time 5 "http://127.0.0.1:$port$path"
  done)
  check "a page loads while pipelined saves wait in every slot ($page)" [ "$page" = "200 200 " ]
  for fd in "${crowd[@]}"; do exec {fd}>&-; done
  trap - PIPE
fi
http POST /test/quit '{"now":true}'
check "the crowded run ends" wait_for_end "$pid" 30

# --- A page's saves and loads while a local process crowds the server,
# each one's second part 50 ms after its first: every save is answered, and
# truly, 200 and on the disk or busy and not applied, and every page loads,
# under whole saves (or, behind them on a busy machine, waits its turn and
# is answered busy after the main thread's 8 s), under trickling bodies
# with newcomers, and under a crowd that replaces each connection let go at
# once, whose connections each live at least 100 ms (a program of its own,
# as above); and a save begun before such a crowd comes, pausing 50 or 90
# ms, is kept and answered
use_case flooded
start_program --test
if ulimit -Sn 4096 2>/dev/null; then
  http PUT /api/settings '{"volume":40}'
  for run in "single 2 50" "body 3 50" "reconnect 3 50" "first 2 50" "first 2 90"; do
    read -r shape saves pause <<<"$run"
    "$save_flood" "$port" "$XDG_DATA_HOME/Quillop/settings.json" "$shape" "$saves" "$pause" \
      >"$root/flood" 2>&1
    result=$?
    [ "$result" = 0 ] || cat "$root/flood" >&2
    check "saves pausing $pause ms while $shape crowds the server: $(tail -1 "$root/flood")" \
      [ "$result" = 0 ]
  done
fi
http POST /test/quit '{"now":true}'
check "the flooded run ends" wait_for_end "$pid" 30

# --- The built-in HTTP client is loaded at the first request, not at start
use_case builtin_http
ha_port_file=$root/ha_port
python3 -u - "$ha_port_file" >/dev/null 2>&1 <<'HA' &
import http.server, sys
class Ha(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        ok = self.path == "/api/config" and self.headers.get("Authorization") == "Bearer e2e-token"
        body = b'{"version":"2026.1","location_name":"E2E"}' if ok else b'{}'
        self.send_response(200 if ok else 401)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Ha)
open(sys.argv[1], "w").write(str(server.server_port))
server.serve_forever()
HA
ha_server=$!
for _ in $(seq 100); do [ -s "$ha_port_file" ] && break; sleep 0.05; done
start_program --test
loaded() { grep -q "$1" "/proc/$pid/maps"; }
check "at start neither the client nor OpenSSL is loaded" \
  eval '! loaded quillop_http.so && ! loaded libcrypto'
http POST /api/ha/test "{\"url\":\"http://127.0.0.1:$(cat "$ha_port_file")\",\"token\":\"e2e-token\"}"
ha_done() { http GET /api/ha/test && body_has '"done":true'; }
deadline=$((SECONDS + 10))
until ha_done || ((SECONDS >= deadline)); do sleep 0.1; done
check "a Home Assistant test over plain http passes" body_has '"ok":true,"http_status":200'
check "and reads the answer" body_has '"location_name":"E2E"'
check "the client was loaded for it" loaded quillop_http.so
"$program" --quit >/dev/null
wait_for_end "$pid"
kill "$ha_server"
wait "$ha_server" 2>/dev/null

# --- Without --test, and a port that is taken
use_case plain
start_program
http GET /test/state
check "without --test /test/ is not found" body_is '{"error":"not_found"}'
check "with 404" status_is 404
taken=$port
first=$pid
use_case second
start_program --test --port "$taken"
check "a taken port moves the server on" wait_for_line "web: port $taken is taken, using "
# Not always the next one: other programs on this machine hold ports too.
moved=$(grep -o "web: port $taken is taken, using [0-9]*" "$log" | tail -n 1 | grep -o '[0-9]*$')
check "to one of the next nine" [ "${moved:-0}" -gt "$taken" -a "${moved:-0}" -le $((taken + 9)) ]
check "and the start-up line names it" wait_for_line "$startup_line ${moved:-0}"
port=${moved:-0}
# The port's line waits for its turn on the program's clock: never in the
# first 2500 ms, and once the character is out, whole and 350 ms past any
# other bubble (a tired one at night says a line of its own first), on the
# next turn of its loop. Read from the program's state: the latest time the
# line may come; and from what it said of late, the tick that first showed
# the line, which a mood's line may replace at once (a tired one at night
# comes on its own time, after the line as well as before it).
port_line="My port is a different one today, Claude can't reach me right now."
port_said_ms() {
  curl -s -m 10 "http://127.0.0.1:$port/test/heard" |
    grep -o "\[[0-9]*,[0-9]*,\"$port_line\"\]" | head -n 1 | sed 's/^\[\([0-9]*\),.*/\1/'
}
port_hint() {
  local free=2500 busy=false now said deadline=$((SECONDS + 60))
  port_seen_ms= port_late_ms=
  while ((SECONDS < deadline)); do
    http GET /test/state
    now=$(state_ms now_ms "$body")
    if [ -n "$now" ]; then
      said=$(port_said_ms)
      if [ -n "$said" ]; then
        port_seen_ms=$said
        # Busy at the read before: free only after it, so the line can
        # have come on time.
        port_late_ms=0
        $busy || ((said <= free)) || port_late_ms=$((said - free))
        return 0
      fi
      if ! body_has '"visible":true' || body_has '"moment":true' || ! body_has '"bubble":""'; then
        busy=true
      elif $busy; then
        busy=false
        free=$((now + 350 > free ? now + 350 : free))
      fi
      # Free to speak for longer than the line would have lasted: lost.
      $busy || ((now - free <= 1200 + slack_ms + 7000)) || return 1
    fi
    sleep 0.1
  done
  return 1
}
check "the character says its port moved" port_hint
check "not in its first 2500 ms (seen at ${port_seen_ms:-none})" \
  eval '[ -n "$port_seen_ms" ] && [ "$port_seen_ms" -ge 2500 ]'
# One turn of the loop: its longest wait is the second of its housekeeping
# and the 200 ms that may slip; the slack allows a hold within that wait.
# A loop that misses a turn (2200 ms) still fails.
took_ms "the port's line after the character was free to speak, at least" "$port_late_ms" \
  $((1200 + slack_ms))
"$program" --quit >/dev/null
wait_for_end "$pid"
use_case plain
"$program" --quit >/dev/null
wait_for_end "$first"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
