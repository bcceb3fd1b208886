#!/usr/bin/env bash
# Slow connections against the running program's web server: for each
# PROGRAM given (say the one before a change and the one after), starts it
# offscreen with its own folders and port and runs web_load with one
# keep-alive client beside 0, 8 and 64 connections that send one byte
# every two seconds, then 32 keep-alive clients alone. Each run prints the
# client's p50/p99/longest latency and the longest round trip through the
# main loop meanwhile (see web_load.cpp).
#   bench/web_slow.sh [--seconds N] WEB_LOAD PROGRAM...
set -euo pipefail
source "$(dirname "$0")/../tools/run_group.sh"
source "$(dirname "$0")/offscreen_program.sh"

seconds=10
if [ "${1:-}" = "--seconds" ]; then seconds=$2; shift 2; fi
load=${1:?usage: web_slow.sh [--seconds N] WEB_LOAD PROGRAM...}
shift
[ $# -gt 0 ] || { echo "usage: web_slow.sh [--seconds N] WEB_LOAD PROGRAM..." >&2; exit 2; }

run_program() {
  local program=$1
  local work port pid
  work=$(mktemp -d /tmp/quillop-web-slow-XXXXXX)
  # A band of its own below the ephemeral range (32768 up), where a client
  # socket could already hold the port.
  start_offscreen "$work" "$program" $((25450 + ($$ + RANDOM) % 270))
  echo "== $program (port $port)"
  for slow in 0 8 64; do "$load" "$port" 1 "$seconds" "$slow"; done
  "$load" "$port" 32 "$seconds" 0
  stop_offscreen
  rm -rf "$work"
}

for program in "$@"; do run_program "$program"; done
