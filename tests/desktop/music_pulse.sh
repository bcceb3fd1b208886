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
# Listening is on from before the start-up line.
begun=$(mono_ns)
# The Part's times on the program's clock: the output device is looked up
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
# music_starts WHAT: a player started just now (stamped `played`) opens
# the meter on the default sink's monitor, and the meter starts the capture.
music_starts() {
  check "$1: a player opens the meter" within 10 recording
  check "$1: music starts the capture" within 60 capturing
  http GET /test/state
  check "$1: the program says it listens" has '"listening":true' "$body"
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
play &
player=$!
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
# The dance on the program's clock, from the first state with a beat and
# for 20 s of the 120-bpm music (40 beats): at least 34 steps, each for a
# beat of its own, and each late by at most MOST ms after that beat less
# the 45 ms lead, or by less than the beat's window (0.35 of the dance
# interval) with "window". The state lists the latest steps with their
# beats, so it is read once after the 20 s: a read wakes the program's
# loop, which would dance a step it had overslept. Prints the figures.
dances_20_s() {  # dances_20_s MOST|window
  python3 - "$port" "$1" <<'EOF'
import json, sys, time, urllib.request
port, most = sys.argv[1], sys.argv[2]
def state():
    with urllib.request.urlopen("http://127.0.0.1:%s/test/state" % port, timeout=10) as answer:
        return json.loads(answer.read())
give_up = time.monotonic() + 120  # a hang only
s = state()
while not s["beat"] and time.monotonic() < give_up:
    time.sleep(0.05)
    s = state()
period = 60000 / s["bpm"] if s["bpm"] > 0 else 500
interval = 2 * period if period < 380 else period
late_most = 0.35 * interval if most == "window" else float(most)
start_ms = s["now_ms"]
end_ms = start_ms + 20000
time.sleep(20.3)  # the stretch itself, then one read
s = state()
while s["now_ms"] <= end_ms and time.monotonic() < give_up:
    time.sleep(0.2)
    s = state()
steps = [(at, beat) for at, beat in s["dance_steps"] if start_ms < at <= end_ms]
danced = len(steps)
lates = sorted(at - (beat - 45) for at, beat in steps)
def spread(values):
    values = sorted(values)
    if not values:
        return "-"
    return "%s, median %s, to %s" % (values[0], values[len(values) // 2], values[-1])
steps_apart = [b[0] - a[0] for a, b in zip(steps, steps[1:])]
beats_apart = [b[1] - a[1] for a, b in zip(steps, steps[1:])]
print("%d of %d beats in 20 s, late by %s ms (allowed 0 to %.0f);"
      " steps %s ms apart, their beats %s ms apart" % (
          danced, round(20000 / interval), spread(lates), late_most,
          spread(steps_apart), spread(beats_apart)))
# The steps out of bounds, each with the step before it.
for i, (at, beat) in enumerate(steps):
    if not 0 <= at - (beat - 45) <= late_most:
        before = "step %d ms and beat %d ms before" % (at - steps[i - 1][0], beat - steps[i - 1][1]) \
            if i > 0 else "none before"
        print("  late by %d ms: the step at %d ms for the beat at %d ms (%s)" % (
            at - (beat - 45), at, beat, before))
ok = danced >= 34 and all(0 <= late <= late_most for late in lates)
sys.exit(0 if ok else 1)
EOF
}
dance_figures=$(dances_20_s 60)
dance_code=$?
echo "dance, idle: $dance_figures"
check "idle, it dances on the beat: ${dance_figures%%$'\n'*}" [ "$dance_code" -eq 0 ]
# Beside busy cores the wakes come later, but each still in its beat's window.
busy=()
for _ in 1 2 3; do
  (while :; do :; done) &
  busy+=($!)
done
started+=("${busy[@]}")
dance_figures=$(dances_20_s window)
dance_code=$?
kill "${busy[@]}"
echo "dance, beside busy cores: $dance_figures"
check "beside busy cores, it dances in each beat's window: ${dance_figures%%$'\n'*}" [ "$dance_code" -eq 0 ]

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
http GET /test/state
check "the program says it no longer listens" has '"listening":false' "$body"
stopping_at=$(on_clock "$stopping" "$body")
stopped_at=$(on_clock "$stopped" "$body")
took_ms "the capture ended, from the music's end" \
  "$(after "$stopped_at" "$(state_ms capture_ended_ms "$body")")" $((20000 + 40 + slack_ms))
took_ms "the capture ended, from before the music's end" \
  "$(after "$stopping_at" "$(state_ms capture_ended_ms "$body")")" \
  $((20000 + 40 + slack_ms + stopped_at - stopping_at)) 20000
check "and stays off" not_listening_for 3
check "while the meter still reads the silent player" recording
kill "$silence"
check "which, once ended, leaves nothing recording the monitor" within 10 not_recording
played=$(mono_ns)
play &
player=$!
music_starts "new music"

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
http GET /test/state
check "the program names that sink's monitor" has '"meter_device":"other.monitor"' "$body"
took_ms "the meter on the new default sink, from the change" \
  "$(after "$(on_clock "$moved" "$body")" "$(state_ms meter_ms "$body")")" $((lookup_ms + slack_ms))
stop_playing
check "the user's own sinks and defaults are as they were" user_sound_unchanged

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
