#!/usr/bin/env bash
# Renders a sound and a spoken line with the sound_render tool and checks
# with sox that both are playable 16 kHz mono 16-bit WAV files of sound.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$tool" --sound timer_done "$dir/timer.wav"
"$tool" --mood happy --say "Hallo, wie geht es dir?" "$dir/line.wav"
"$tool" --mood happy --character tavik --say "Hallo, wie geht es dir?" "$dir/happy.wav" >/dev/null
cmp -s "$dir/line.wav" "$dir/happy.wav" || { echo "not deterministic"; exit 1; }
if "$tool" --sound nothing "$dir/none.wav" 2>/dev/null; then
  echo "unknown sound accepted"; exit 1
fi
[ ! -e "$dir/none.wav" ] || { echo "file written for unknown sound"; exit 1; }
status=0
"$tool" --mood grumpy --say "Hallo" "$dir/none.wav" 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "unknown mood gave $status"; exit 1; }
for volume in 50abc 4294967346 0 101 2.5 ""; do
  status=0
  "$tool" --volume "$volume" --sound chirp "$dir/none.wav" 2>/dev/null || status=$?
  [ "$status" = 2 ] || { echo "volume '$volume' gave $status"; exit 1; }
done
[ ! -e "$dir/none.wav" ] || { echo "file written for a bad volume"; exit 1; }
"$tool" --volume 40 --sound chirp "$dir/quiet.wav" >/dev/null

for f in timer line; do
  wav="$dir/$f.wav"
  [ "$(soxi -r "$wav")" = 16000 ] || { echo "$f: rate"; exit 1; }
  [ "$(soxi -c "$wav")" = 1 ] || { echo "$f: channels"; exit 1; }
  [ "$(soxi -b "$wav")" = 16 ] || { echo "$f: bits"; exit 1; }
  sox "$wav" -n stat 2>"$dir/stat.txt"
  max=$(awk '/Maximum amplitude/ {print $3}' "$dir/stat.txt")
  awk -v m="$max" 'BEGIN { exit !(m > 0.1) }' || { echo "$f: silent ($max)"; exit 1; }
done
samples=$(soxi -s "$dir/timer.wav")
[ "$samples" -le $((1180 * 16)) ] && [ "$samples" -gt $((1100 * 16)) ] || { echo "timer: $samples samples"; exit 1; }
echo ok
