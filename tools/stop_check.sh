#!/usr/bin/env bash
# Stops each end-to-end run partway, as a user or CI stops one, and looks at
# what it left: a kill by its process id (SIGTERM), and Ctrl+C (SIGINT to its
# process group), each after some seconds. A run passes when it ends within
# 30 s of the signal (5 s of them for SIGTERM, the sanitizers' end under load
# included), no process of it is left (every one carries QUILLOP_RUN
# in its environment), no X server lock names one of its processes, and the
# user's home, runtime and temporary folders (made new for each run) are as
# they were.
#   tools/stop_check.sh BUILD-DIR [-j JOBS] [-R REGEX] [SECONDS...]
# Runs JOBS at once (2); the seconds default to 3 15 40.
set -uo pipefail

build=$1
shift
jobs=2
only=.
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -R) only=$2; shift 2 ;;
    *) break ;;
  esac
done
moments=("$@")
((${#moments[@]})) || moments=(3 15 40)

check_dir=$(mktemp -d -t quillop-stop-check-XXXXXX)
# Each run's keeper ends its run; a run that is being started has its own.
end_all() {
  local file
  kill $(jobs -p) 2>/dev/null
  for file in "$check_dir"/*/keeper; do
    [ -f "$file" ] && kill -TERM "$(cat "$file")" 2>/dev/null
  done
  wait
  rm -rf "$check_dir"
}
trap end_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Each run as ctest starts it: "NAME<TAB>VAR=VALUE ...<TAB>COMMAND ARG...",
# one word a field of the command (no run's word holds a space).
ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, re, sys
for test in json.load(sys.stdin)["tests"]:
    name = test["name"]
    if not name.startswith("desktop_") or name == "desktop_tests":
        continue
    env = []
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            env += prop["value"]
    print(name, " ".join(env), " ".join(test["command"]), sep="\t")' |
  grep -E "^[^	]*($only)" >"$check_dir/runs"

# run_of KEEPER: the run's folder, as its processes carry it. Where the
# temporary folder's name is long, the run's folder lies in /tmp instead.
run_of() {
  local file
  for file in $(grep -lsaz "^QUILLOP_RUN_KEEPER=$1\$" /proc/[0-9]*/environ 2>/dev/null); do
    tr '\0' '\n' <"$file" 2>/dev/null | sed -n 's/^QUILLOP_RUN=//p' && return
  done
}
# marked PREFIX: the processes whose QUILLOP_RUN lies under PREFIX.
marked() {
  grep -lsaz "^QUILLOP_RUN=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | sort -n
}
snapshot() {  # snapshot FOLDER...: every entry, its size and time
  find "$@" -printf '%p %s %T@\n' 2>/dev/null | sort
}

# stop_one NAME ENV COMMAND SIGNAL SECONDS: one run, stopped; its verdict.
stop_one() {
  local name=$1 env=$2 command=$3 signal=$4 after=$5
  local dir="$check_dir/$name-$signal-$after" keeper start ended took left locks lock code run found
  mkdir -p "$dir/home/.config" "$dir/runtime" "$dir/tmp"
  chmod 700 "$dir/runtime"
  echo "the user's own" >"$dir/home/.config/own-file"
  snapshot "$dir/home" "$dir/runtime" >"$dir/before"
  set -m
  # shellcheck disable=SC2086
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME \
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" TMPDIR="$dir/tmp" $env \
    $command >"$dir/out" 2>&1 &
  keeper=$!
  set +m
  echo "$keeper" >"$dir/keeper"
  sleep "$after"
  found=$(run_of "$keeper")
  run=${found:-$dir/tmp/}
  marked "$run" >"$dir/pids"
  start=$SECONDS
  case $signal in
    TERM) kill -TERM "$keeper" ;;
    INT) kill -INT -- "-$keeper" ;;
  esac
  ended=""
  while ((SECONDS - start < 60)); do
    kill -0 "$keeper" 2>/dev/null || { ended=1; break; }
    sleep 0.1
  done
  took=$((SECONDS - start))
  wait "$keeper" 2>/dev/null
  code=$?
  left=$(marked "$run" | tr '\n' ' ')
  locks=""
  for lock in /tmp/.X*-lock; do
    [ -f "$lock" ] && grep -qxF "$(tr -d ' ' <"$lock")" "$dir/pids" && locks+="$lock "
  done
  snapshot "$dir/home" "$dir/runtime" >"$dir/after"
  local verdict=ok why=""
  [ -n "$ended" ] && ((took <= 30)) || { verdict=FAILED; why+=" ended after ${took} s;"; }
  [ -z "$left" ] || { verdict=FAILED; why+=" left running: $left;"; }
  [ -z "$locks" ] || { verdict=FAILED; why+=" X locks left: $locks;"; }
  diff -q "$dir/before" "$dir/after" >/dev/null || { verdict=FAILED; why+=" the user's folders changed;"; }
  [ -z "$(ls -A "$dir/tmp")" ] || { verdict=FAILED; why+=" left in the temporary folder: $(ls -A "$dir/tmp");"; }
  [ -z "$found" ] || [ ! -e "$found" ] || { verdict=FAILED; why+=" left its folder $found;"; }
  printf '%s: %s SIG%s after %s s: ended in %s s (code %s, %s processes)%s\n' \
    "$verdict" "$name" "$signal" "$after" "$took" "$code" "$(wc -l <"$dir/pids")" "${why:+ -$why}"
  if [ "$verdict" = FAILED ]; then
    diff "$dir/before" "$dir/after" | sed 's/^/    /'
    for pid in $left; do echo "    $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"; done
  fi
}

# Each run in turn, with every signal and moment; JOBS runs at once.
one_run() {
  local name=$1 env=$2 command=$3 signal after
  for signal in TERM INT; do
    for after in "${moments[@]}"; do
      stop_one "$name" "$env" "$command" "$signal" "$after"
    done
  done
}
while IFS=$'\t' read -r name env command; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
  one_run "$name" "$env" "$command" >"$check_dir/$name.verdict" &
done <"$check_dir/runs"
wait
cat "$check_dir"/*.verdict | tee "$check_dir/all"
failed=$(grep -c '^FAILED' "$check_dir/all")
echo "$(grep -c '^ok' "$check_dir/all") passed, $failed failed"
[ "$failed" -eq 0 ]
