#!/usr/bin/env bash
# Ends that something holds: the sound library's end, the main thread inside
# a log line, and the data folder's disk, stalled. Each ends within its
# bound all the same, with its runtime folder left empty.
#   held_end.sh PATH-TO-quillop PATH-TO-held_calls FOLDER-OF-THE-HELD-SOUND-LIBRARY
set -uo pipefail

program=$1
hold_library=$2
sound_folder=$3
source "$(dirname "$0")/acceptance_lib.sh"

sanitizer=$(ldd "$program" | awk '/libasan/ {print $3}')
preload="${sanitizer:+$sanitizer }$hold_library"
end_ms=2500          # the end, once a signal is taken up
save_finish_ms=5000  # a save still finishing is waited for this much longer
# The watch's line for a main thread held after it saved for the signal.
saved_and_held="^shell: the main thread is held after saving; ending, [0-9]+ ms after the signal\$"

# The program's end (its _Exit, stamped by the preloaded library) from a
# stamp taken before the signal, in ms.
ended_after() {
  local ended
  ended=$(cat "$1" 2>/dev/null)
  [ -n "$ended" ] && echo $(((ended - $2) / 1000000))
}

# signal_while_held CASE HELD BOUND_MS: SIGTERM now; the case's hold is
# taken (HELD says where), the program ends with 0 all the same, BOUND_MS
# after the signal, and the hold is lifted.
signal_while_held() {
  local case=$1 held=$2 bound=$3 signalled
  signalled=$(mono_ns)
  kill -TERM "$pid"
  check "$case: $held" within 30 test -e "$hold.held"
  check "$case: the program ends" wait_for_end "$pid" 60
  rm -f "$hold"
  check "$case: with 0" [ "${code:-}" = 0 ]
  took_ms "$case: the end, from the signal" "$(ended_after "$root/$case/ended" "$signalled")" \
    $((bound + slack_ms)) "$bound"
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
not_playing() { http GET /api/audio && has '"playing":false' "$body"; }
clock_past() { local now; now=$(state_ms now_ms) && [ -n "$now" ] && [ "$now" -ge "$1" ]; }
for at in 0 4000; do
  check "sound-count: the program's clock reads $at ms" within 30 clock_past "$at"
  http POST /api/audio/test '{"sound":"chirp"}'
  check "sound-count: a test sound at $at ms is answered ($body)" has '"ok":true' "$body"
  check "sound-count: and has played out within 5 s" within 5 not_playing
done
http POST /test/quit '{"now":true}'
check "sound-count: the program ends" wait_for_end "$pid" 60
rm -f "$hold"

# The main thread held inside its log line after it took the signal up and
# saved, with the error stream's lock: the end comes 2.5 s after the signal,
# and the watch's own line is in the log.
use_case log-line
hold=$root/log-line/hold
touch "$hold"
LD_PRELOAD=$preload QUILLOP_HOLD_FLAG=$hold QUILLOP_HOLD_LOG="shell: ended in order" \
  QUILLOP_END_STAMP=$root/log-line/ended start
check "log-line: the program runs" wait_for_line "$startup_line" 60
signal_while_held log-line "the main thread is held in its line" "$end_ms"
check "log-line: the watch's line is in the log" \
  grep -Eq "$saved_and_held" "$log"
check "log-line: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]

# Every open, write, rename and mkdir in the data folder held from the
# signal on, as a file server that stopped answering holds them: the end's
# save is cut after its 5000 ms, the watch's line cannot be written, and
# the end comes all the same. The documents stay the old ones, whole.
use_case stalled-disk
start
check "stalled-disk: a first run" wait_for_line "$startup_line" 60
"$program" --quit >/dev/null 2>&1
check "stalled-disk: which ends" wait_for_end "$pid" 60
documents=$XDG_DATA_HOME/Quillop
settings=$(cat "$documents/settings.json")
desktop=$(cat "$documents/desktop.json")
check "stalled-disk: its documents are stored" [ -n "$settings" -a -n "$desktop" ]
hold=$root/stalled-disk/hold
LD_PRELOAD=$preload QUILLOP_HOLD_FLAG=$hold QUILLOP_HOLD_FOLDER=$documents \
  QUILLOP_END_STAMP=$root/stalled-disk/ended start
check "stalled-disk: the program runs" wait_for_line "$startup_line" 60 2
touch "$hold"
signal_while_held stalled-disk "the end's save is held" $((end_ms + save_finish_ms))
check "stalled-disk: the settings are the old ones, whole" \
  [ "$(cat "$documents/settings.json")" = "$settings" ]
check "stalled-disk: the desktop settings are the old ones, whole" \
  [ "$(cat "$documents/desktop.json")" = "$desktop" ]
check "stalled-disk: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]

# The runtime folder stalled from the signal on: the main thread saves and
# is then held inside its own end, removing the runtime files. The watch
# ends the program all the same, with the main thread's code, 2.5 s after
# the signal; the kernel lets go of the lock, and the next start runs.
use_case runtime-folder
hold=$root/runtime-folder/hold
LD_PRELOAD=$preload QUILLOP_HOLD_FLAG=$hold QUILLOP_HOLD_FOLDER=$XDG_RUNTIME_DIR/quillop \
  QUILLOP_END_STAMP=$root/runtime-folder/ended start
check "runtime-folder: the program runs" wait_for_line "$startup_line" 60
touch "$hold"
signal_while_held runtime-folder "a removal is held" "$end_ms"
check "runtime-folder: the watch's line is in the log" \
  grep -Eq "$saved_and_held" "$log"
start
check "runtime-folder: the next start runs" wait_for_line "$startup_line" 60 2
"$program" --quit >/dev/null 2>&1
check "runtime-folder: and ends" wait_for_end "$pid" 60

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
