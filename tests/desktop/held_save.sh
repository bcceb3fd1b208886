#!/usr/bin/env bash
# A signal while the main thread is held inside a save's rename (a disk
# that has stalled), before the signal is taken up and inside the end's own
# save after it: the end waits for the save a bounded time only, then ends
# with 0 without it. The document stays whole (the old one, as the rename
# never came), the runtime folder is left empty, the log says that a save
# was still finishing, and the next start reads the old document.
#   held_save.sh PATH-TO-quillop PATH-TO-held_calls
set -uo pipefail

program=$1
hold_library=$2
source "$(dirname "$0")/acceptance_lib.sh"

# The sanitizers' runtime, where the program has one, must load first.
sanitizer=$(ldd "$program" | awk '/libasan/ {print $3}')
preload="${sanitizer:+$sanitizer }$hold_library"
take_up_ms=2000   # the main thread's time to take a signal up
end_ms=2500       # the end, once taken up
save_finish_ms=5000  # a save still finishing is waited for this much longer
cut="a save was still finishing after [0-9]* ms; ending without it"
# The program's own time from the signal to a held end, as the log says it.
held_end_ms() {
  sed -n "s/^shell: the main thread is held; $cut, \([0-9]*\) ms after the signal\$/\1/p" "$log" |
    tail -1
}

# held_save WHAT DOCUMENT LEAST_MS BEFORE...: a first run stores the
# documents; in a second, the document's next rename is held from now on,
# BEFORE (a command) makes the save, and a SIGTERM then ends the program
# LEAST_MS to 3 s + 5000 ms after the signal by its own clock.
held_save() {
  local what=$1 document=$2 least=$3 stored ended
  shift 3
  use_case "$what"
  start
  check "$what: a first run" wait_for_line "$startup_line"
  "$program" --quit >/dev/null 2>&1
  check "$what: which ends" wait_for_end "$pid" 60
  stored=$(cat "$XDG_DATA_HOME/Quillop/$document")
  check "$what: its $document is stored" [ -n "$stored" ]
  hold=$root/$what/hold
  LD_PRELOAD=$preload QUILLOP_HOLD_RENAME="/$document" QUILLOP_HOLD_FLAG=$hold start --test
  check "$what: the program runs" wait_for_line "$startup_line" 60 2
  touch "$hold"
  "$@"
  kill -TERM "$pid"
  check "$what: the save is held in its rename" within 30 test -e "$hold.held"
  check "$what: the program ends" wait_for_end "$pid" 60
  ended=$code
  rm -f "$hold"
  check "$what: with 0" [ "${ended:-}" = 0 ]
  took_ms "$what: the end, from the signal" "$(held_end_ms)" \
    $((whole_end_ms + save_finish_ms)) $((least + save_finish_ms))
  check "$what: the document is the old one, whole" \
    [ "$(cat "$XDG_DATA_HOME/Quillop/$document")" = "$stored" ]
  check "$what: its runtime folder is left empty" [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop")" ]
}

# A settings save from the page, held before the signal comes; the page's
# request waits for the main thread meanwhile.
save_settings() {
  curl -s -o /dev/null -m 30 -X PUT --data-binary '{"volume":23}' \
    "http://127.0.0.1:$port/api/settings" &
  started+=($!)
  check "before the signal: the save is held in its rename" within 30 test -e "$hold.held"
}
held_save settings-before settings.json "$take_up_ms" save_settings
# The sibling the cut write left is never read: the next start reads the
# old settings, and the next save of the document replaces the sibling.
sibling=$XDG_DATA_HOME/Quillop/settings.json.neu
cut_settings='"volume": ?23([^0-9]|$)'
check "settings-before: the cut write left its sibling, whole" grep -Eq "$cut_settings" "$sibling"
start --test
check "settings-before: the next start runs" wait_for_line "$startup_line" 60 3
http GET /api/settings
check "settings-before: with the old settings" grep -Eq '"volume": ?40[,}]' <<<"$body"
http PUT /api/settings '{"volume":31}'
check "settings-before: the next save of the settings replaces the sibling" \
  eval '! grep -Eq "$cut_settings" "$sibling" 2>/dev/null'
check "settings-before: and stores its own" \
  grep -Eq '"volume": ?31([^0-9]|$)' "$XDG_DATA_HOME/Quillop/settings.json"
"$program" --quit >/dev/null 2>&1
check "settings-before: and ends" wait_for_end "$pid" 60
# The signal's own save of the desktop settings, after the main thread
# took it up.
held_save desktop-after desktop.json "$end_ms" true

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
