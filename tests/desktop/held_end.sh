#!/usr/bin/env bash
# Ends that something holds: the sound library's end, the main thread inside
# a log line, the data folder's disk and the runtime folder, stalled; each
# end asked by a signal and by --quit, and a logout that the session
# manager asks. Each ends within its bound all the same, with 0, its
# runtime folder left empty where that folder answers, and the next start
# runs.
#   held_end.sh PATH-TO-quillop PATH-TO-held_calls FOLDER-OF-THE-HELD-SOUND-LIBRARY SESSION_HOST
set -uo pipefail

program=$1
hold_library=$2
sound_folder=$3
session_host=$4
source "$(dirname "$0")/acceptance_lib.sh"

sanitizer=$(ldd "$program" | awk '/libasan/ {print $3}')
preload="${sanitizer:+$sanitizer }$hold_library"
end_ms=2500          # the end, once a signal is taken up; a quit's stretch
save_finish_ms=5000  # a save still finishing is waited for this much longer
vanish_ms=380        # the character's vanish, between a quit's two stretches
held_steps_ms=200    # the held end's own steps, where one of them is held
quit_wait_ms=5000    # how long --quit waits for the end before it gives 1
# A machine that holds the program a third of a second at a time makes
# each timed wait an end sums that much later: the cause's take-up, the
# watch's wake and a held step's own wait, ~400 ms each.
held_waits_ms=1200
# The watch's lines for a main thread held after it saved for the signal,
# and held in a quit's first stretch.
saved_and_held="^shell: the main thread is held after saving; ending, [0-9]+ ms after the signal\$"
held_quitting="^shell: the main thread is held while quitting; ending, [0-9]+ ms after it was asked to quit\$"
# The watch's time from the start of a quit's shutdown to a held end.
held_shutdown_ms() {
  sed -n 's/^shell: the main thread is held in its shutdown; ending, \([0-9]*\) ms after the shutdown began$/\1/p' \
    "$log" | tail -1
}

# The program's end (its _Exit, stamped by the preloaded library) from a
# stamp taken before its cause, in ms.
ended_after() {
  local ended
  ended=$(cat "$1" 2>/dev/null)
  [ -n "$ended" ] && [ -n "$2" ] && echo $(((ended - $2) / 1000000))
}

# end_while_held ROW WAY HELD MOST [LEAST]: the end asked now, by SIGTERM or
# by --quit (WAY); the row's hold is taken (HELD says where), the program
# ends with 0 all the same, LEAST (MOST when not given) to MOST ms after the
# cause, and the hold is lifted. --quit sees the end within its 5000 ms. Its
# cause is its message, stamped as it is sent: the asking start's own
# start-up, slow under the sanitizers, comes before. With `late_end` set, an
# end after --quit's wait is right too, and --quit then gives 1: only when
# the end came no sooner than its wait from the message, and --quit itself
# took its whole wait.
end_while_held() {
  local row=$1 way=$2 held=$3 most=$4 least=${5:-$4} asked quitter= launched end_took quit_took
  if [ "$way" = SIGTERM ]; then
    asked=$(mono_ns)
    kill -TERM "$pid"
  else
    launched=$(mono_ns)
    LD_PRELOAD=$preload QUILLOP_SEND_STAMP=$root/$row/asked QUILLOP_END_STAMP=$root/$row/quit-ended \
      "$program" --quit >/dev/null 2>&1 &
    quitter=$!
    started+=("$quitter")
  fi
  check "$row: $held" within 30 test -e "$hold.held"
  check "$row: the program ends" wait_for_end "$pid" 60
  rm -f "$hold"
  check "$row: with 0" [ "${code:-}" = 0 ]
  [ -n "$quitter" ] && asked=$(cat "$root/$row/asked" 2>/dev/null)
  end_took=$(ended_after "$root/$row/ended" "${asked:-}")
  took_ms "$row: the end, from the $way" "$end_took" $((most + held_waits_ms)) "$least"
  [ -n "$quitter" ] || return 0
  check "$row: --quit ends" wait_for_end "$quitter" 30
  if [ -n "${late_end:-}" ] && [ "${code:-}" = 1 ]; then
    quit_took=$(ended_after "$root/$row/quit-ended" "$launched")
    check "$row: --quit gave up (1) after its whole wait (${quit_took:-none} ms) on an end that came after it (${end_took:-none} ms)" \
      in_bounds "${end_took:-0}" $((most + held_waits_ms)) $((quit_wait_ms - 100))
    check "$row: --quit took its whole wait" in_bounds "${quit_took:-0}" 60000 "$quit_wait_ms"
    return 0
  fi
  check "$row: and saw the program end (${code:-})" [ "${code:-}" = 10 ]
}

# The sound library's end, held for ever since the start (after the devices
# are counted), holds neither the end nor `--quit`, which sees it end within
# its 5000 ms.
use_case sound-end
hold=$root/sound-end/hold
touch "$hold"
LD_LIBRARY_PATH="$sound_folder${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLOP_HOLD_FLAG=$hold start
check "sound-end: the program runs" wait_for_line "$startup_line" 60
check "sound-end: the sound library's end is held" within 30 test -e "$hold.held"
asked=$(mono_ns)
"$program" --quit >/dev/null 2>&1
quit_code=$?
echo "time: sound-end: --quit took $((($(mono_ns) - asked) / 1000000)) ms"
check "sound-end: --quit saw the program end (${quit_code})" [ "$quit_code" = 10 ]
check "sound-end: the program ends" wait_for_end "$pid" 60
check "sound-end: with 0" [ "${code:-}" = 0 ]
check "sound-end: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
rm -f "$hold"

# The sound library's end held for ever after the start's count, which
# found an output device: a test sound asked right after the hold, and
# another once the program's clock reads 4 s, when an open would be due,
# are each played out unheard; neither waits for the held end.
use_case sound-count
hold=$root/sound-count/hold
touch "$hold"
LD_LIBRARY_PATH="$sound_folder${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" QUILLOP_HOLD_FLAG=$hold \
  QUILLOP_SOUND_DEVICES=1 start --test
check "sound-count: the program runs" wait_for_line "$startup_line" 60
check "sound-count: the sound library's end is held" within 30 test -e "$hold.held"
for at in 0 4000; do
  check "sound-count: the program's clock reads $at ms" within 30 clock_past "$at"
  http POST /api/audio/test '{"sound":"chirp"}'
  check "sound-count: a test sound at $at ms is answered ($body)" has '"ok":true' "$body"
  check "sound-count: and has played out within 5 s" within 5 not_playing
done
http POST /test/quit '{"now":true}'
check "sound-count: the program ends" wait_for_end "$pid" 60
rm -f "$hold"

# held_row CASE WAY: the case's hold from the end's cause on, the end asked
# the WAY (SIGTERM or --quit); the next start runs all the same.
held_row() {
  local case=$1 way=$2 row=$1-${2#--} documents settings desktop runs
  use_case "$row"
  hold=$root/$row/hold
  local stamp=$root/$row/ended
  case $case in
    # The main thread held inside its first log line after the cause, with
    # the error stream's lock: for a signal, its line that it ended in
    # order, after it saved; for a quit, its line that it was asked, before
    # it saves. The end comes 2.5 s after the cause, and the watch's own
    # line is in the log.
    log-line)
      local line="shell: asked to quit" said=$held_quitting
      [ "$way" = SIGTERM ] && line="shell: ended in order" said=$saved_and_held
      touch "$hold"
      LD_PRELOAD=$preload QUILLOP_HOLD_FLAG=$hold QUILLOP_HOLD_LOG=$line \
        QUILLOP_END_STAMP=$stamp start
      check "$row: the program runs" wait_for_line "$startup_line" 60
      end_while_held "$row" "$way" "the main thread is held in its line" "$end_ms"
      check "$row: the watch's line is in the log" grep -Eq "$said" "$log"
      check "$row: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
      ;;
    # Every open, write, rename and mkdir in the data folder held from the
    # cause on, as a file server that stopped answering holds them. A
    # signal's end is held in its save, which is cut after its 5000 ms; a
    # quit's in its line that it was asked, in the log there, before its
    # saves, and it ends at its first stretch's bound. The watch's line
    # cannot be written, and the end comes all the same. The documents stay
    # the old ones, whole.
    stalled-disk)
      start
      check "$row: a first run" wait_for_line "$startup_line" 60
      "$program" --quit >/dev/null 2>&1
      check "$row: which ends" wait_for_end "$pid" 60
      documents=$XDG_DATA_HOME/Quillop
      settings=$(cat "$documents/settings.json")
      desktop=$(cat "$documents/desktop.json")
      check "$row: its documents are stored" [ -n "$settings" -a -n "$desktop" ]
      LD_PRELOAD=$preload QUILLOP_HOLD_FLAG=$hold QUILLOP_HOLD_FOLDER=$documents \
        QUILLOP_END_STAMP=$stamp start
      check "$row: the program runs" wait_for_line "$startup_line" 60 2
      touch "$hold"
      if [ "$way" = SIGTERM ]; then
        end_while_held "$row" "$way" "the end's save is held" $((end_ms + save_finish_ms))
      else
        end_while_held "$row" "$way" "the line that it was asked is held" "$end_ms"
      fi
      check "$row: the settings are the old ones, whole" \
        [ "$(cat "$documents/settings.json")" = "$settings" ]
      check "$row: the desktop settings are the old ones, whole" \
        [ "$(cat "$documents/desktop.json")" = "$desktop" ]
      check "$row: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
      ;;
    # The runtime folder stalled from the cause on: the main thread saves
    # and is then held inside its own end, removing the runtime files. For
    # a signal, the watch ends the program with the main thread's code 2.5 s
    # after the signal; for a quit, 2.5 s after its shutdown began, which
    # follows the character's vanish, and the watch's own removal, held as
    # well, gets its 200 ms. The kernel lets go of the lock.
    runtime-folder)
      LD_PRELOAD=$preload QUILLOP_HOLD_FLAG=$hold QUILLOP_HOLD_FOLDER=$XDG_RUNTIME_DIR/quillop \
        QUILLOP_END_STAMP=$stamp start
      check "$row: the program runs" wait_for_line "$startup_line" 60
      touch "$hold"
      if [ "$way" = SIGTERM ]; then
        end_while_held "$row" "$way" "a removal is held" "$end_ms"
        check "$row: the watch's line is in the log" grep -Eq "$saved_and_held" "$log"
      else
        # From the quit: its saves (its first stretch, whose time the
        # machine's disk sets), the vanish, and the shutdown's stretch.
        # With slow saves that may come after --quit's own wait.
        late_end=1 end_while_held "$row" "$way" "a removal is held" \
          $((2 * end_ms + vanish_ms + held_steps_ms)) $((end_ms + vanish_ms))
        took_ms "$row: the end, from its shutdown's start by the watch" "$(held_shutdown_ms)" \
          $((end_ms + slack_ms)) "$end_ms"
      fi
      ;;
  esac
  runs=$(grep -cF -- "$startup_line" "$log")
  start
  check "$row: the next start runs" wait_for_line "$startup_line" 60 $((runs + 1))
  "$program" --quit >/dev/null 2>&1
  check "$row: and ends" wait_for_end "$pid" 60
}

rows=(
  "log-line SIGTERM"
  "log-line --quit"
  "stalled-disk SIGTERM"
  "stalled-disk --quit"
  "runtime-folder SIGTERM"
  "runtime-folder --quit"
)
for row in "${rows[@]}"; do
  held_row $row
done

# A logout while the data folder's disk holds the program, the hold taken
# as the session manager ends the session and never let go: the journal's
# rename, or every call in the data folder, the log's included. The session
# manager hears "not saved" once the session's wait for the main thread's
# save runs out, and its die bounds the end as a quit's: the stretch, then
# the save still finishing. A tap just before makes the journal's save
# due. The settings stay whole: the next start reads the name saved before
# the logout.
session_wait_ms=5000  # the session's wait for the main thread's save
# Each line the session manager says, after the time it was read on the
# monotonic clock, in ns.
stamped() {
  local line
  while IFS= read -r line; do echo "$(mono_ns) $line"; done
}
heard_at() { sed -n "s/^\([0-9]*\) $1\$/\1/p" "$2" | head -1; }  # heard_at LINE FILE
ms_between() { [ -n "$1" ] && [ -n "$2" ] && echo $((($2 - $1) / 1000000)); }

logout_row() {  # logout_row CASE: journal-rename or data-folder
  local case=$1 row=logout-$1 name="Held at logout" manager said asked documents runs least
  use_case "$row"
  documents=$XDG_DATA_HOME/Quillop
  hold=$root/$row/hold
  said=$root/$row/session.out
  "$session_host" "$root/$row/address" > >(stamped >"$said") 2>/dev/null &
  manager=$!
  started+=("$manager")
  check "$row: a session manager listens" within 60 [ -s "$root/$row/address" ]
  local session=$(cat "$root/$row/address") stamp=$root/$row/ended
  if [ "$case" = journal-rename ]; then
    LD_PRELOAD=$preload QUILLOP_HOLD_FLAG=$hold QUILLOP_HOLD_RENAME=/journal.json \
      QUILLOP_END_STAMP=$stamp SESSION_MANAGER=$session start --test
  else
    LD_PRELOAD=$preload QUILLOP_HOLD_FLAG=$hold QUILLOP_HOLD_FOLDER=$documents \
      QUILLOP_END_STAMP=$stamp SESSION_MANAGER=$session start --test
  fi
  check "$row: the program runs" wait_for_line "$startup_line" 60
  check "$row: and joins the session" within 60 grep -q " registered\$" "$said"
  http PUT /api/settings "{\"name\":\"$name\"}"
  check "$row: a name is saved" grep -Eq "\"name\": ?\"$name\"" "$documents/settings.json"
  check "$row: the character is out" within 60 state_has '"visible":true'
  check "$row: a tap is counted" within 10 tapped
  touch "$hold"
  asked=$(mono_ns)
  kill -USR1 "$manager"
  check "$row: the program ends" wait_for_end "$pid" 60
  rm -f "$hold"
  check "$row: with 0" [ "${code:-}" = 0 ]
  took_ms "$row: the session manager hears \"not saved\", from the session's end" \
    "$(ms_between "$asked" "$(heard_at "not saved" "$said")")" $((session_wait_ms + 1000)) \
    "$session_wait_ms"
  # Held in the journal's save, the end waits for it too; with the whole
  # folder held, the main thread may be held in a line before its save.
  least=$((session_wait_ms + end_ms))
  [ "$case" = journal-rename ] && least=$((least + save_finish_ms))
  took_ms "$row: the end, from the session's end" "$(ended_after "$stamp" "$asked")" \
    $((session_wait_ms + end_ms + save_finish_ms + slack_ms + 1000)) "$least"
  [ "$case" = journal-rename ] &&
    check "$row: the watch's line says the save was cut" grep -Eq "^shell: the main thread is held \
while quitting; a save was still finishing after [0-9]+ ms; ending without it" "$log"
  check "$row: the settings are whole, with the name" \
    grep -Eq "\"name\": ?\"$name\"" "$documents/settings.json"
  kill -TERM "$manager"
  runs=$(grep -cF -- "$startup_line" "$log")
  start
  check "$row: the next start runs" wait_for_line "$startup_line" 60 $((runs + 1))
  http GET /api/settings
  check "$row: and reads the name" grep -Eq "\"name\": ?\"$name\"" <<<"$body"
  "$program" --quit >/dev/null 2>&1
  quit_code=$?
  check "$row: --quit ends it (${quit_code})" [ "$quit_code" = 10 ]
  check "$row: and it ends" wait_for_end "$pid" 60
}

for case in journal-rename data-folder; do
  logout_row "$case"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
