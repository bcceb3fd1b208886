#!/usr/bin/env bash
# The web server at its connection cap, for each PROGRAM given (say the one
# before a change and the one after), each started offscreen with its own
# folders and port:
#   - the CPU share of the server thread (the busiest thread beside the
#     main one) over 3 s while 520 connections sit idle;
#   - page latency while 512 connections send a blank line every 3 s, and
#     while 512 linger after a refused request with a byte every 0.8 s;
#   - peak and final memory (VmHWM, VmRSS) of a fresh start after 600
#     clients asked "/test/frame.png" and never read.
# Ends with one line per figure, the programs side by side.
#   bench/web_hostile.sh [--seconds N] WEB_HOSTILE PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../tools/run_group.sh"
source "$(dirname "$0")/offscreen_program.sh"

seconds=20
if [ "${1:-}" = "--seconds" ]; then seconds=$2; shift 2; fi
hostile=${1:?usage: web_hostile.sh [--seconds N] WEB_HOSTILE PROGRAM...}
shift
[ $# -gt 0 ] || { echo "usage: web_hostile.sh [--seconds N] WEB_HOSTILE PROGRAM..." >&2; exit 2; }

work=$(mktemp -d /tmp/quillop-web-hostile-XXXXXX)
pid=
trap '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
port=$((31000 + $$ % 1400))  # a band of its own below the ephemeral range

# CPU ticks of every thread but the main one, "tid ticks" a line.
thread_ticks() {
  for stat in /proc/"$pid"/task/*/stat; do
    [ "$stat" = "/proc/$pid/task/$pid/stat" ] && continue
    sed 's/^.*) //' "$stat" | awk -v tid="${stat//[^0-9]/}" '{print tid, $12 + $13}'
  done 2>/dev/null
}

# The busiest thread's share of one core over `window` seconds.
busiest_thread_share() {
  local window=$1 before after
  before=$(thread_ticks)
  sleep "$window"
  after=$(thread_ticks)
  join <(sort <<<"$before") <(sort <<<"$after") |
    awk -v hz="$(getconf CLK_TCK)" -v w="$window" \
      'BEGIN {m = 0} {d = ($3 - $2) / hz / w; if (d > m) m = d} END {printf "%.3f", m}'
}

memory_kib() { sed -n "s/^$1:[[:space:]]*\([0-9]*\).*/\1/p" /proc/"$pid"/status; }

declare -A figure
run_program() {
  local program=$1 name=$2 line
  echo "== $name: $program"
  port=$((port + 10))
  start_offscreen "$work/$RANDOM" "$program" "$port"
  "$hostile" "$port" idle 520 6 >/dev/null &
  sleep 2
  figure[$name,cpu]=$(busiest_thread_share 3)
  wait $!
  echo "server thread CPU with 520 idle connections: ${figure[$name,cpu]} of a core"
  for way in blank linger; do
    line=$("$hostile" "$port" "$way" 512 "$seconds")
    echo "$line"
    figure[$name,$way]=$(sed 's/.*page p50 \(.*\) ms, max \(.*\) ms, .*loaded, \(.*\) failed/p50 \1 ms, max \2 ms, \3 failed/' <<<"$line")
  done
  stop_offscreen

  port=$((port + 10))
  start_offscreen "$work/$RANDOM" "$program" "$port"
  local rss_before
  rss_before=$(memory_kib VmRSS)
  "$hostile" "$port" unread 600 15 /test/frame.png
  figure[$name,peak]=$(($(memory_kib VmHWM) / 1024))
  figure[$name,rss]="RSS $((rss_before / 1024)) MB at start, peak ${figure[$name,peak]} MB, $(($(memory_kib VmRSS) / 1024)) MB at the end"
  echo "${figure[$name,rss]}"
  stop_offscreen
}

names=()
for program in "$@"; do
  name=${#names[@]}
  names+=("$name")
  run_program "$program" "$name"
done

echo "== side by side (programs 0..$((${#names[@]} - 1)) in the order given)"
for key in cpu blank linger rss; do
  for name in "${names[@]}"; do echo "$key [$name]: ${figure[$name,$key]}"; done
done
last=$((${#names[@]} - 1))
if [ "$last" -gt 0 ]; then
  awk -v a="${figure[0,cpu]}" -v b="${figure[$last,cpu]}" -v p="${figure[0,peak]}" \
    -v q="${figure[$last,peak]}" 'BEGIN {
      printf "ratio [%d]/[0]: server thread CPU %.3f, peak RSS %.2f\n", '"$last"', (a > 0 ? b / a : 0), q / p
    }'
fi
