#!/usr/bin/env bash
# Listening to what the computer plays, through a sound server of the run's
# own (PulseAudio, or PipeWire's where PulseAudio is not installed) whose
# only sink is the default: nothing records the sink's
# monitor while nothing plays to it; the character's own sounds, which go to
# that sink as well, never start the capture; music played into it does,
# and the character dances to it.
#   music_pulse.sh PATH-TO-quillop
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
source "$(dirname "$0")/acceptance_lib.sh"
source "$(dirname "$0")/../../tools/sound_server.sh"
port=${QUILLOP_TEST_PORT:-$((10000 + $$ % 10000))}

# QUILLOP_SOUND_SERVER asks for one kind: without it, the run is skipped.
kind=$(sound_server_kind) || { [ -n "${QUILLOP_SOUND_SERVER:-}" ] && exit 77; }
echo "sound server: ${kind:-none}"
user_sound_watch "$root/user-sound"
check "the sound server runs" sound_server "$root/sound"
started+=("${sound_server_pids[@]}")
export PULSE_SERVER=$sound_server_address

state() { curl -s -m 10 "http://127.0.0.1:$port/test/state"; }
state_has() { state | grep -qF -- "$1"; }
wait_for_state() { within "$2" state_has "$1"; }  # wait_for_state TEXT SECONDS
# Streams that record from the server: only the program records here, its
# meter (25 peak values a second) and its capture (at the sink's rate). The
# run watches these while it waits for what the program times, not the
# program's state.
recording() { pactl list short source-outputs | grep -q .; }
not_recording() { ! recording; }
capturing() { pactl list short source-outputs | grep -qv ' 25Hz$'; }
not_capturing() { ! capturing; }

use_case listen
start --test --time 14:00
check "the program starts" wait_for_line "$startup_line" 60
# A sound asked before the program's clock reads 2000 ms opens no output:
# it is played out unheard on the main thread.
http POST /api/audio/test '{"sound":"chirp"}'
check "a test sound at the start is answered ($body)" has '"ok":true' "$body"
http GET /test/state
sound_at=$(state_ms now_ms "$body")
check "the state tells the program's clock" [ -n "$sound_at" ]
if [ "${sound_at:-2000}" -lt 2000 ]; then
  check "and no output opens at $sound_at ms" has '"audio_open":false' "$body"
else
  echo "the test sound came at ${sound_at:-none} ms, after the first 2000 ms"
fi
# Listening is on from before the start-up line.
begun=$(mono_ns)
# The listener's times on the program's clock: the output device is looked up
# every 2000 ms, the meter read every 1000 ms (and a loud reading once more
# 350 ms later, so that the character's own sound is not taken for music),
# the capture drained every 40 ms and ended 20000 ms after the last loud
# sample.
lookup_ms=2000
meter_ms=1000
heard_again_ms=350
# A monitor stream opened on a sink that already plays gets its first
# sound only once the sound server has played out what it had rendered
# ahead: up to 2.1 s with PulseAudio's null sink here, for parec as for
# the program, idle and busy alike. That is the server's time: the capture
# is timed from the meter's first loud reading.
first_sound_ms=2500
# Nothing outside shows the sink found: the state is read once its time
# has passed.
wait_past "$begun" $((lookup_ms + slack_ms))
http GET /test/state
check "the listener finds the sink" has '"sound_device":true' "$body"
took_ms "the sink found, from listening on" \
  "$(after "$(state_ms listen_ms "$body")" "$(state_ms sound_device_ms "$body")")" \
  $((lookup_ms + slack_ms))
sleep 1
check "nothing records the sink's monitor while nothing plays" not_recording

# Never capturing for SECONDS; what plays on the sink meanwhile is noted.
not_listening_for() {
  local deadline=$((SECONDS + $1))
  while ((SECONDS < deadline)); do
    pactl list short sink-inputs >>"$root/inputs"
    pactl list short source-outputs >>"$root/outputs"
    state_has '"listening":true' && return 1
    sleep 0.1
  done
}

# Speech beeps, heard on the sink's monitor like any other sound. The meter
# is read once a second; each time it must not find them.
for round in 1 2 3; do
  curl -s -o /dev/null -X POST --data-binary '{"text":"Hallo, hier spricht der Geist!","ms":2500}' \
    "http://127.0.0.1:$port/test/say"
  check "its own speech ($round) does not start the capture" not_listening_for 4
done
check "the speech went to the sink" grep -q . "$root/inputs"
check "and opened nothing on its monitor" [ ! -s "$root/outputs" ]

# While its own sound plays, and for 350 ms after, the listener hears
# silence: a long line it says aloud pauses the dance, and its greeting of
# the music comes as the dance begins. Each dance below is held to go on
# without a stop, so the character is silent over all of them, its sound
# switched off (which empties its queue and fades a clip that plays) before
# any music starts. Its lines still show; what it said, and when it heard
# itself, are in each dance's figures. The silence also keeps a sound of
# its own from moving the last loud sound away from the music's end.
sound_switch() {  # sound_switch true|false: the tray's switch, to what its setting says
  http GET /api/settings
  has "\"sound\": $1" "$body" && return 0
  http POST /test/command '{"id":300}'
  http GET /api/settings
  check "the sound setting is $1" has "\"sound\": $1" "$body"
}
sound_switch false
check "and no sound of its own plays" within 10 not_playing

# Kicks in noise at BPM, as 16-bit samples at 16 kHz: one continuous file
# of SECONDS, played once by one player, as a user's music plays. A player
# started anew at a file's end would leave a gap in the music.
kicks() { python3 "$(dirname "$0")/../../tools/kicks.py" "$@"; }  # kicks BPM SECONDS FILE
# The first music lasts as long as its checks may take on a busy machine.
python3 - "$root/kicks.raw" <<'EOF_LONG'
import sys
# 20 beats of 120 bpm, repeated without a seam for ten minutes.
import math, random, struct
random.seed(7)
block = struct.pack("<160000h", *[int((random.random() - 0.5) * 3000 + 20000 * math.exp(-(i % 8000) / 16000 * 30)
                                      * math.sin(2 * math.pi * 60 * (i % 8000) / 16000)) for i in range(160000)])
with open(sys.argv[1], "wb") as out:
    out.write(block * 60)
EOF_LONG
kicks 170 120 "$root/kicks170.raw"
# The player ends with its function: the function waits on it, which a
# signal cuts short. It plays to the default sink, as a user's player does.
play() {  # play FILE
  local playing=
  trap 'kill "$playing" 2>/dev/null; wait "$playing"; exit' TERM
  paplay --raw --format=s16le --rate=16000 --channels=1 "$1" &
  playing=$!
  wait "$playing"
}
# music_starts WHAT: a player started just now (stamped `played`) opens
# the meter on the default sink's monitor, and the meter starts the capture.
music_starts() {
  check "$1: a player opens the meter" within 10 recording
  check "$1: music starts the capture" within 60 capturing
  # The server lists the capture as the program opens it; the program
  # says so once the stream is ready, a moment later on a busy machine.
  check "$1: the program says it listens" within 10 state_has '"listening":true'
  http GET /test/state
  took_ms "$1: the meter opened, from the player's start" \
    "$(after "$(on_clock "$played" "$body")" "$(state_ms meter_ms "$body")")" \
    $((lookup_ms + slack_ms))
  took_ms "$1: the meter's first loud reading, from its opening" \
    "$(after "$(state_ms meter_ms "$body")" "$(state_ms meter_loud_ms "$body")")" \
    $((first_sound_ms + meter_ms + slack_ms))
  took_ms "$1: the capture started, from the meter's first loud reading" \
    "$(after "$(state_ms meter_loud_ms "$body")" "$(state_ms capture_started_ms "$body")")" \
    $((heard_again_ms + slack_ms))
}
played=$(mono_ns)
play "$root/kicks.raw" &
player=$!
music_starts "music"
first_capture=$(state_ms capture_started_ms)
check "and is recognised" wait_for_state '"music":true' 60
bpm=$(state | grep -o '"bpm":[0-9.]*' | cut -d: -f2)
check "at 117 to 123 beats a minute ($bpm)" awk -v b="${bpm:-0}" 'BEGIN { exit !(b >= 117 && b <= 123) }'
beats_danced() { state | grep -o '"beats_danced":[0-9]*' | cut -d: -f2; }
danced=$(beats_danced)
dances_on() { now_danced=$(beats_danced); [ "${now_danced:-0}" -gt "${danced:-0}" ]; }
check "the character dances to it" within 60 dances_on
echo "beats danced: $danced, then $now_danced"
# dances WHAT ARGS...: the dance over 20 s of the program's clock, held to
# the checks named (tools/dance_steps.py); prints the figures.
dances() {
  local what=$1 figures code
  shift
  figures=$(python3 "$(dirname "$0")/../../tools/dance_steps.py" "$port" "$@")
  code=$?
  echo "dance, $what: $figures"
  check "$what: ${figures%%$'\n'*}" [ "$code" -eq 0 ]
}
# From its first step on, the dance goes on without a stop while the music
# plays on.
dances "120 bpm, from the first step" --after "$first_capture" no-stop own window
# Each value of the meter, left unread, would hold a block of libpulse's
# shared memory while the capture runs, 50 kB a second. The pools fill
# first: the meter's and the capture's as the music starts.
shared_kb() { awk '/^RssShmem:/ {print $2}' "/proc/$pid/status"; }
shared_before=$(shared_kb)
sleep 12
shared_after=$(shared_kb)
check "the shared memory stays ($shared_before kB, then $shared_after kB)" \
  [ "$((${shared_after:-0} - ${shared_before:-0}))" -lt 384 ]
stop_playing() {
  kill "$player"
  wait "$player" 2>/dev/null
}
# Each step within its beat's window, idle and beside busy cores alike; how
# close to the beat is a benchmark's figure (bench/dance_timing.sh), but a
# program late on every beat fails the idle median.
dances "idle, it dances on the beat" least=34 own window median=30
busy=()
for _ in 1 2 3; do
  (while :; do :; done) &
  busy+=($!)
done
started+=("${busy[@]}")
dances "beside busy cores, it dances in each beat's window" least=34 own window
kill "${busy[@]}"

# One short window with its sound on: a long line it says over the music is
# its own sound, which the listener hears as silence. What the program
# recorded holds a stretch of its own sound that begins within the line
# (from the tick that saw its bubble, less the run's slack, to the bubble's
# end). Switched off again before the music ends, as above.
own_line="Hallo, hier spricht der Geist! Ich singe mit, so laut ich kann!"
own_sound_over_line() {
  http GET /test/heard
  python3 - "$own_line" "$slack_ms" "$body" <<'EOF_HEARD'
import json, sys
line, slack, heard = sys.argv[1], int(sys.argv[2]), json.loads(sys.argv[3] or "{}")
said = [(at, until) for at, until, text in heard.get("said", []) if text == line]
own = heard.get("own_sound_ms", [])
if not any(at - slack <= a <= until and b > a for at, until in said for a, b in own):
    sys.exit(1)
print("said at %s; its own sound: %s" % (said, own))
EOF_HEARD
}
sound_switch true
http POST /test/say "{\"text\":\"$own_line\",\"ms\":4000}"
check "a line over the music is heard as its own sound" within 10 own_sound_over_line
sound_switch false
check "and, switched off, no sound of its own plays" within 10 not_playing
# It dances on after the line; its longest pause there is printed, a
# figure for the docs.
dances_after_line() {
  local heard
  http GET /test/heard
  heard=$body
  http GET /test/state
  python3 - "$own_line" "$heard" "$body" <<'EOF_STEPS'
import json, sys
line, heard, state = sys.argv[1], json.loads(sys.argv[2] or "{}"), json.loads(sys.argv[3] or "{}")
said = [(at, until) for at, until, text in heard.get("said", []) if text == line]
if not said:
    sys.exit(1)
at, until = said[-1]
own_to = max([b for a, b in heard.get("own_sound_ms", []) if a >= at] or [until])
steps = [step for step, _ in state.get("dance_steps", []) if step >= at - 2000]
if not any(step > max(until, own_to) for step in steps):
    sys.exit(1)
pause = max([b - a for a, b in zip(steps, steps[1:])] or [0])
print("the dance over its line: its longest pause %d ms (the line %d to %d ms, its own sound to %d ms)"
      % (pause, at, until, own_to))
EOF_STEPS
}
check "it dances on after its line" within 60 dances_after_line

stopping=$(mono_ns)
stop_playing

# A player goes on with silence. Twenty seconds after the last loud sample
# the capture ends. The meter, paused while it ran, listens again: what it
# held from the music must not start the capture. Once the player ends,
# nothing records the monitor; new music starts the capture again.
paplay --raw --format=s16le --rate=16000 --channels=1 -d music /dev/zero &
silence=$!
stopped=$(mono_ns)
check "the capture ends after the music" within 60 not_capturing
check "the program says it no longer listens" within 10 state_has '"listening":false'
http GET /test/state
stopped_at=$(on_clock "$stopped" "$body")
took_ms "the capture ended, from the music's end" \
  "$(after "$stopped_at" "$(state_ms capture_ended_ms "$body")")" $((20000 + 40 + slack_ms))
# Twenty seconds exactly, from the last loud sound the program heard; a
# busy machine may leave a gap in the music before the stop, so that sound
# is the program's to name, and it must lie within the music.
last_loud=$(state_ms last_loud_ms "$body")
took_ms "the capture ended, from its last loud sound" \
  "$(after "$last_loud" "$(state_ms capture_ended_ms "$body")")" $((20000 + 40 + slack_ms)) 20000
# Drained a moment after it played: the run's slack past the stop. The
# music is loud in every packet, and the longest gap ever seen in it was
# 37 ms: the last loud sound comes within a second before the stop.
stopping_at=$(on_clock "$stopping" "$body")
check "that sound was the music's end (last loud $last_loud, stopping $stopping_at, stopped $stopped_at, slack $slack_ms)" \
  in_bounds "$last_loud" $((stopped_at + slack_ms)) "${stopping_at:+$((stopping_at - 1000))}"
check "and stays off" not_listening_for 3
check "while the meter still reads the silent player" recording
kill "$silence"
check "which, once ended, leaves nothing recording the monitor" within 10 not_recording
played=$(mono_ns)
play "$root/kicks170.raw" &
player=$!
music_starts "new music"
second_capture=$(state_ms capture_started_ms)
# Fast music is danced on every second beat, evenly, without a stop.
check "new music at 170 bpm is recognised" wait_for_state '"music":true' 60
dances "170 bpm, from the first step" --after "$second_capture" no-stop even=80 own window

# Another default sink, and the player moved to it: the meter follows it to
# that sink's monitor.
pactl load-module module-null-sink sink_name=other >/dev/null
moved=$(mono_ns)
pactl set-default-sink other
# A player that ends meanwhile is no longer there to move; the next one
# plays to the new default.
for input in $(pactl list short sink-inputs | cut -f1); do
  pactl move-sink-input "$input" other 2>/dev/null
done
other_monitor=$(pactl list short sources | awk '$2 == "other.monitor" {print $1}')
records_from() { pactl list short source-outputs | awk -v s="$1" '$2 == s {f = 1} END {exit !f}'; }
check "the meter follows the player to another default sink" within 10 records_from "$other_monitor"
check "the program names that sink's monitor" within 10 state_has '"meter_device":"other.monitor"'
http GET /test/state
took_ms "the meter on the new default sink, from the change" \
  "$(after "$(on_clock "$moved" "$body")" "$(state_ms meter_ms "$body")")" $((lookup_ms + slack_ms))
stop_playing
check "the user's own sinks and defaults are as they were" user_sound_unchanged

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
