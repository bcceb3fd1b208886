#!/usr/bin/env bash
# How close to the beat the character dances: the program on Qt's offscreen
# platform with a sound server of its own (tools/sound_server.sh), one
# continuous file of kicks in noise played once into its sink, and the
# dance over 20 s of the program's clock, idle and then beside BUSY loops
# that keep cores busy. Prints, per stretch, the steps, their lateness after
# the beat less the 45 ms lead (least, median, p90, most), how far apart
# they came and the share of them 0.8 to 1.2 dance intervals after the one
# before (tools/dance_steps.py). The test (desktop_music_pulse) holds each
# step only to its beat's window; these are the figures a quiet or busy
# machine gives.
#   bench/dance_timing.sh [--bpm LIST] [--busy N] QUILLOP...
# LIST: the tempos, each a run of its own (default "120 170"); N: the busy
# loops of the second stretch (default 3). Several programs (before and
# after a change) run one after the other at each tempo, each with a sound
# server of its own; the p90 lateness and the share of even steps of each
# are also given as ratios to the first program's.
set -uo pipefail
source "$(dirname "$0")/../tools/run_group.sh"

bpms="120 170"
busy_loops=3
while [ $# -gt 1 ]; do
  case $1 in
    --bpm) bpms=$2; shift 2 ;;
    --busy) busy_loops=$2; shift 2 ;;
    *) break ;;
  esac
done
programs=()
for program in "$@"; do programs+=("$(realpath "$program")"); done
here=$(dirname "$0")
source "$here/offscreen_program.sh"
source "$here/../tools/sound_server.sh"
root=$(mktemp -d -t quillop-dance-XXXXXX)
trap 'rm -rf "$root"' EXIT

# One continuous file of kicks at BPM, 16-bit samples at 16 kHz.
kicks() { python3 "$here/../tools/kicks.py" "$@"; }  # kicks BPM SECONDS FILE

state() { curl -s -m 10 "http://127.0.0.1:$port/test/state"; }

# figures LINE: "p90 lateness, share of even steps" of one stretch.
figures() { sed -n 's/.*late by [^,]*, median [0-9-]*, p90 \([0-9-]*\),.*, \([0-9]*\) % within.*/\1 \2/p' <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }

for bpm in $bpms; do
  kicks "$bpm" 150 "$root/kicks-$bpm.raw"
  first_idle=
  first_busy=
  for n in "${!programs[@]}"; do
    program=${programs[$n]}
    dir=$root/$bpm-$n
    sound_server "$dir/sound" || { echo "no sound server" >&2; exit 1; }
    export PULSE_SERVER=$sound_server_address
    # At 14:00 by the program's clock: quiet hours forbid the dance.
    mkdir -p "$dir/data" "$dir/config" "$dir/run"
    chmod 700 "$dir/run"
    XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/run QT_QPA_PLATFORM=offscreen \
      "$program" --port $((29000 + $$ % 500)) --test --time 14:00 --no-intro >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 600); do grep -q ", port" "$dir/data/Quillop/quillop.log" 2>/dev/null && break; sleep 0.1; done
    port=$(sed -n 's/.*, port \([0-9]*\)$/\1/p' "$dir/data/Quillop/quillop.log" | tail -1)
    paplay --raw --format=s16le --rate=16000 --channels=1 "$root/kicks-$bpm.raw" &
    player=$!
    for _ in $(seq 1200); do
      state | grep -q '"beats_danced":[1-9]' && break
      sleep 0.1
    done
    idle=$(python3 "$here/../tools/dance_steps.py" "$port")
    busy=()
    for _ in $(seq "$busy_loops"); do
      (while :; do :; done) &
      busy+=($!)
    done
    loaded=$(python3 "$here/../tools/dance_steps.py" "$port")
    kill "${busy[@]}" "$player"
    wait "${busy[@]}" "$player" 2>/dev/null
    stop_offscreen
    kill "${sound_server_pids[@]}" 2>/dev/null
    wait "${sound_server_pids[@]}" 2>/dev/null
    read -r idle_p90 idle_even <<<"$(figures "$idle")"
    read -r busy_p90 busy_even <<<"$(figures "$loaded")"
    if [ "$n" -eq 0 ]; then
      first_idle="$idle_p90 $idle_even"
      first_busy="$busy_p90 $busy_even"
    fi
    read -r base_p90 base_even <<<"$first_idle"
    echo "$program, $bpm bpm, idle: $idle"
    echo "  ratio to the first: p90 lateness $(ratio "$idle_p90" "$base_p90"), even steps $(ratio "$idle_even" "$base_even")"
    read -r base_p90 base_even <<<"$first_busy"
    echo "$program, $bpm bpm, beside $busy_loops busy loops: $loaded"
    echo "  ratio to the first: p90 lateness $(ratio "$busy_p90" "$base_p90"), even steps $(ratio "$busy_even" "$base_even")"
  done
done
