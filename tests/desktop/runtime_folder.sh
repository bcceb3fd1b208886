#!/usr/bin/env bash
# The single-instance lock in the runtime folder, with the real program:
# each way the lock cannot be made ends the start with code 4 and one line
# on the terminal that names what is in the way, before anything else
# starts; a FIFO or a hard link at a lock's path is replaced, never written,
# and --quit does not wait on it; a folder left at the socket's path is
# replaced, so a second start
# reaches the first; of two starts at the same moment exactly one runs and
# the other brings it back, every time; a termination signal as soon as the
# program answers ends it with 0 and leaves the folder empty; a stopped
# instance holds neither a second start nor --quit; a folder of its own
# keeps nothing of the sound library's; a folder however deep takes
# messages.
#   runtime_folder.sh PATH-TO-quillop
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
source "$(dirname "$0")/acceptance_lib.sh"
port=${QUILLOP_TEST_PORT:-$((30800 + $$ % 600))}
english_lock_line="quillop: cannot make the single-instance lock:"
lock_line=$english_lock_line

# As root the folder's permissions bind nobody, so the cases that need them
# run the program as the user nobody, in folders that user owns.
other_uid=65534
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid="$other_uid" --regid="$other_uid" --clear-groups)
  chmod 711 "$root"
else
  as_user=()
fi

# refused CASE PROBLEM [RUNNER...]: the start in use_case CASE (with the
# options in `options`) ends with 4 and says PROBLEM after `lock_line`, and
# makes no data folder.
options=()
refused() {
  local what=$1 problem=$2
  shift 2
  "$@" "$program" --port "$port" --no-intro "${options[@]}" >"$root/$what.out" 2>"$root/$what.err"
  local code=$?
  check "$what: exit code 4" [ "$code" -eq 4 ]
  check "$what: one line says what is wrong" \
    [ "$(cat "$root/$what.err")" = "$lock_line $problem" ]
  check "$what: nothing else started" [ ! -e "$XDG_DATA_HOME/Quillop" ]
}

run_as_other() {  # run_as_other CASE: the case's folders belong to whoever runs
  [ ${#as_user[@]} -eq 0 ] && return
  chmod 711 "$root/$1"
  chown -R "$other_uid:$other_uid" "$root/$1"
}

use_case unwritable
chmod 500 "$XDG_RUNTIME_DIR"
run_as_other unwritable
refused unwritable "cannot make the folder $XDG_RUNTIME_DIR/quillop: Permission denied" \
  "${as_user[@]}"

use_case read-only-folder
mkdir -m 500 "$XDG_RUNTIME_DIR/quillop"
run_as_other read-only-folder
refused read-only-folder \
  "cannot make $XDG_RUNTIME_DIR/quillop/Quillop.lock: Permission denied" "${as_user[@]}"

# A FIFO it may lock but not remove: the start ends as for any lock it
# cannot make, and the FIFO stays.
use_case fifo-read-only-folder
mkdir -m 700 "$XDG_RUNTIME_DIR/quillop"
mkfifo "$XDG_RUNTIME_DIR/quillop/Quillop.lock"
chmod 500 "$XDG_RUNTIME_DIR/quillop"
run_as_other fifo-read-only-folder
refused fifo-read-only-folder \
  "cannot replace $XDG_RUNTIME_DIR/quillop/Quillop.lock: Permission denied" "${as_user[@]}"
check "fifo-read-only-folder: the FIFO stays" [ -p "$XDG_RUNTIME_DIR/quillop/Quillop.lock" ]

if [ "$(id -u)" -eq 0 ]; then
  use_case foreign-folder
  mkdir -m 700 "$XDG_RUNTIME_DIR/quillop"
  chown "$other_uid:$other_uid" "$XDG_RUNTIME_DIR/quillop"
  refused foreign-folder "$XDG_RUNTIME_DIR/quillop belongs to another user"
else
  echo "skipped: another user's runtime folder (needs root to make one)"
fi

use_case link-folder
mkdir -m 700 "$root/link-folder/elsewhere"
ln -s "$root/link-folder/elsewhere" "$XDG_RUNTIME_DIR/quillop"
refused link-folder "$XDG_RUNTIME_DIR/quillop is a link, not a folder"

use_case link-lock
mkdir -m 700 "$XDG_RUNTIME_DIR/quillop"
ln -s "$root/link-lock/elsewhere" "$XDG_RUNTIME_DIR/quillop/Quillop.lock"
refused link-lock "$XDG_RUNTIME_DIR/quillop/Quillop.lock is a link, not a file"
check "link-lock: the link's target is not made" [ ! -e "$root/link-lock/elsewhere" ]

use_case folder-lock
mkdir -p -m 700 "$XDG_RUNTIME_DIR/quillop/Quillop.lock"
refused folder-lock "$XDG_RUNTIME_DIR/quillop/Quillop.lock is a folder, not a file"

# With --lang de the line and its cause are German, as the other early lines.
options=(--lang de)
lock_line="quillop: kann die Sperre gegen einen zweiten Start nicht anlegen:"
use_case link-folder-de
mkdir -m 700 "$root/link-folder-de/elsewhere"
ln -s "$root/link-folder-de/elsewhere" "$XDG_RUNTIME_DIR/quillop"
refused link-folder-de "$XDG_RUNTIME_DIR/quillop ist eine Verknüpfung, kein Ordner"

use_case folder-lock-de
mkdir -p -m 700 "$XDG_RUNTIME_DIR/quillop/Quillop.lock"
refused folder-lock-de "$XDG_RUNTIME_DIR/quillop/Quillop.lock ist ein Ordner, keine Datei"

use_case unwritable-de
chmod 500 "$XDG_RUNTIME_DIR"
run_as_other unwritable-de
refused unwritable-de \
  "kann den Ordner $XDG_RUNTIME_DIR/quillop nicht anlegen: Permission denied" "${as_user[@]}"
options=()
lock_line=$english_lock_line

# --- What is at a lock's path, under either name, need not be a lock file:
# a FIFO, a hard link to a file of the user's, a link, a folder. --quit
# finds no instance in any (a FIFO once held it for ever). A start puts a
# lock file of its own in place of a FIFO or a hard link, and ends at a link
# or a folder under its own name; under the older build's name it runs
# without holding that one, which stays. The user's file is never written.
plant() {  # plant KIND PATH USER-FILE
  case $1 in
    fifo) mkfifo "$2" ;;
    hard-link) ln "$3" "$2" ;;
    link) ln -s "$3" "$2" ;;
    folder) mkdir "$2" ;;
  esac
}
# Read only once it is known to be a file: reading a FIFO would wait.
own_lock_file() {
  [ "$(stat -c '%F %h' "$1")" = "regular file 1" ] && [ "$(cat "$1")" = Quillop ]
}
for name in Quillop Tavik; do
  for kind in fifo hard-link link folder; do
    what=$kind-$name
    use_case "$what"
    dir=$XDG_RUNTIME_DIR/quillop
    lock_file=$dir/$name.lock
    notes=$root/$what/notes.txt
    mkdir -m 700 "$dir"
    printf 'the user'\''s own words\n' >"$notes"
    cp "$notes" "$notes.before"
    plant "$kind" "$lock_file" "$notes"
    timeout -s KILL 60 "$program" --quit >/dev/null 2>&1
    check "$what: --quit finds no instance" [ $? -eq 0 ]
    case $name-$kind in
      Quillop-link) refused "$what" "$lock_file is a link, not a file" ;;
      Quillop-folder) refused "$what" "$lock_file is a folder, not a file" ;;
      *)
        start
        check "$what: the program runs" wait_for_line "$startup_line"
        check "$what: it takes messages" within 30 test -S "$dir/Quillop.sock"
        case $kind in
          fifo | hard-link)
            check "$what: a lock file of its own in its place, naming the build" \
              own_lock_file "$lock_file" ;;
          link) check "$what: the link stays" [ -L "$lock_file" ] ;;
          folder) check "$what: the folder stays" [ -d "$lock_file" ] ;;
        esac
        "$program" --quit >/dev/null 2>&1
        quit_code=$?
        check "$what: --quit ends it" [ "$quit_code" -eq 10 ]
        check "$what: it ends" wait_for_end "$pid"
        check "$what: with 0" [ "${code:-}" = 0 ]
        code=""
        ;;
    esac
    check "$what: the user's file is untouched" cmp -s "$notes" "$notes.before"
  done
done

# --- A folder at the socket's path goes, and a second start reaches the first.
use_case folder-socket
mkdir -p -m 700 "$XDG_RUNTIME_DIR/quillop/Quillop.sock/left"
start
check "folder-socket: the program runs" wait_for_line "$startup_line"
check "folder-socket: a socket replaces the folder" within 10 test -S "$XDG_RUNTIME_DIR/quillop/Quillop.sock"
"$program" --port "$((port + 300))" --no-intro >/dev/null 2>&1
check "folder-socket: a second start ends with 0" [ $? -eq 0 ]
check "folder-socket: and brings the first back" wait_for_line "shell: asked to come back" 60
"$program" --quit >/dev/null
check "folder-socket: it ends on --quit" wait_for_end "$pid"
check "folder-socket: with 0" [ "$code" -eq 0 ]
check "folder-socket: and leaves nothing behind" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]

# --- Two starts at the same moment, 20 times: both wait for a line on one
# FIFO, which this script holds open, and are let go together.
pairs_ok=0
for pair in $(seq 20); do
  use_case "pair-$pair"
  mkfifo "$root/pair-$pair/go"
  exec 3<>"$root/pair-$pair/go"
  for _ in 1 2; do
    (read -r _ <&3 && exec 3>&- "$program" --port "$port" --no-intro >/dev/null 2>&1) &
    started+=($!)
  done
  first=${started[-2]}
  second=${started[-1]}
  printf 'go\ngo\n' >&3
  exec 3>&-
  ended=""
  for _ in $(seq 1200); do  # a minute for the start that gives way to end
    if ! kill -0 "$first" 2>/dev/null; then ended=$first runner=$second; break; fi
    if ! kill -0 "$second" 2>/dev/null; then ended=$second runner=$first; break; fi
    sleep 0.05
  done
  ok=1
  if [ -z "$ended" ]; then
    ok=0
    echo "pair $pair: neither start ended" >&2
  else
    wait "$ended"
    given_way=$?
    [ "$given_way" -eq 0 ] || { ok=0; echo "pair $pair: the second ended with $given_way" >&2; }
    wait_for_line "shell: asked to come back" 10 || { ok=0; echo "pair $pair: not brought back" >&2; }
    kill -0 "$runner" 2>/dev/null || { ok=0; echo "pair $pair: no start runs" >&2; }
    [ "$(grep -cF "$startup_line" "$log")" -eq 1 ] || { ok=0; echo "pair $pair: not one start line" >&2; }
    "$program" --quit >/dev/null
    wait_for_end "$runner" && [ "$code" -eq 0 ] || { ok=0; echo "pair $pair: no clean end" >&2; }
  fi
  pairs_ok=$((pairs_ok + ok))
done
echo "simultaneous pairs: $pairs_ok of 20 with one running and the other bringing it back"
check "every simultaneous pair: one runs, the other brings it back" [ "$pairs_ok" -eq 20 ]

# --- A termination signal the moment the settings page first answers ends
# the program the usual way: code 0 and the folder left empty, every time.
# The request waits in the server's queue until the program answers it.
term_at_first_answer() {
  local status=""
  for _ in $(seq 3000); do
    { exec 5<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.02
  done
  printf 'GET /api/info HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n' "$port" >&5 &&
    read -r -t 30 status <&5
  kill -TERM "$pid"
  exec 5<&-
  [[ $status == *" 200 "* ]]
}
terms_ok=0
for round in $(seq 10); do
  use_case "term-$round"
  start
  ok=1
  term_at_first_answer || { ok=0; echo "term $round: no first answer" >&2; }
  wait_for_end "$pid" 60 || { ok=0; echo "term $round: still running" >&2; kill -KILL "$pid"; }
  [ "${code:-}" = 0 ] || { ok=0; echo "term $round: ended with ${code:-}" >&2; }
  [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop" 2>/dev/null)" ] ||
    { ok=0; echo "term $round: left $(ls -A "$XDG_RUNTIME_DIR/quillop" | tr '\n' ' ')" >&2; }
  terms_ok=$((terms_ok + ok))
  code=""
done
echo "SIGTERM at the first answer: $terms_ok of 10 ended with 0 and left the folder empty"
check "SIGTERM at the first answer ends with 0 and leaves nothing behind" [ "$terms_ok" -eq 10 ]

# --- A stopped instance takes no messages. Once its queue is full, a second
# start still ends at once with 0, and --quit ends with 1 after its one
# 5000 ms wait (no second one for the older build's name, which this build
# holds itself). Let go, the instance runs on and ends on --quit.
# `timeout` bounds each start so that only a start that hangs reaches it.
ms_now() { echo $(($(mono_ns) / 1000000)); }
use_case stopped
start
check "stopped: the program runs" wait_for_line "$startup_line"
check "stopped: it takes messages" within 10 test -S "$XDG_RUNTIME_DIR/quillop/Quillop.sock"
stop_own "$pid"
starts_ended=0
for n in $(seq 15); do
  timeout -s KILL 60 "$program" --port "$((port + 300))" --no-intro >/dev/null 2>&1
  given_way=$?
  if [ "$given_way" -ne 0 ]; then
    echo "stopped: second start $n ended with $given_way" >&2
    break
  fi
  starts_ended=$((starts_ended + 1))
done
echo "second starts against a stopped instance: $starts_ended of 15 ended with 0"
check "stopped: every second start ends with 0" [ "$starts_ended" -eq 15 ]
# What a --quit costs besides its waits, from one that finds no instance.
mkdir -m 700 "$root/stopped/none"
began=$(ms_now)
XDG_RUNTIME_DIR=$root/stopped/none timeout -s KILL 60 "$program" --quit >/dev/null 2>&1
start_ms=$(($(ms_now) - began))
began=$(ms_now)
timeout -s KILL 60 "$program" --quit >/dev/null 2>"$root/stopped-quit.err"
quit_code=$?
quit_ms=$(($(ms_now) - began))
echo "--quit against a stopped instance: exit $quit_code after $quit_ms ms" \
  "(one that finds none: $start_ms ms)"
check "stopped: --quit ends with 1" [ "$quit_code" -eq 1 ]
# Its own time is never cut short; two waits would take twice as long.
check "stopped: after its 5000 ms wait" [ "$quit_ms" -ge 5000 ]
check "stopped: one wait, not two" [ $((quit_ms - start_ms)) -lt 7500 ]
check "stopped: --quit says why" grep -qF "takes no messages" "$root/stopped-quit.err"
let_go_own "$pid"
code=""
check "stopped: let go, it takes the queued messages" wait_for_line "shell: asked to come back" 30
"$program" --quit >/dev/null
check "stopped: it ends on --quit" wait_for_end "$pid" 30
check "stopped: with 0" [ "$code" -eq 0 ]
check "stopped: and leaves nothing behind" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
# --- No runtime folder from the session: the program's own in the temp
# folder, which the toolkit and the sound library use as well. The sound
# library's "pulse" folder goes at the end when it is empty; one that holds
# anything stays, and so does a link in its place.
for planted in none file link; do
  what=own-folder-$planted
  use_case "$what"
  unset XDG_RUNTIME_DIR
  export TMPDIR=$root/$what/tmp
  own=$TMPDIR/quillop-$(id -u)
  mkdir -p "$TMPDIR"
  case $planted in
    file)
      mkdir -m 700 "$own" "$own/pulse"
      echo kept >"$own/pulse/note" ;;
    link)
      mkdir -m 700 "$own" "$root/$what/elsewhere"
      ln -s "$root/$what/elsewhere" "$own/pulse" ;;
  esac
  start
  check "$what: the program runs" wait_for_line "$startup_line"
  check "$what: the sound library's folder is there" within 30 test -e "$own/pulse"
  "$program" --quit >/dev/null 2>&1
  check "$what: it ends" wait_for_end "$pid" 60
  case $planted in
    none) check "$what: its own folder is left empty" [ -z "$(ls -A "$own")" ] ;;
    file) check "$what: the folder that holds a file stays" [ "$(cat "$own/pulse/note")" = kept ] ;;
    link)
      check "$what: the link stays" [ -L "$own/pulse" ]
      check "$what: and what it names" [ -d "$root/$what/elsewhere" ] ;;
  esac
  unset TMPDIR
done

# --- A runtime folder so deep that the socket's path passes what a
# socket's name may hold, the program's own in a long temporary folder or
# the session's: the program takes messages there all the same.
deep=$(printf '/%040d' 1 2)
for where in tmpdir session; do
  what=deep-$where
  use_case "$what"
  if [ "$where" = tmpdir ]; then
    unset XDG_RUNTIME_DIR
    export TMPDIR=$root/$what/tmp$deep
    folder=$TMPDIR/quillop-$(id -u)
    mkdir -p "$TMPDIR"
  else
    export XDG_RUNTIME_DIR=$root/$what/run$deep
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    folder=$XDG_RUNTIME_DIR/quillop
  fi
  check "$what: the socket's path is longer than a socket's name may be" \
    [ ${#folder} -gt 100 ]
  start
  check "$what: the program runs" wait_for_line "$startup_line"
  check "$what: it takes messages in that folder" within 30 test -S "$folder/Quillop.sock"
  "$program" --port "$port" --no-intro >/dev/null 2>&1
  check "$what: a second start ends with 0" [ $? -eq 0 ]
  check "$what: and brings it back" wait_for_line "shell: asked to come back" 30
  "$program" --quit >/dev/null 2>"$root/$what.quit"
  check "$what: --quit ends it with 10" [ $? -eq 10 ]
  check "$what: saying nothing" [ ! -s "$root/$what.quit" ]
  check "$what: it ends" wait_for_end "$pid" 60
  check "$what: and leaves its folder empty" [ -z "$(ls -A "$folder")" ]
  unset TMPDIR
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
