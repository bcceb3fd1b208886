#!/usr/bin/env bash
# What the idling character costs, side by side with the floor any Qt window
# pays: a bare translucent Qt window repainting a 96 x 96 block at 25 fps.
# Every program runs at the same time on an Xvfb of its own (1920 x 1080),
# so the machine's load falls on all alike; each figure is also given as a
# ratio to the bare window's in the same minute.
#   bench/window_idle.sh [--seconds N] [--starts K] [--bus] [--cpus LIST] [--compositor] QUILLOP...
# QUILLOP is a release build of the program (several: e.g. before and after
# a change). --bus gives every program a D-Bus session bus of its own;
# --cpus pins the programs, their X servers and sound servers to the cores
# LIST (taskset's form), away from the rest of the machine; --compositor
# runs a compositing manager (xcompmgr) on every X server, as most desktops
# have one.
# SEED sets the programs' common seed (default 1).
# Start-up is measured over K rounds (default 5), the programs one after
# the other in each round: the first round is a first start on an empty
# data folder, the median of the others a usual start. KEEP_WORK=1 keeps
# the programs' folders and prints every round.
# Figures, per program: CPU % of one core (program + its X server, and its
# sound server beside), wake-ups a second over all threads (main thread)
# and per thread, pictures presented a second, at rest, dancing to music
# and while hidden; time from exec to the first mapped window and to the web
# server's first answer; RSS and threads at rest. One reader process takes
# every clock of a window in one step at each of its edges.
# The music is played as a user's is, into the sink of a sound server that
# each program has to itself for the whole run, as on a desktop (PulseAudio,
# or PipeWire's where PulseAudio is not installed; its processes counted
# together); one more that no program uses shows what a sound server costs
# alone. Without either (tools/install-deps.sh bench brings one), or with
# FEED=api, the music is fed through the test API instead, and no sound
# server runs.
set -euo pipefail
source "$(dirname "$0")/../tools/run_group.sh"

seconds=60
starts=5
bus=0
cpus=
compositor=0
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --starts) starts=$2; shift 2 ;;
    --bus) bus=1; shift ;;
    --cpus) cpus=$2; shift 2 ;;
    --compositor) compositor=1; shift ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: window_idle.sh [--seconds N] [--starts K] [--bus] [--cpus LIST] [--compositor] QUILLOP..." >&2; exit 2; }
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

here=$(cd "$(dirname "$0")" && pwd)
helpers=$here/../build/bench-window-idle
cmake -S "$here/window_idle" -B "$helpers" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$helpers" >/dev/null

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] && echo "work: $work" >&2
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

source "$here/../tools/sound_server.sh"
sound_kind=$(sound_server_kind 2>/dev/null) || sound_kind=
feed_by=${FEED:-}
if [ -z "$feed_by" ]; then
  feed_by=api
  [ -n "$sound_kind" ] && command -v paplay >/dev/null && feed_by=pulse
fi

names=()
declare -A pid xpid port kind exe cmd display sound soundpid

# own_sound_server NAME: a sound server of the program's own, so that no
# program hears another's sounds.
own_sound_server() {
  local p
  sound_server "$work/$1/pulse"
  pids+=("${sound_server_pids[@]}")
  soundpid[$1]=$(IFS=,; echo "${sound_server_pids[*]}")
  for p in "${sound_server_pids[@]}"; do
    [ -z "$cpus" ] || taskset -a -cp "$cpus" "$p" >/dev/null
  done
  sound[$1]="PULSE_SERVER=$sound_server_address"
}

# add NAME KIND COMMAND...: an Xvfb of its own (kept for the whole run) and
# the command that starts the program on it.
add() {
  local name=$1 k=$2 dir=$work/$1
  shift 2
  mkdir -p "$dir/run" "$dir/data" "$dir/config"
  chmod 700 "$dir/run"
  exec 3>"$dir/display"
  # Without -noreset the server starts over whenever its last client leaves,
  # and the next start would wait for that.
  "${pin[@]}" Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  xpid[$name]=$!
  pids+=($!)
  exec 3>&-
  for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
  display[$name]=":$(head -n1 "$dir/display")"
  if [ "$compositor" = 1 ]; then
    DISPLAY=${display[$name]} "${pin[@]}" xcompmgr >"$dir/xcompmgr.log" 2>&1 &
    pids+=($!)
  fi
  kind[$name]=$k
  [ "$k" = quillop ] && [ "$feed_by" = pulse ] && own_sound_server "$name"
  exe[$name]=$(basename "$1")
  cmd[$name]=$(printf '%q ' "$@")
  names+=("$name")
}

# launch NAME: the map probe, then the program; the wall clock of its exec
# goes to NAME/start.
launch() {
  local name=$1 dir=$work/$1
  DISPLAY=${display[$name]} "$helpers/x11_probe" wait-map >"$dir/map" &
  pids+=($!)
  for _ in $(seq 200); do grep -q ready "$dir/map" 2>/dev/null && break; sleep 0.01; done
  local wrap=()
  [ "$bus" = 1 ] && wrap=(dbus-run-session --)
  date +%s%N >"$dir/start"
  eval "exec ${pin[*]} env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS DISPLAY=${display[$name]} \
    QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$dir/run XDG_DATA_HOME=$dir/data ${sound[$name]:-} \
    XDG_CONFIG_HOME=$dir/config ${wrap[*]} ${cmd[$name]}" >"$dir/out" 2>&1 &
  pid[$name]=$!
  pids+=($!)
}

stop() {  # the program itself: a session bus's wrapper would leave it running
  kill -TERM "$(program_pid "$1")" 2>/dev/null || true
  wait "${pid[$1]}" 2>/dev/null || true
}

# The program itself, not dbus-run-session around it.
program_pid() {
  local p=${pid[$1]}
  [ "$bus" = 1 ] || { echo "$p"; return; }
  local child
  child=$(pgrep -P "$p" -x "${exe[$1]:0:15}" | head -n1 || true)
  echo "${child:-$p}"
}

# A pause without a process of its own: a read from a pipe nobody writes.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" _ || true; }

# ask_state PORT: GET /test/state on a new connection at fd 5; false when
# nobody listens yet.
ask_state() {
  { exec 5<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null || return 1
  printf 'GET /test/state HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$1" >&5
}

# ms from exec until GET /test/state answers. Bash's own connections and
# pauses, no process started per try, so that asking does not slow the
# start it measures.
web_first_answer() {
  local start=$1 p=$2 line
  for _ in $(seq 5000); do
    if ask_state "$p"; then
      if read -r -t 10 line <&5 && [[ $line == HTTP/1.1\ 200* ]]; then
        exec 5>&-
        echo $(( ($(date +%s%N) - start) / 1000000 ))
        return
      fi
      exec 5>&-
    fi
    pause 0.001
  done
  echo -1
}

# ms from exec until the probe saw the first window mapped.
map_ms() {
  local dir=$work/$1 map_ns
  for _ in $(seq 1000); do [ -n "$(sed -n 2p "$dir/map")" ] && break; sleep 0.01; done
  map_ns=$(sed -n 2p "$dir/map")
  echo $(( (${map_ns:-0} - $(cat "$dir/start")) / 1000000 ))
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : "-"}'; }

# The one reader of every clock (window_idle/clock_reader.py), started
# before anything is timed: nothing starts inside a window or at its edges.
coproc reader { exec python3 "$here/window_idle/clock_reader.py"; }
pids+=("$reader_PID")
declare -A result
# measure STATE: one window of $seconds over every watched process; its
# figures go to result[STATE,NAME] and result[threads,STATE,NAME].
measure() {
  local line kind state name rest
  echo "window $1 $seconds" >&"${reader[1]}"
  while read -r line <&"${reader[0]}"; do
    [ "$line" = done ] && return
    read -r kind state name rest <<<"$line"
    case $kind in
      total) result[$state,$name]=$rest ;;
      thread) result[threads,$state,$name]+="$rest"$'\n' ;;
    esac
  done
  echo "the clock reader ended" >&2
  exit 1
}

add bare bare "$helpers/bare_qt_window"
n=0
for program in "$@"; do
  n=$((n + 1))
  name="quillop$n"
  # A band of its own below the ephemeral range (32768 up), where a client
  # socket could hold it, and apart from the end-to-end runs' bands.
  port[$name]=$((27450 + $$ % 540 + n))
  # An afternoon on every run: at night the character sleeps and neither
  # moves nor dances. One seed for all: copies of one build make the same
  # choices, so none rests through a busier minute than the others; builds
  # that draw at other moments drift apart after a while, and one that does
  # not know --seed ignores it and chooses by chance.
  add "$name" quillop "$program" --port "${port[$name]}" --test --no-intro --time 14:00 \
    --seed "${SEED:-1}"
done
[ "$feed_by" = pulse ] && own_sound_server alone

# Start-up: round after round, one program at a time, each stopped again.
declare -A maps webs
for round in $(seq "$starts"); do
  for n in "${names[@]}"; do
    launch "$n"
    web=-
    [ "${kind[$n]}" = quillop ] && web=$(web_first_answer "$(cat "$work/$n/start")" "${port[$n]}")
    map=$(map_ms "$n")
    if [ "$round" = 1 ]; then
      result[map1,$n]=$map
      result[web1,$n]=$web
    else
      maps[$n]+=" $map"
      webs[$n]+=" $web"
    fi
    stop "$n"
  done
done
for n in "${names[@]}"; do
  [ -n "${KEEP_WORK:-}" ] && echo "$n: first ${result[map1,$n]} ${result[web1,$n]}; windows${maps[$n]}; answers${webs[$n]}" >&2
  result[map,$n]=$(echo "${maps[$n]:-${result[map1,$n]}}" | median)
  result[web,$n]=$(echo "${webs[$n]:-${result[web1,$n]}}" | median)
done

# The character's speech bubble now, from the test API; empty when none.
bubble_of() {
  local line body=
  ask_state "$1" || return 0
  while IFS= read -r -t 5 line <&5 || [ -n "$line" ]; do body=$line; line=; done
  exec 5>&-
  [[ $body =~ \"bubble\":\"([^\"]*)\" ]] && echo "${BASH_REMATCH[1]}"
}

# Until every character has said its hint and the bubble has gone again:
# on a desktop without a tray the hint that says so comes some seconds
# after the character is out (later when the cores are busy) and stays 8 s.
# At most 45 s: a desktop with a tray has no such hint.
settle() {
  local n said=() waited
  for waited in $(seq 90); do
    local all=1
    for n in "${names[@]}"; do
      [ "${kind[$n]}" = quillop ] || continue
      if [ -n "$(bubble_of "${port[$n]}")" ]; then
        said+=("$n")
        all=0
      elif [[ " ${said[*]} " != *" $n "* ]]; then
        all=0
      fi
    done
    [ "$all" = 1 ] && return
    pause 0.5
  done
}

# The steady states, all programs at once; time to settle: the character
# comes out and its first sound looks for a sound device, once; then the
# hint comes and goes.
for n in "${names[@]}"; do launch "$n"; done
pause 16
settle
pause 2
for n in "${names[@]}"; do
  source=port:${port[$n]:-}
  [ "${kind[$n]}" = bare ] && source=file:$work/$n/out
  echo "watch $n program $(program_pid "$n") $source" >&"${reader[1]}"
  echo "watch $n x ${xpid[$n]}" >&"${reader[1]}"
  [ -n "${soundpid[$n]:-}" ] && echo "watch $n sound ${soundpid[$n]}" >&"${reader[1]}"
done
# A sound server no program uses, beside the others: what one costs alone.
[ "$feed_by" = pulse ] && echo "watch alone sound ${soundpid[alone]}" >&"${reader[1]}"

measure rest
# Dancing: ten seconds of 120-bpm kicks in noise, over and over until the
# character has danced a while: played into the sink, or fed through the
# test API as the end-to-end run feeds them (100 ms of 16 kHz samples a
# request, about real time). The requests go over kept-alive connections,
# as a page sends them, a new one only when the server ends one: a
# connection for each request would measure the kernel's TCP set-up rather
# than the dance. FEED=curl feeds with a curl process a request instead.
awk 'BEGIN { srand(7); for (i = 0; i < 160000; i++) { t = (i % 8000) / 16000;
  v = int((rand() - 0.5) * 3000 + 20000 * exp(-t * 30) * sin(6.2831853 * 60 * t));
  if (v < 0) v += 65536; printf "%04x", v; if (i % 1600 == 1599) printf "\n" } }' >"$work/kicks.hex"
tr -d '\n' <"$work/kicks.hex" | python3 -c 'import struct, sys
text = sys.stdin.read()
words = [int(text[i:i + 4], 16) for i in range(0, len(text), 4)]
sys.stdout.buffer.write(struct.pack("<%dH" % len(words), *words))' >"$work/kicks.raw"
# play NAME: into the program's sink, the player's cookie kept in the sound
# server's folder, not among the user's settings; the player's pid goes to
# NAME/player.
play() {
  while :; do
    env "${sound[$1]}" XDG_CONFIG_HOME="$work/$1/pulse" paplay --raw --format=s16le --rate=16000 --channels=1 -d music "$work/kicks.raw" &
    echo $! >"$work/$1/player"
    wait $!
  done
}
feed() {
  local port=$1 fd=-1 block body line length answered closing
  while :; do
    while read -r block; do
      body="{\"pcm\":\"$block\"}"
      if [ "${FEED:-}" = curl ]; then
        curl -s -o /dev/null -X POST --data-binary "$body" "http://127.0.0.1:$port/test/sound"
        pause 0.09
        continue
      fi
      [ "$fd" -ge 0 ] || exec {fd}<>"/dev/tcp/127.0.0.1/$port"
      printf 'POST /test/sound HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nContent-Length: %d\r\n\r\n%s' \
        "$port" "${#body}" "$body" >&"$fd"
      length=0 answered=0 closing=0
      while IFS= read -r line <&"$fd"; do
        line=${line%$'\r'}
        [ -z "$line" ] && { answered=1; break; }
        case ${line,,} in
          content-length:*) length=${line#*:} ;;
          connection:*close*) closing=1 ;;
        esac
      done
      [ "$length" -gt 0 ] && read -r -N "$length" _ <&"$fd"
      if [ "$answered" = 0 ] || [ "$closing" = 1 ]; then
        exec {fd}>&-
        fd=-1
      fi
      pause 0.09
    done <"$work/kicks.hex"
  done
}
feeders=()
for n in "${names[@]}"; do
  [ "${kind[$n]}" = quillop ] || continue
  if [ "$feed_by" = pulse ]; then play "$n" & else feed "${port[$n]}" & fi
  feeders+=($!)
done
# The beat detector locks; a listener first meters the sink for up to a
# second before it captures.
pause "$([ "$feed_by" = pulse ] && echo 8 || echo 5)"
measure dancing
for f in "${feeders[@]}"; do kill "$f" 2>/dev/null || true; done
wait "${feeders[@]}" 2>/dev/null || true
for n in "${names[@]}"; do
  [ -s "$work/$n/player" ] && kill "$(cat "$work/$n/player")" 2>/dev/null || true
done
pause 3  # the music ends

for n in "${names[@]}"; do
  [ "${kind[$n]}" = quillop ] &&
    curl -s -o /dev/null -X POST --data-binary '{"on":true}' "http://127.0.0.1:${port[$n]}/test/hide"
done
pause 3  # the character vanishes
measure hidden

# The report: one block per program, each state's ratios to the bare
# window's in the same minute.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN {print a + b}'; }
echo "window idle, ${seconds} s per state, $(nproc) cores${cpus:+, pinned to cores $cpus}$([ "$compositor" = 1 ] && echo ', a compositing manager'), load $(cut -d' ' -f1-3 /proc/loadavg)$([ "$bus" = 1 ] && echo ', with a session bus')"
printf "%-10s %-8s %26s %8s %22s %7s %10s\n" program state "cpu % (+X server) [+sound]" "÷ bare" \
  "wake-ups/s all (main)" "÷ bare" presents/s
for n in "${names[@]}"; do
  for state in rest dancing hidden; do
    read -r c x snd s m f _ <<<"${result[$state,$n]}"
    read -r bc bx _ bs _ <<<"${result[$state,bare]}"
    printf "%-10s %-8s %7s (+%5s) [+%6s] %8s %13s (%6s) %7s %10s\n" "$n" "$state" "$c" "$x" \
      "$([ "${kind[$n]}" = quillop ] && [ "$feed_by" = pulse ] && echo "$snd" || echo -)" \
      "$(ratio "$(sum "$c" "$x")" "$(sum "$bc" "$bx")")" "$s" "$m" "$(ratio "$s" "$bs")" "$f"
  done
done
if [ "$feed_by" = pulse ]; then
  for state in rest dancing hidden; do
    read -r _ _ snd _ <<<"${result[$state,alone]}"
    echo "a sound server no program uses, $state: $snd % of a core"
  done
fi
echo "start-up, ms from exec: usual start (median of $((starts > 1 ? starts - 1 : 1))), first start (empty data folder); at rest"
printf "%-10s %18s %10s %20s %10s %16s %8s\n" program "first window" "web answer" "first: window" "web" "rss MB" threads
read -r _ _ _ _ _ _ brss _ <<<"${result[rest,bare]}"
for n in "${names[@]}"; do
  read -r _ _ _ _ _ _ rss th _ <<<"${result[rest,$n]}"
  printf "%-10s %8s %8s %10s %11s %7s %10s %9s %6s %8s\n" "$n" "${result[map,$n]}" "$(ratio "${result[map,$n]}" "${result[map,bare]}")" \
    "${result[web,$n]}" "${result[map1,$n]}" "$(ratio "${result[map1,$n]}" "${result[map1,bare]}")" "${result[web1,$n]}" \
    "$rss" "$(ratio "$rss" "$brss")" "$th"
done
echo "cpu ratio: program + X server over the bare window's; wake-up ratio: all threads over the bare window's"
for n in "${names[@]}"; do
  read -r _ _ _ _ _ _ _ _ beats <<<"${result[dancing,$n]}"
  [ "${kind[$n]}" = quillop ] && echo "$n danced $beats beats in the dancing minute to music $([ "$feed_by" = pulse ] && echo played into a $sound_kind sink || echo fed through the test API)"
done
echo "per thread: cpu % of a core, wake-ups/s (threads that ended keep theirs)"
for n in "${names[@]}"; do
  for state in rest dancing hidden; do
    printf '%s' "${result[threads,$state,$n]:-}" | awk -v n="$n" -v s="$state" \
      '{ printf "  %-10s %-8s %-7s %-16s %7s %7s\n", n, s, $1, $2, $3, $4 }'
  done
done
for i in $(seq "$#"); do echo "quillop$i: ${!i}"; done
