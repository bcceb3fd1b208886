#!/usr/bin/env bash
# Many parallel keep-alive clients on the running program's "/api/info":
# starts the program offscreen with its own folders and port, loads it for
# SECONDS and prints requests per second, p50/p99 latency and the longest
# wait the main loop caused (see web_load.cpp).
#   bench/web_load.sh [--clients N] [--seconds N] PROGRAM WEB_LOAD
set -euo pipefail

clients=32
seconds=30
while [ "${1:-}" = "--clients" ] || [ "${1:-}" = "--seconds" ]; do
  if [ "$1" = "--clients" ]; then clients=$2; else seconds=$2; fi
  shift 2
done
program=${1:?usage: web_load.sh [--clients N] [--seconds N] PROGRAM WEB_LOAD}
load=${2:?usage: web_load.sh [--clients N] [--seconds N] PROGRAM WEB_LOAD}

work=$(mktemp -d /tmp/quillop-web-load-XXXXXX)
mkdir -p "$work/data" "$work/config" "$work/run"
chmod 700 "$work/run"
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=offscreen
port=$((25720 + $$ % 270))  # a band of its own below the ephemeral range
"$program" --port "$port" --test --no-intro >/dev/null 2>&1 &
pid=$!
trap 'kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
log=$work/data/Quillop/quillop.log
for _ in $(seq 200); do grep -q ", port $port" "$log" 2>/dev/null && break; sleep 0.05; done

"$load" "$port" "$clients" "$seconds"
"$program" --quit >/dev/null || true
