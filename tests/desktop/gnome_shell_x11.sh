#!/usr/bin/env bash
# The real program under GNOME Shell 43 (X11) with the AppIndicator
# extension, the program first, the shell started RESTARTS times (12 unless
# given) while it runs: each start registers the program's item once, reads
# the item's menu (the extension does so once it has the item's Id and
# Menu), and drops nothing, neither by the extension's warning nor in the
# program's log; the program's end takes the item out of the shell's list.
# Not part of the suite, as the test dependencies do not install GNOME
# Shell; run by hand where the packages gnome-shell and
# gnome-shell-extension-appindicator are installed.
#   gnome_shell_x11.sh PATH-TO-quillop [RESTARTS]
set -uo pipefail

program=$1
restarts=${2:-12}
extension_dir=/usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com
if ! command -v gnome-shell >/dev/null || [ ! -f "$extension_dir/metadata.json" ]; then
  echo "GNOME Shell or its AppIndicator extension is not installed"
  exit 1
fi
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((33600 + $$ % 1000))}
xvfb_session
private_session_bus
# The shell wants a system bus as well; a second private bus will do.
private_bus system_bus
# The settings service the bus starts has the bus's folders: the shell and
# gsettings keep to them.
shell_env=(env HOME="$work/home" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_DATA_HOME="$XDG_DATA_HOME"
  XDG_CACHE_HOME="$work/cache" DBUS_SYSTEM_BUS_ADDRESS="$(head -n1 "$work/system_bus")")
mkdir -p "$work/home" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$work/cache"
uuid=$(sed -n 's/.*"uuid": *"\([^"]*\)".*/\1/p' "$extension_dir/metadata.json")
"${shell_env[@]}" gsettings set org.gnome.shell enabled-extensions "['$uuid']"
check "the extension is enabled" \
  eval '"${shell_env[@]}" gsettings get org.gnome.shell enabled-extensions | grep -qF "$uuid"'

# Every registration and every read of a menu layout on the bus.
dbus-monitor --session "member='RegisterStatusNotifierItem'" "member='GetLayout'" \
  >"$work/monitor.out" 2>&1 &
pids+=($!)
count() { grep -c -- "$2" "$1" 2>/dev/null || true; }
registrations() { count "$work/monitor.out" 'member=RegisterStatusNotifierItem'; }
menu_reads() { count "$work/monitor.out" 'member=GetLayout'; }
logged() { grep -cF -- "$1" "$log" 2>/dev/null || true; }
shown_line="tray: a StatusNotifier host shows the icon"
dropped_line="tray: the StatusNotifier host dropped the icon"
listed() {  # the watcher's list, one entry a line
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p'
}
at_least() { [ "$($1)" -ge "$2" ]; }  # at_least COUNTER N

use_case gnome
export QT_QPA_PLATFORM=xcb
start --test --lang en
check "the program runs" wait_for_line ", port $port"
tray_made() { http GET /test/state; has '"tray_made":true' "$body"; }
check "its tray icon is made before any panel" within 60 tray_made

shell=
for round in $(seq "$restarts"); do
  if [ -n "$shell" ]; then
    kill "$shell"
    wait "$shell" 2>/dev/null
  fi
  shell_log=$work/shell$round.log
  "${shell_env[@]}" gnome-shell --x11 --replace >"$shell_log" 2>&1 &
  shell=$!
  pids+=($shell)
  check "$round: the item registers" within 120 at_least registrations "$round"
  check "$round: the shell shows it" wait_for_line "$shown_line" 120 "$round"
  check "$round: and reads its menu" within 60 at_least menu_reads "$round"
  check "$round: one registration" [ "$(registrations)" = "$round" ]
  check "$round: the shell's list holds the item once" [ "$(listed | wc -l)" = 1 ]
  check "$round: the extension dropped nothing" [ "$(count "$shell_log" 'initalizing proxy')" = 0 ]
  check "$round: the program saw no drop" [ "$(logged "$dropped_line")" = 0 ]
done
"$program" --quit >/dev/null
check "ends" wait_for_end "$pid"
no_items() { [ -z "$(listed)" ]; }
check "the item leaves the shell's list with it" within 30 no_items
echo "registrations: $(registrations), shown: $(logged "$shown_line"), dropped: $(logged "$dropped_line")," \
  "extension warnings: $(cat "$work"/shell*.log | grep -c 'initalizing proxy')"
kill "$shell"
wait "$shell" 2>/dev/null

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
