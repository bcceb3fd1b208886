#!/usr/bin/env bash
# How long a start takes until a StatusNotifier panel has the tray icon (its
# item registered with the panel's watcher), with the runtime folder on a
# disk and on tmpfs, for one or more builds of the program side by side
# (e.g. before and after a change); also what the icon folder holds once
# written.
# In each round every program starts once in each place, so the machine's
# load falls on all alike; the figures are medians over the rounds, and
# each is also given as a ratio to the first program's.
#   bench/tray_start.sh [--rounds K] BUS_HOST QUILLOP...
# BUS_HOST is the test build's tests/desktop/bus_host (the panel's watcher);
# QUILLOP a release build of the program. On a disk means the runtime
# folder's fallback without XDG_RUNTIME_DIR, $TMPDIR (which must not be
# tmpfs); on tmpfs means XDG_RUNTIME_DIR in /dev/shm. The folder's bytes are
# those of its files.
set -euo pipefail
source "$(dirname "$0")/../tools/run_group.sh"

rounds=7
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || { echo "usage: tray_start.sh [--rounds K] BUS_HOST QUILLOP..." >&2; exit 2; }
bus_host=$1
shift
programs=("$@")

disk=${TMPDIR:-/tmp}
if [ "$(stat -f -c %T "$disk")" = tmpfs ]; then
  echo "$disk is tmpfs; set TMPDIR to a folder on a disk" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/xvfb_session.sh"
shm=$(mktemp -d /dev/shm/quillop-bench-XXXXXX)
trap 'xvfb_cleanup; rm -rf "$shm"' EXIT
xvfb_session
private_session_bus

# Each line the watcher prints, stamped as it arrives. The watcher is the
# job ended at exit: the stamping ends with its output.
"$bus_host" watcher 2>&1 > >(while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done \
  >"$work/watcher.out") &
pids+=($!)
for _ in $(seq 200); do grep -q ' ready$' "$work/watcher.out" 2>/dev/null && break; sleep 0.05; done

declare -A times=() bytes=() files=()
port=$((29000 + $$ % 900))

# start_once INDEX PLACE: one start until the icon registers, then a quit.
start_once() {
  local i=$1 place=$2 dir="$work/p$1-$2" runtime items t0 stamp
  mkdir -p "$dir/data" "$dir/config" "$dir/tmp"
  local env_place=(XDG_RUNTIME_DIR="$shm/p$i")
  if [ "$place" = disk ]; then
    env_place=(-u XDG_RUNTIME_DIR TMPDIR="$disk/quillop-bench-$$-p$i")
    runtime="$disk/quillop-bench-$$-p$i/quillop-$(id -u)"
    mkdir -p "$disk/quillop-bench-$$-p$i"
  else
    runtime="$shm/p$i/quillop"
    mkdir -p "$shm/p$i" && chmod 700 "$shm/p$i"
  fi
  items=$(grep -c ' item ' "$work/watcher.out" || true)
  t0=$EPOCHREALTIME
  env "${env_place[@]}" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" \
    "${programs[$i]}" --port "$port" --no-intro >"$dir/out" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    [ "$(grep -c ' item ' "$work/watcher.out" || true)" -gt "$items" ] && break
    sleep 0.01
  done
  stamp=$(grep ' item ' "$work/watcher.out" | tail -n1 | cut -d' ' -f1)
  times[$i,$place]+="$(awk -v a="$t0" -v b="$stamp" 'BEGIN { printf "%.0f", (b - a) * 1000 }') "
  # The folder may still be being written as the item registers: it is
  # measured once it has held the same files for half a second.
  local count last=-1 same=0
  for _ in $(seq 100); do
    count=$(find "$runtime/tray-icons" -type f 2>/dev/null | wc -l)
    if [ "$count" -eq "$last" ]; then same=$((same + 1)); else same=0; fi
    [ "$same" -ge 5 ] && break
    last=$count
    sleep 0.1
  done
  bytes[$i,$place]=$(find "$runtime/tray-icons" -type f -printf '%s\n' 2>/dev/null |
    awk '{ n += $1 } END { print n + 0 }')
  files[$i,$place]=$(find "$runtime/tray-icons" -type f 2>/dev/null | wc -l)
  env "${env_place[@]}" "${programs[$i]}" --quit >/dev/null 2>&1 || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$disk/quillop-bench-$$-p$i"
}

for ((r = 0; r < rounds; r++)); do
  for place in disk tmpfs; do
    for i in "${!programs[@]}"; do start_once "$i" "$place"; done
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-9s %-7s %16s %8s %12s %6s\n' program place "to tray icon ms" ratio "folder bytes" files
for place in disk tmpfs; do
  first=$(median <<<"${times[0,$place]}")
  for i in "${!programs[@]}"; do
    m=$(median <<<"${times[$i,$place]}")
    printf '%-9s %-7s %16s %8s %12s %6s\n' "$i" "$place" "$m" \
      "$(awk -v a="$m" -v b="$first" 'BEGIN { printf "%.2f", a / b }')" \
      "${bytes[$i,$place]:-0}" "${files[$i,$place]:-0}"
  done
done
for i in "${!programs[@]}"; do echo "$i: ${programs[$i]}"; done
