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
# Streams that record from the server: only the program records here.
recording() { pactl list short source-outputs | grep -q .; }
not_recording() { ! recording; }

use_case listen
start --test --time 14:00
check "the program starts" wait_for_line "$startup_line" 60
check "the listener finds the sink" wait_for_state '"sound_device":true' 60
# The Part's times on the program's clock: the output device is looked up
# every 2000 ms, the meter read every 1000 ms (and here once more 350 ms
# later, so that the character's own sound is not taken for music), the
# capture drained every 40 ms and ended 20000 ms after the last loud sample.
lookup_ms=2000
meter_ms=$((1000 + 350))
# A monitor stream opened on a sink that already plays gets its first
# sound only once the sound server has played out what it had rendered
# ahead: up to 2.1 s with PulseAudio's null sink here, for parec as for
# the program, idle and busy alike. Counted from the meter's opening, the
# capture waits for that and then one reading.
first_sound_ms=2500
http GET /test/state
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

# Ten seconds of 120-bpm kicks in noise, as 16-bit samples at 16 kHz, played
# over and over.
python3 -c 'import math, random, struct, sys
random.seed(7)
samples = []
for i in range(160000):
    t = (i % 8000) / 16000
    v = (random.random() - 0.5) * 3000 + 20000 * math.exp(-t * 30) * math.sin(2 * math.pi * 60 * t)
    samples.append(int(v))
sys.stdout.buffer.write(struct.pack("<%dh" % len(samples), *samples))' >"$root/kicks.raw"
# The player ends with its loop: the loop waits on it, which a signal cuts
# short. Each new player plays to the default sink, as a user's player does.
play() {
  local playing=
  trap 'kill "$playing" 2>/dev/null; wait "$playing"; exit' TERM
  while :; do
    paplay --raw --format=s16le --rate=16000 --channels=1 "$root/kicks.raw" &
    playing=$!
    wait "$playing"
  done
}
# music_starts WHAT: a player started just now (at `played_at`) opens the
# meter on the default sink's monitor, and the meter starts the capture.
music_starts() {
  check "$1: a player opens the meter" within 10 recording
  check "$1: music starts the capture" wait_for_state '"listening":true' 60
  http GET /test/state
  took_ms "$1: the meter opened, from the player's start" \
    "$(after "$played_at" "$(state_ms meter_ms "$body")")" $((lookup_ms + slack_ms))
  took_ms "$1: the capture started, from the meter's opening" \
    "$(after "$(state_ms meter_ms "$body")" "$(state_ms capture_started_ms "$body")")" \
    $((first_sound_ms + meter_ms + slack_ms))
}
play &
player=$!
played_at=$(state_ms now_ms)
music_starts "music"
check "and is recognised" wait_for_state '"music":true' 60
bpm=$(state | grep -o '"bpm":[0-9.]*' | cut -d: -f2)
check "at 117 to 123 beats a minute ($bpm)" awk -v b="${bpm:-0}" 'BEGIN { exit !(b >= 117 && b <= 123) }'
beats_danced() { state | grep -o '"beats_danced":[0-9]*' | cut -d: -f2; }
danced=$(beats_danced)
dances_on() { now_danced=$(beats_danced); [ "${now_danced:-0}" -gt "${danced:-0}" ]; }
check "the character dances to it" within 60 dances_on
echo "beats danced: $danced, then $now_danced"
# Each value of the meter, left unread, would hold a block of libpulse's
# shared memory while the capture runs, 50 kB a second. The pools fill
# first: the meter's and the capture's as the music starts, the character's
# own sound's as it greets the music.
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
stopping_at=$(state_ms now_ms)
stop_playing

# A player goes on with silence. Twenty seconds after the last loud sample
# the capture ends. The meter, paused while it ran, listens again: what it
# held from the music must not start the capture. Once the player ends,
# nothing records the monitor; new music starts the capture again.
paplay --raw --format=s16le --rate=16000 --channels=1 -d music /dev/zero &
silence=$!
stopped_at=$(state_ms now_ms)
check "the capture ends after the music" wait_for_state '"listening":false' 60
http GET /test/state
took_ms "the capture ended, from the music's end" \
  "$(after "$stopped_at" "$(state_ms capture_ended_ms "$body")")" $((20000 + 40 + slack_ms))
took_ms "the capture ended, from before the music's end" \
  "$(after "$stopping_at" "$(state_ms capture_ended_ms "$body")")" \
  $((20000 + 40 + slack_ms + stopped_at - stopping_at)) 20000
check "and stays off" not_listening_for 3
check "while the meter still reads the silent player" recording
kill "$silence"
check "which, once ended, leaves nothing recording the monitor" within 10 not_recording
play &
player=$!
played_at=$(state_ms now_ms)
music_starts "new music"

# Another default sink, and the player moved to it: the meter follows it to
# that sink's monitor.
pactl load-module module-null-sink sink_name=other >/dev/null
pactl set-default-sink other
# A player that ends meanwhile is no longer there to move; the next one
# plays to the new default.
for input in $(pactl list short sink-inputs | cut -f1); do
  pactl move-sink-input "$input" other 2>/dev/null
done
moved_at=$(state_ms now_ms)
other_monitor=$(pactl list short sources | awk '$2 == "other.monitor" {print $1}')
records_from() { pactl list short source-outputs | awk -v s="$1" '$2 == s {f = 1} END {exit !f}'; }
check "the meter follows the player to another default sink" within 10 records_from "$other_monitor"
http GET /test/state
check "the program names that sink's monitor" has '"meter_device":"other.monitor"' "$body"
took_ms "the meter on the new default sink, from the change" \
  "$(after "$moved_at" "$(state_ms meter_ms "$body")")" $((lookup_ms + slack_ms))
stop_playing
check "the user's own sinks and defaults are as they were" user_sound_unchanged

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
