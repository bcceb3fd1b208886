#!/usr/bin/env bash
# Many parallel keep-alive clients on the running program's "/api/info":
# starts the program offscreen with its own folders and port, loads it for
# SECONDS and prints requests per second, p50/p99 latency and the longest
# wait the main loop caused (see web_load.cpp).
#   bench/web_load.sh [--clients N] [--seconds N] PROGRAM WEB_LOAD
set -euo pipefail
source "$(dirname "$0")/../tools/run_group.sh"
source "$(dirname "$0")/offscreen_program.sh"

clients=32
seconds=30
while [ "${1:-}" = "--clients" ] || [ "${1:-}" = "--seconds" ]; do
  if [ "$1" = "--clients" ]; then clients=$2; else seconds=$2; fi
  shift 2
done
program=${1:?usage: web_load.sh [--clients N] [--seconds N] PROGRAM WEB_LOAD}
load=${2:?usage: web_load.sh [--clients N] [--seconds N] PROGRAM WEB_LOAD}

work=$(mktemp -d /tmp/quillop-web-load-XXXXXX)
pid=
trap '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
start_offscreen "$work" "$program" $((25720 + $$ % 270))  # a band of its own below the ephemeral range

"$load" "$port" "$clients" "$seconds"
stop_offscreen
