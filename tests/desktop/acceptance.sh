#!/usr/bin/env bash
# Runs the real desktop program the way a user does: on the offscreen
# platform, each case with data, config and runtime folders and a port of
# its own. Usage: acceptance.sh PATH-TO-quillop
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
source "$(dirname "$0")/acceptance_lib.sh"

# --- One-shot modes
use_case oneshot
output=$("$program" --version)
check "--version ends 0" [ $? -eq 0 ]
check "--version prints the version alone" [ "$output" = "0.2.1" ]

"$program" --diag >"$root/diag.txt"
check "--diag ends 0" [ $? -eq 0 ]
keys=$(grep -o '^  "[a-z_]*"' "$root/diag.txt" | tr -d ' "' | tr '\n' ' ')
check "--diag lists its members in order" [ "$keys" = \
  "version build product data data_legacy port autostart autostart_command packaged running legacy_running monitors " ]
# Every line but the last ends in CR LF; the report itself ends in one "\n".
check "--diag uses CR LF line breaks" [ "$(grep -c $'\r$' "$root/diag.txt")" -eq "$(($(wc -l <"$root/diag.txt") - 1))" ]
check "--diag names the same build" grep -qF "\"build\": \"$build_id\"" "$root/diag.txt"
check "--diag reports the offscreen monitor" grep -q '"primary": true' "$root/diag.txt"
check "--diag left no data folder behind" [ ! -e "$XDG_DATA_HOME/Quillop" ]

cat >"$root/screens.json" <<'SCREENS'
{"screens": [
  {"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
  {"name": "right", "x": 1920, "y": 0, "width": 2560, "height": 1440, "logicalDpi": 144}]}
SCREENS
monitors=$(QT_QPA_PLATFORM="offscreen:configfile=$root/screens.json" "$program" --diag |
  tr -d '\r\n ' | grep -o '"monitors":.*')
check "--diag lists two monitors in order in device pixels" [ "$monitors" = \
  '"monitors":[{"device":"left","dpi":96,"primary":true,"work":[0,0,1920,1080]},{"device":"right","dpi":144,"primary":false,"work":[1920,0,4480,1440]}]}' ]

"$program" --quit
check "--quit with none running ends 0" [ $? -eq 0 ]

# --- A running instance, a second start and --quit
use_case instance
start
check "a normal start writes the start-up line to quillop.log" wait_for_line "$startup_line"
check "the character window exists offscreen" \
  bash -c '! grep -qF "character window cannot be created" "$1" && kill -0 "$2"' _ "$log" "$pid"
first=$pid
"$program" --port "$((port + 500))"
check "a second start ends 0" [ $? -eq 0 ]
check "the second start brings the first back" wait_for_line "shell: asked to come back" 60
check "the second start leaves the log alone" [ "$(grep -c "$startup_line" "$log")" -eq 1 ]
env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>/dev/null
check "a second start without a display ends 0 as well" [ $? -eq 0 ]
check "and brings the first back too" wait_for_line "shell: asked to come back" 60 2
check "--diag sees the running instance" bash -c "'$program' --diag | grep -q '\"running\": true'"
"$program" --quit
check "--quit ends 10 with one running" [ $? -eq 10 ]
check "the instance has ended" wait_for_end "$first" 60
check "the instance ended with 0" [ "${code:-}" = 0 ]
"$program" --quit
check "--quit afterwards ends 0" [ $? -eq 0 ]

# The taps of today in the stored journal ($journal); 0 while none is stored.
taps_on_disk() {
  python3 -c 'import json,os,sys; p=sys.argv[1]
print(json.load(open(p))["today"]["c"][0] if os.path.exists(p) else 0)' "$journal"
}

# --- The journal at the end: what changes while the character vanishes
# after a quit is on disk once the program has ended. The test clock holds
# the vanish while the tap lands.
use_case vanish
start --test
check "the program runs for the vanish" wait_for_line "$startup_line"
check "the character is out" within 60 state_has '"visible":true'
http POST /test/clock '{"stop":true}'
http POST /test/quit '{"now":false}'
check "a quit lets the character vanish first" state_has '"moment":true'
http POST /test/tap
http POST /test/clock '{"ms":200}'
check "a tap during the vanish is counted" within 10 state_has '"taps":1'
journal=$XDG_DATA_HOME/Quillop/journal.json
check "the tap was not saved before the end" [ "$(taps_on_disk)" = 0 ]
http POST /test/clock '{"stop":false}'
check "the program ends once the character is gone" wait_for_end "$pid"
check "and with 0" [ "${code:-}" = 0 ]
check "the tap during the vanish is on disk" [ "$(taps_on_disk)" = 1 ]

# --- The data folder. One that cannot be set up ends the start with 2 and
# not a word, also one that others may read: that is said only once there
# is a log to say it in. As root, whom no mode binds, the folder is root's
# and the user nobody starts the program in folders of its own.
use_case folder
touch "$root/folder/plain-file"
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$root"
  chown -R 65534:65534 "$root/folder"
  mkdir -m 755 "$root/folder/theirs"
  as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  mkdir -m 555 "$root/folder/theirs"
  as_other=()
fi
for row in "below a regular file:plain-file/data" "in a folder others read but it may not write:theirs"; do
  "${as_other[@]}" "$program" --data "$root/folder/${row#*:}" >"$root/folder.out" 2>&1
  check "--data ${row%%:*} ends 2" [ $? -eq 2 ]
  check "and says nothing" [ ! -s "$root/folder.out" ]
done
check "and leaves no instance running" bash -c "'$program' --diag | grep -q '\"running\": false'"

use_case named
start --data "$root/named/mine"
log=$root/named/mine/quillop.log
check "--data names the folder the log goes to" wait_for_line "$startup_line"
check "a created data folder is private" [ "$(stat -c %a "$root/named/mine")" = 700 ]
kill -TERM "$pid"
check "SIGTERM ends the program in order" wait_for_end "$pid"
check "and with 0" [ "${code:-}" = 0 ]

use_case shared
mkdir -m 755 "$root/shared/open"
"$program" --port "$port" --no-intro --data "$root/shared/open" >/dev/null 2>"$root/shared.err" &
pid=$!
started+=("$pid")
log=$root/shared/open/quillop.log
check "a named folder others can read starts all the same" wait_for_line "$startup_line"
shared_line="data folder $root/shared/open can be read by other users"
check "and the log says others can read it" grep -qF "$shared_line" "$log"
check "and so does the terminal" grep -qF "$shared_line" "$root/shared.err"
kill -TERM "$pid"
wait_for_end "$pid"

# --- A simulated weather
for spec in "rain,night,temp=4" "monsoon"; do
  use_case "weather-${spec%%,*}"
  start --weather "$spec"
  check "--weather $spec starts the program" wait_for_line "$startup_line"
  "$program" --quit >/dev/null
  check "and ends on --quit" wait_for_end "$pid"
done

# --- The log restart
use_case log
mkdir -p "$(dirname "$log")"
head -c 262145 /dev/zero | tr '\0' 'x' >"$log"
start --test
# The restart may come a second later, so read where the line landed, not the size.
offset=
for _ in $(seq 1200); do
  offset=$(grep -boF -- "$startup_line" "$log" 2>/dev/null | head -1 | cut -d: -f1)
  [ -n "$offset" ] && break
  sleep 0.05
done
check "the start-up line is appended to the old log" [ "${offset:-0}" -ge 262145 ]
restarted=no
# Watched from here, as a read of the state would wake the program; this
# bound is for a fault only.
for _ in $(seq 600); do
  if [ "$(stat -c %s "$log")" -lt 262144 ]; then restarted=yes; break; fi
  sleep 0.05
done
check "a log over 262144 bytes is restarted while the program runs" [ "$restarted" = yes ]
# Over the size since before the start-up line: the size is tested once a
# second from there, and the housekeeping's wait may run 200 ms past the
# second.
http GET /test/state
took_ms "the log restarted after it went over 262144 bytes, from the start-up line" \
  "$(after "$(state_ms started_line_ms "$body")" "$(state_ms log_restart_ms "$body")")" \
  $((1200 + slack_ms))
"$program" --quit >/dev/null
wait_for_end "$pid"

# A log that cannot be restarted ends the program in order: the journal's
# last change is saved as well. The stream keeps the file it has; a link at
# the log's name is never followed.
use_case log-gone
start --test
check "the program runs for the log's end" wait_for_line "$startup_line"
check "the character is out before the log goes" within 60 state_has '"visible":true'
check "a tap before the log goes is counted" within 10 tapped
taps=$(state_ms taps "$body")
journal=$XDG_DATA_HOME/Quillop/journal.json
check "the tap is not saved yet" [ "$(taps_on_disk)" = 0 ]
mv "$log" "$log.old"
ln -s "$log.old" "$log"
head -c 262145 /dev/zero | tr '\0' 'x' >>"$log.old"
check "a log that cannot be restarted ends the program" wait_for_end "$pid"
check "and with 0" [ "${code:-}" = 0 ]
check "the tap is on disk" [ "$(taps_on_disk)" = "$taps" ]

# --- No display
use_case nodisplay
env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>"$root/nodisplay.txt"
check "without a display the program ends 3" [ $? -eq 3 ]
check "and says why" grep -q "no display" "$root/nodisplay.txt"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
