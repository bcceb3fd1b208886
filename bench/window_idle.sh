#!/usr/bin/env bash
# What the idling character costs: starts a program with the character
# window under Xvfb (1920 x 1080), lets it idle and prints its CPU share of
# one core, resident and proportional memory, thread count, frames presented
# and the time from start to the first mapped window.
#   bench/window_idle.sh [--seconds N] PROGRAM [ARGS...]
# PROGRAM is the release build's quillop or tests/desktop/desktop_window_host;
# X11_PROBE (default: beside the window host) watches the X server.
set -euo pipefail

seconds=60
if [ "${1:-}" = "--seconds" ]; then seconds=$2; shift 2; fi
program=${1:?usage: window_idle.sh [--seconds N] PROGRAM [ARGS...]}
shift
probe=${X11_PROBE:-$(dirname "$(command -v "$program" || echo "$program")")/x11_probe}
[ -x "$probe" ] || probe=$(dirname "$program")/x11_probe

source "$(dirname "$0")/../tools/xvfb_session.sh"
xvfb_session

"$probe" wait-map >"$work/map" &
pids+=($!)
for _ in $(seq 200); do grep -q ready "$work/map" 2>/dev/null && break; sleep 0.01; done

start_ns=$(date +%s%N)
"$program" "$@" >"$work/out" 2>&1 &
pid=$!
pids+=($pid)
for _ in $(seq 500); do [ "$(wc -l <"$work/map")" -ge 2 ] && break; sleep 0.01; done
map_ns=$(sed -n 2p "$work/map")
first_window_ms=$(( (map_ns - start_ns) / 1000000 ))

# CPU from the kernel's account of the process, over the idle period only.
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
sleep 1
t0=$(ticks)
w0=$(date +%s%N)
sleep "$seconds"
t1=$(ticks)
w1=$(date +%s%N)
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
hwm_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
pss_kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
frames=$(awk '/^presents/ {print $2}' "$work/out")

awk -v t=$((t1 - t0)) -v hz="$hz" -v ns=$((w1 - w0)) -v rss="$rss_kb" -v hwm="$hwm_kb" \
    -v pss="$pss_kb" -v th="$threads" -v fr="${frames:-unknown}" -v fw="$first_window_ms" \
    -v s="$seconds" 'BEGIN {
  secs = ns / 1e9
  printf "idle %d s\n", s
  printf "cpu            %.2f %% of one core\n", 100 * t / hz / secs
  printf "rss            %.1f MB (peak %.1f MB)\n", rss / 1024, hwm / 1024
  printf "pss            %.1f MB\n", pss / 1024
  printf "threads        %d\n", th
  printf "frames         %s presented in all\n", fr
  printf "first window   %d ms after start\n", fw
}'
