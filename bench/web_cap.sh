#!/usr/bin/env bash
# The web server at its connection cap, for each PROGRAM given (say the one
# before a change and the one after), shape by shape, each program started
# afresh offscreen with its own folders for every shape (see web_cap.cpp):
#   - page loads while 2 processes hold 800 connections each, while 512
#     connections pipeline 20 GETs or 20 PUTs and never read, while 512
#     pipeline 20 PUTs or memory resets with 3,000 more queued behind them,
#     while 512 trickle bodies and 200 new ones come each second, and while
#     300 pipeline GETs, with the server thread's CPU share over the run;
#   - page loads while 512 connections each send one whole save and open
#     again once answered;
#   - saves whose body pauses 0, 0.2, 1 and 3 s while 511 connections
#     trickle and 50 new ones come each second: how many are applied;
#   - saves whose second half comes 50 ms after their head and first half
#     while 512 connections each send one whole save and open again, and
#     while 512 trickle bodies and 200 new ones come each second: how many
#     are saved (and on the disk), answered busy, or closed without an
#     answer, and how many pages whose head comes in two parts as far apart
#     are answered;
#   - page loads, and such saves and pages, while crowds that replace each
#     connection the server ends at once trickle bodies (520, 700, 1500) or
#     send nothing (520), and with bodies trickling, 1500 and 3000 of them;
#   - page loads while 5000 and 10,000 connections each send one byte and
#     then nothing, replaced when ended, and while 1500 each send a byte and
#     close themselves 99 ms after connecting.
# Page loads go both on fresh connections and as a browser loads a page
# (its second request on the connection kept alive for the first). Each
# line ends with the server thread's share of a core over the run, and the
# program's peak of open descriptors and of resident memory.
# Keys: a shape of web_cap with its count (body512, reconnect700, hold520,
# byte5000, close1500 for close99),
# or split-SHAPE-COUNT-PAUSE_MS for saves and pages split so far apart.
# Ends with the figures side by side, one line per shape, and each
# program's crowd turnover, server thread's time per connection ended and
# pages' p50 and p90 as ratios to the first program's. A busy machine's
# load drifts within a run: give the programs as A B B A (or more rounds).
# --shapes "KEY..." runs only those (keys as in the list below).
#   bench/web_cap.sh [--seconds N] [--saves N] [--port P] [--shapes KEYS] WEB_CAP PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../tools/run_group.sh"
source "$(dirname "$0")/offscreen_program.sh"

seconds=20
saves=4
port=$((33000 + $$ % 1400))  # a band of its own below the ephemeral range
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --saves) saves=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --shapes) shapes=$2; shift 2 ;;
    *) break ;;
  esac
done
usage="usage: web_cap.sh [--seconds N] [--saves N] [--port P] [--shapes KEYS] WEB_CAP PROGRAM..."
web_cap=${1:?$usage}
shift
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
ulimit -Sn "$(ulimit -Hn)"

work=$(mktemp -d /tmp/quillop-web-cap-XXXXXX)
pid=
trap '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
base_port=$port

# The CPU ticks of the program's server thread.
server_ticks() {
  local task
  for task in /proc/"$pid"/task/*; do
    [ "$(cat "$task/comm" 2>/dev/null)" = quillop-web ] || continue
    sed 's/^.*) //' "$task/stat" | awk '{print $12 + $13}'
  done
}

# The program's most open descriptors, sampled until it ends or the file
# $work/sampling goes.
sample_descriptors() {
  local most=0 now
  while [ -e "$work/sampling" ] && [ -d /proc/"$pid" ]; do
    now=$(find /proc/"$pid"/fd -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    [ "$now" -le "$most" ] || most=$now
    echo "$most" >"$work/descriptors"
    sleep 0.2
  done
}

declare -A figure turnover cost pages clients
# measure NAME KEY ARGS...: runs web_cap with ARGS on a fresh start of the
# program NAME and records its line, with the server thread's CPU share and
# the program's peaks.
measure() {
  local name=$1 key=$2 dir before after began line share memory sampler client
  shift 2
  port=$((port + 10))
  [ "$port" -lt $((base_port + 90)) ] || port=$base_port
  dir=$work/$RANDOM
  start_offscreen "$dir" "${program[$name]}" "$port"
  : >"$work/sampling"
  echo 0 >"$work/descriptors"
  sample_descriptors &
  sampler=$!
  before=$(server_ticks)
  began=$(date +%s.%N)
  # The client's own CPU too: where it nears a core per crowd thread, the
  # client, not the server, sets the turnover.
  client=$( { TIMEFORMAT='%U %S'; time QUILLOP_SETTINGS_FILE=$dir/data/Quillop/settings.json \
    "$web_cap" "$port" "$@" >"$work/line" 2>"$work/errors"; } 2>&1)
  cat "$work/errors" >&2
  line=$(<"$work/line")
  after=$(server_ticks)
  local ended_at
  ended_at=$(date +%s.%N)
  share=$(awk -v a="${before:-0}" -v b="${after:-0}" -v t0="$began" -v t1="$ended_at" \
    -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.2f", (b - a) / hz / (t1 - t0)}')
  clients[$name,$key]=$(awk -v t0="$began" -v t1="$ended_at" -v u="${client% *}" -v s="${client#* }" \
    'BEGIN {printf "%.2f", (u + s) / (t1 - t0)}')
  memory=$(awk '/^VmHWM/ {printf "%.0f", $2 / 1024}' /proc/"$pid"/status 2>/dev/null)
  rm -f "$work/sampling"
  wait "$sampler" 2>/dev/null || true
  stop_offscreen
  # The crowd's turnover, and what each connection ended cost the thread.
  turnover[$name,$key]=$(sed -n 's/.*crowd ended \([0-9]*\)\/s.*/\1/p' <<<"$line")
  cost[$name,$key]=$(awk -v s="$share" -v t="${turnover[$name,$key]:-0}" \
    'BEGIN {if (t > 0) printf "%.0f", s * 1e6 / t}')
  pages[$name,$key]=$(sed -n 's/.*fresh loaded [0-9]* of [0-9]*, p50 \([0-9]*\) ms, p90 \([0-9]*\) ms.*/\1 \2/p' <<<"$line")
  local per=
  [ -z "${cost[$name,$key]}" ] || per="; ${cost[$name,$key]} µs of the server thread per connection ended"
  figure[$name,$key]="$line; server thread $share of a core$per; client ${clients[$name,$key]} of a core; peak $(cat "$work/descriptors") descriptors, ${memory:-?} MiB resident"
  echo "[$name] ${figure[$name,$key]}"
}

declare -A program
names=()
for p in "$@"; do
  program[${#names[@]}]=$p
  echo "[${#names[@]}] $p"
  names+=("${#names[@]}")
done

keys=(hold get512 put512 put3512 reset3512 body512 get300 single512 save0 save200 save1000 save3000
  splitsingle50 splitbody50 body1500 body3000 reconnect520 reconnect700 reconnect1500 hold520
  split-reconnect-520-50 split-reconnect-700-50 split-reconnect-1500-50 split-hold-520-50
  split-body-512-10 split-body-512-25 byte5000 byte10000 close1500
  split-reconnect-1500-10 split-reconnect-1500-25 split-reconnect-1500-90
  split-reconnect-1500-100 split-reconnect-1500-200)
[ -z "${shapes:-}" ] || read -r -a keys <<<"$shapes"
for key in "${keys[@]}"; do
  for name in "${names[@]}"; do
    case $key in
      hold) measure "$name" "$key" hold 800 "$seconds" 2 ;;
      hold*) measure "$name" "$key" hold "${key#hold}" "$seconds" ;;
      reconnect*) measure "$name" "$key" reconnect "${key#reconnect}" "$seconds" ;;
      split-*)
        IFS=- read -r _ crowd count pause <<<"$key"
        measure "$name" "$key" split "$crowd" "$count" "$pause" "$saves"
        ;;
      get512) measure "$name" "$key" get 512 "$seconds" ;;
      put*) measure "$name" "$key" put "${key#put}" "$seconds" ;;
      reset*) measure "$name" "$key" reset "${key#reset}" "$seconds" ;;
      body*) measure "$name" "$key" body "${key#body}" "$seconds" ;;
      get300) measure "$name" "$key" get 300 "$seconds" ;;
      byte*) measure "$name" "$key" byte "${key#byte}" "$seconds" ;;
      close*) measure "$name" "$key" close99 "${key#close}" "$seconds" ;;
      single512) measure "$name" "$key" single 512 "$seconds" ;;
      save*) measure "$name" "$key" save "${key#save}" "$saves" ;;
      splitsingle*) measure "$name" "$key" split single 512 "${key#splitsingle}" "$saves" ;;
      splitbody*) measure "$name" "$key" split body 512 "${key#splitbody}" "$saves" ;;
    esac
  done
done

echo "== side by side (programs in the order given)"
for key in "${keys[@]}"; do
  for name in "${names[@]}"; do echo "[$name] ${figure[$name,$key]}"; done
done

# ratio A B: B over A to two places, or - when either is missing or A is 0.
ratio() {
  awk -v a="${1:-}" -v b="${2:-}" 'BEGIN {
    if (a == "" || b == "" || a + 0 == 0) print "-"; else printf "%.2f", b / a }'
}
if [ "${#names[@]}" -gt 1 ]; then
  echo "== each to [0]: turnover, µs per connection ended, page p50, page p90 (and the client's share)"
  for key in "${keys[@]}"; do
    read -r p50_first p90_first <<<"${pages[0,$key]:-}"
    for name in "${names[@]}"; do
      read -r p50 p90 <<<"${pages[$name,$key]:-}"
      echo "$key [$name]: turnover ${turnover[$name,$key]:-?}/s ×$(ratio "${turnover[0,$key]:-}" "${turnover[$name,$key]:-}"), ${cost[$name,$key]:-?} µs ×$(ratio "${cost[0,$key]:-}" "${cost[$name,$key]:-}"), p50 ×$(ratio "${p50_first:-}" "${p50:-}"), p90 ×$(ratio "${p90_first:-}" "${p90:-}") (client ${clients[$name,$key]:-?})"
    done
  done
fi
