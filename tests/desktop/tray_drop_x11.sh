#!/usr/bin/env bash
# A desktop shell that shows tray items itself (as GNOME Shell with the
# AppIndicator extension does), started after the program and again while
# it runs, whose watcher and host come together: each start is offered the
# program's item once. An item the shell drops is offered again 3 s later
# and shows again, as after a panel's restart, one more showing; dropped
# five times, it is not offered again until another host registers, and
# meanwhile the no-tray hint says so. One log line each time the icon is
# shown or is no longer. With an embedding tray beside the shell, the
# embedded icon stands in while the item is dropped. The shell builds its
# view of the item as GNOME Shell's AppIndicator extension does and never
# lacks the item's Id or Menu. A shell there before the program, with an
# embedding tray of its own as such shells have, gets one registration each
# time it starts again.
#   tray_drop_x11.sh PATH-TO-quillop WATCHER_HOST TRAY_HOST
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
watcher_host=$2
tray_host=$3
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((31400 + $$ % 1000))}
xvfb_session
private_session_bus

lacks() { ! has "$@"; }
count() {  # count FILE PATTERN: lines that match
  local n
  n=$(grep -c -- "$2" "$1" 2>/dev/null)
  echo "${n:-0}"
}
has_lines() { [ "$(count "$1" "$2")" -ge "$3" ]; }  # has_lines FILE PATTERN COUNT
logged() { grep -cF -- "$1" "$log" 2>/dev/null; }  # how many lines of the log hold TEXT
adds() { http GET /test/state; sed -n 's/.*"tray_adds":\([0-9]*\).*/\1/p' <<<"$body"; }
adds_are() { [ "$(adds)" = "$1" ]; }
says() { http GET /test/state; has "$1" "$body"; }
no_tray_hint="Your panel has no tray for my symbol"
shown_line="tray: a StatusNotifier host shows the icon"
dropped_line="tray: the StatusNotifier host dropped the icon"
left_line="tray: the StatusNotifier watcher left"

# The shell starts: "$shell" its process, "$out" what it prints.
start_shell() {  # start_shell NAME [DROPS [MS [ORDER]]]
  out=$root/$1.out
  "$watcher_host" "${@:2}" >"$out" 2>&1 &
  shell=$!
  started+=($shell)
  check "$1: the shell starts, its watcher and host together" within 60 has_lines "$out" '^ready$' 1
}
stop_shell() {
  kill "$shell"
  wait "$shell" 2>/dev/null
}
# What the shell said before it first dropped the item.
before_drop() { sed '/^dropped /q' "$out"; }
# The shell's view of the item it took last has the item's Id and Menu.
built_last() { [ "$(grep -E '^(built|dropped) ' "$out" | tail -n1 | cut -d' ' -f1)" = built ]; }
lacked() { count "$out" 'initalizing proxy'; }

# --- No tray at all; the shell starts after the program, then twice again
# while it runs, and drops the first item it takes each time.
use_case restarts
export QT_QPA_PLATFORM=xcb
start --test --lang en
check "the program runs" wait_for_line ", port $port"
# Program first: the shell comes after the program has found no panel.
check "its tray icon is made" within 60 says '"tray_made":true'
for round in 1 2 3; do
  start_shell "shell$round" 1
  check "$round: the item is taken" within 20 has_lines "$out" '^item ' 1
  check "$round: and shown" wait_for_line "$shown_line" 20 $((2 * round - 1))
  check "$round: and dropped" within 20 has_lines "$out" '^dropped ' 1
  check "$round: which the log says" wait_for_line "$dropped_line" 20 "$round"
  check "$round: offered once until then" [ "$(before_drop | grep -c '^item ')" = 1 ]
  check "$round: offered again" within 40 has_lines "$out" '^item ' 2
  check "$round: and shown again" wait_for_line "$shown_line" 20 $((2 * round))
  check "$round: one more showing each time" within 10 adds_are $((2 * round))
  check "$round: the shell has the item's Id and Menu" within 20 built_last
  check "$round: and never lacked them" [ "$(lacked)" = 0 ]
  check "$round: never offered while it was held" [ "$(count "$out" '^again ')" = 0 ]
  stop_shell
  check "$round: the shell's end is logged" wait_for_line "$left_line" 20 "$round"
  check "$round: after the two offers, none" [ "$(count "$out" '^item ')" = 2 ]
done
check "one line each time the icon was shown" [ "$(logged "$shown_line")" = 6 ]
check "one each time it was dropped" [ "$(logged "$dropped_line")" = 3 ]
check "and one each time the shell ended" [ "$(logged "$left_line")" = 3 ]
check "no other tray host came" [ "$(logged "tray: a tray host came")" -le 1 ]

# A shell that drops the first five items: five offers, then none until
# another host registers; the hint meanwhile, gone once the icon shows.
start_shell dropper 5
check "dropped five times" within 120 has_lines "$out" '^dropped ' 5
check "the program gives up" wait_for_line "tray: the StatusNotifier watcher kept no item" 60
check "after five offers" [ "$(count "$out" '^item ')" = 5 ]
# Each offer after a drop comes 3000 ms after it, on the watcher's clock:
# the drop stamped before the watcher tells of it, the offer as it comes.
# Besides the program's own lateness, the news of the drop and the offer
# each cross the bus.
offer_spacings=$(awk '$1 == "dropped" { dropped = $NF }
  $1 == "item" && dropped { print int(($NF - dropped) / 1000000); dropped = 0 }' "$out")
check "four offers after a drop" [ "$(wc -w <<<"$offer_spacings")" = 4 ]
offer=2
for spacing in $offer_spacings; do
  took_ms "offer $offer, from the drop before it" "$spacing" $((3000 + 2 * slack_ms)) 3000
  offer=$((offer + 1))
done
check "with no tray, that is said" wait_for_line "tray: no tray host" 150
check "in a bubble too" within 10 says "$no_tray_hint"
dbus-send --session --type=method_call --dest=org.kde.StatusNotifierWatcher \
  /StatusNotifierWatcher org.kde.StatusNotifierWatcher.RegisterStatusNotifierHost \
  string:org.kde.StatusNotifierHost-1
check "another host registers" within 10 has_lines "$out" '^host$' 1
check "and the item is offered again" within 20 has_lines "$out" '^item ' 6
check "and shown" wait_for_line "$shown_line" 20 7
hint_gone() { http GET /test/state; lacks "$no_tray_hint" "$body"; }
check "the hint has gone" within 10 hint_gone
check "it was said once" [ "$(logged "tray: no tray host")" = 1 ]
"$program" --quit >/dev/null
check "ends" wait_for_end "$pid"
check "the item leaves the shell's list with it" within 10 has_lines "$out" '^gone ' 1
stop_shell

# --- A shell that holds its answer to the registration past the program's
# wait for it (GNOME Shell answers once its start is over), the item taken
# meanwhile: its list tells the program so, and there is no second offer.
use_case unanswered
export QT_QPA_PLATFORM=xcb
start --test --lang en
check "the program runs" wait_for_line ", port $port"
check "its tray icon is made" within 60 says '"tray_made":true'
start_shell silent_shell 0 0 silent
check "the shell takes the item" within 20 has_lines "$out" '^item ' 1
check "without an answer, shown once the list holds it" wait_for_line "$shown_line" 90
check "one registration" [ "$(count "$out" '^item ')" = 1 ]
check "not offered again" [ "$(count "$out" '^again ')" = 0 ]
check "no try failed" [ "$(logged "tray: the StatusNotifier watcher kept no item")" = 0 ]
"$program" --quit >/dev/null
check "ends" wait_for_end "$pid"
stop_shell

# --- An embedding tray beside the shell: its icon stands in while the
# shell has dropped the item, and goes when the item is back.
use_case embedded
export QT_QPA_PLATFORM=xcb
"$tray_host" 24 >"$root/tray.out" 2>&1 &
started+=($!)
check "an embedding tray runs" within 60 has_lines "$root/tray.out" '^ready$' 1
start --test --lang en
check "the program runs" wait_for_line ", port $port"
check "the embedding tray docks the icon" within 20 has_lines "$root/tray.out" '^docked$' 1
start_shell embedded_shell 1
check "the shell takes the item" within 20 has_lines "$out" '^item ' 1
check "the embedded icon goes" within 10 has_lines "$root/tray.out" '^undocked$' 1
check "the shell drops the item" within 20 has_lines "$out" '^dropped ' 1
check "the embedding tray docks the icon again" within 20 has_lines "$root/tray.out" '^docked$' 2
check "the item is offered again" within 40 has_lines "$out" '^item ' 2
check "and the embedded icon goes again" within 10 has_lines "$root/tray.out" '^undocked$' 2
check "four showings" within 10 adds_are 4
"$program" --quit >/dev/null
check "ends" wait_for_end "$pid"
stop_shell

# --- The shell first, with its embedding tray; both start again twice.
# The toolkit's own item goes by the name the toolkit gives it: the name's
# answer comes first here, as it mostly does.
use_case shell_first
export QT_QPA_PLATFORM=xcb
start_shell first_shell 0 0 name-first
"$tray_host" 24 >"$root/first_tray.out" 2>&1 &
tray=$!
started+=($tray)
check "its embedding tray runs" within 60 has_lines "$root/first_tray.out" '^ready$' 1
start --test --lang en
check "the program runs" wait_for_line ", port $port"
check "the shell takes the item" within 20 has_lines "$out" '^item ' 1
check "with its Id and Menu" within 20 has_lines "$out" '^built ' 1
outs=("$out")
for round in 1 2; do
  stop_shell
  kill "$tray"
  wait "$tray" 2>/dev/null
  start_shell "shell_again$round" 0 0 name-first
  "$tray_host" 24 >"$root/tray_again$round.out" 2>&1 &
  tray=$!
  started+=($tray)
  check "$round: the shell's tray runs again" within 60 has_lines "$root/tray_again$round.out" '^ready$' 1
  check "$round: the item registers again" within 20 has_lines "$out" '^item ' 1
  check "$round: with its Id and Menu" within 20 has_lines "$out" '^built ' 1
  outs+=("$out")
done
"$program" --quit >/dev/null
check "ends" wait_for_end "$pid"
for out in "${outs[@]}"; do
  check "$(basename "$out" .out): one registration" [ "$(count "$out" '^item ')" = 1 ]
  check "$(basename "$out" .out): with the item's Id and Menu" [ "$(count "$out" '^built ')" = 1 ]
done
check "the shell's embedding trays never had the icon" \
  [ "$(cat "$root/first_tray.out" "$root"/tray_again*.out | grep -c '^docked$')" = 0 ]
stop_shell
kill "$tray"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
