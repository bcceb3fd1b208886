#!/usr/bin/env bash
# The program on a desktop session bus of the test's own: a StatusNotifier
# panel (Xfce's, KDE's, GNOME's AppIndicator) reads the tray icon's menu
# over D-Bus with the entries, order and words of the menu the program
# draws, in German and English, kept current as sound and hidden change,
# and what it picks there runs; it is offered the icon in several sizes,
# each drawn sharp, and by name in a private folder that holds the drawing
# for every size a panel may ask, as long as the program runs. A start that finds only Wayland says so in
# a desktop notification and in the log as well.
# A session's end while the icon is on the panel's bus, and the bus busy as
# at a logout, ends the program soon after the session's "die"; so does one
# while a sound plays into a sink the session's end has suspended.
#   session_bus.sh PATH-TO-quillop BUS_HOST SESSION_HOST
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
bus_host=$2
session_host=$3
source "$(dirname "$0")/../../tools/xvfb_session.sh"
source "$(dirname "$0")/acceptance_lib.sh"
source "$(dirname "$0")/../../tools/sound_server.sh"
trap 'cleanup; xvfb_cleanup' EXIT
port=${QUILLOP_TEST_PORT:-$((28000 + $$ % 1400))}
xvfb_session

private_session_bus
bus_daemon=${pids[${#pids[@]} - 1]}

lines_within() {  # lines_within FILE TEXT [SECONDS]
  local deadline=$((SECONDS + ${3:-10}))
  until grep -qF -- "$2" "$1" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# The menu below the header (the status line, which follows the moment).
menu_body() { "$bus_host" menu "$item" | tail -n +2; }
menu_becomes() {  # menu_becomes EXPECTED: within 10 s
  local got=""
  for _ in $(seq 100); do
    got=$(menu_body)
    [ "$got" = "$1" ] && return 0
    sleep 0.1
  done
  echo "the panel's menu:" >&2
  echo "$got" >&2
  return 1
}

english=$(cat <<'EOF'
--
Timer
  Start a Pomodoro
  5 minutes
  15 minutes
  --
  Pause (off)
  Reset (off)
Size
  Small [ ]
  Medium [x]
  Large [ ]
When my screen is gone
  Come along [x]
  Wait until it is back [ ]
--
Open settings
Sound off
Start at login
--
About Quillop
Hide
Quit
EOF
)
german=$(cat <<'EOF'
--
Timer
  Pomodoro starten
  5 Minuten
  15 Minuten
  --
  Anhalten (off)
  Zurücksetzen (off)
Größe
  Klein [ ]
  Mittel [x]
  Groß [ ]
Wenn mein Bildschirm fehlt
  Mitkommen [x]
  Warten, bis er wieder da ist [ ]
--
Einstellungen öffnen
Ton aus
Beim Anmelden starten
--
Über Quillop
Verstecken
Beenden
EOF
)

"$bus_host" watcher >"$work/watcher.out" 2>&1 &
pids+=($!)
lines_within "$work/watcher.out" ready

for lang in en de; do
  use_case "menu_$lang"
  export QT_QPA_PLATFORM=xcb
  items_before=$(grep -c '^item ' "$work/watcher.out")
  start --test --lang "$lang"
  check "$lang: the program runs" wait_for_line ", port $port"
  registered() { [ "$(grep -c '^item ' "$work/watcher.out")" -gt "$items_before" ]; }
  check "$lang: its icon registers with the panel's watcher" within 60 registered
  item=$(sed -n 's/^item //p' "$work/watcher.out" | tail -n1)
  if [ "$lang" = en ]; then want=$english; else want=$german; fi
  check "$lang: the panel reads the program's menu" menu_becomes "$want"
  title=$(dbus-send --session --print-reply --dest="$item" /StatusNotifierItem \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:Title)
  check "$lang: the item's title is Quillop" grep -qF 'string "Quillop"' <<<"$title"
  header=$("$bus_host" menu "$item" | head -n1)
  check "$lang: headed by the status line" test -n "$header" -a "$header" != --
  if [ "$lang" = en ]; then
    # The panel picks the size its slot needs from these; each is drawn
    # for its size, none a smaller one scaled.
    icons=$("$bus_host" icon "$item")
    for side in 16 20 24 32 40 48 64; do
      check "the panel is offered a sharp $side px icon" grep -qx "${side}x$side sharp" <<<"$icons"
    done
    check "and no other" [ "$(wc -l <<<"$icons")" = 7 ]
    # A panel that looks the icon up by name finds, at its slot's size, the
    # drawing made for that size (Xfce's at 16, 22, 24 and 32 px).
    theme=$("$bus_host" theme "$item" 2)
    folder=$(sed -n 's/^folder //p' <<<"$theme")
    check "the panel is told the icon's name" grep -qx "name quillop-tray" <<<"$theme"
    check "and a folder to look it up in" test -n "$folder"
    check "which only the user may enter" [ "$(stat -c '%a %u' "$folder")" = "700 $(id -u)" ]
    drawn=$(grep -c '^[0-9]* drawn$' <<<"$theme")
    check "every size from 8 to 64 px is the drawing for it" [ "$drawn" = 57 ]
    [ "$drawn" = 57 ] || echo "$theme" >&2
    packed=$(find "$folder" -type f -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }')
    check "its pictures packed: under 100 kB in all ($packed bytes)" [ "$packed" -lt 100000 ]
  fi

  # Changed from elsewhere (the test API, as the drawn menu would), the
  # panel's menu follows.
  http POST /test/command '{"id":300}'
  http POST /test/command '{"id":305}'
  http POST /test/command '{"id":304}'
  if [ "$lang" = en ]; then
    sound_on="Sound on" bring_back="Bring back" no_autostart="Do not start at login"
    changed=$(sed "s/^Sound off\$/$sound_on/; s/^Hide\$/$bring_back/; s/^Start at login\$/$no_autostart/" <<<"$want")
  else
    sound_on="Ton an" bring_back="Zurückholen" no_autostart="Nicht mehr beim Anmelden starten"
    changed=$(sed "s/^Ton aus\$/$sound_on/; s/^Verstecken\$/$bring_back/; s/^Beim Anmelden starten\$/$no_autostart/" <<<"$want")
  fi
  check "$lang: sound, hidden and autostart follow in the panel's menu" menu_becomes "$changed"
  if [ "$lang" = en ]; then
    hidden_drawn() {
      local got
      got=$("$bus_host" theme "$item" 4)
      grep -qx "name quillop-tray-hidden" <<<"$got" &&
        [ "$(grep -c '^[0-9]* drawn$' <<<"$got")" = 57 ]
    }
    check "hidden, the panel looks up the faint outline, drawn at every size" within 10 hidden_drawn
  fi

  # Picked in the panel's menu, the commands run.
  for label in "$sound_on" "$bring_back" "$no_autostart"; do
    check "$lang: a click on \"$label\" is delivered" "$bus_host" click "$item" "$label"
  done
  check "$lang: they ran, and the menu says so" menu_becomes "$want"
  http GET /test/state
  check "$lang: the character is out again" grep -qF '"away":[]' <<<"$body"
  "$program" --quit >/dev/null
  check "$lang: ends" wait_for_end "$pid"
  if [ "$lang" = en ]; then
    check "and removes the icon's folder" [ ! -e "$folder" ]
  fi
done

# --- The session's end, ten times in a row: the icon is on the panel's
# bus, and the bus is held from the logout's save on (a bus busy at a
# session's end answers late). In the last five a sound plays as the session
# ends, into a sink the end suspends (as a sound server does once the
# session is no longer the seat's), which then asks for nothing more. The
# program ends soon after the session manager's "die", its shutdown not
# held until the watch's bound (2500 ms from its start): on its own clock,
# from the "die" it read to its end, within the 1500 ms a sound device's
# close may take (500) beside the rest. The watch's bound is the outer
# one, seen from here: it sums the waits a hold may stretch, ~400 ms each
# (the session thread's read of the "die", the main thread's wake, the
# session thread's goodbye, the exit seen here), and stays below the
# watch's. The end seen here is the main thread's: the kernel then frees
# the process on whichever thread goes last, often the sound library's
# watcher of devices, which runs at the lowest priority and on a busy
# machine takes seconds over it.
own_die_to_end_ms=1500
die_to_exit_ms=2400
# main_thread_ends PID: within 60 s the process is gone, or its main thread
# has ended and the rest of it is being freed.
main_thread_ends() {
  local stat deadline=$((SECONDS + 60))
  while { read -r stat <"/proc/$1/stat"; } 2>/dev/null; do
    stat=${stat##*) }
    [ "${stat%% *}" = Z ] && return 0
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
sound=""
if sound_server_kind >/dev/null 2>&1 && sound_server "$root/sound"; then
  started+=("${sound_server_pids[@]}")
  sound=$sound_server_address
else
  echo "no sound server: the rounds with a sound are left out"
fi
audio_open() { http GET /test/state && has '"audio_open":true' "$body"; }

for round in $(seq 10); do
  what="a session's end, round $round"
  with_sound=""
  if ((round > 5)) && [ -n "$sound" ]; then
    with_sound=1
    what+=" with a sound into a suspended sink"
    sound_server_pactl suspend-sink music 0
  fi
  use_case "logout-$round"
  export QT_QPA_PLATFORM=xcb
  rm -f "$work/sm.address"
  "$session_host" "$work/sm.address" stamps >"$work/sm-$round.out" 2>&1 &
  sm=$!
  pids+=("$sm")
  lines_within "$work/sm.address" local 60
  items_before=$(grep -c '^item ' "$work/watcher.out")
  SESSION_MANAGER=$(cat "$work/sm.address") PULSE_SERVER=${sound:-unix:$work/no-sound} start --test
  check "$what: the program runs" wait_for_line ", port $port"
  registered() { [ "$(grep -c '^item ' "$work/watcher.out")" -gt "$items_before" ]; }
  check "$what: its icon is on the bus" within 60 registered
  check "$what: it joins the session" lines_within "$work/sm-$round.out" registered 60
  if [ -n "$with_sound" ]; then
    # The output opens 2 s after the start at the earliest: a sound asked
    # before plays out unheard.
    check "$what: the program's clock reads 2000 ms" within 60 clock_past 2000
    http POST /api/audio/test '{"sound":"hum"}'
    check "$what: the sound plays" within 60 audio_open
    sound_server_pactl suspend-sink music 1
  fi
  stop_own "$bus_daemon"
  kill -USR1 "$sm"
  if ! lines_within "$work/sm-$round.out" "die at" 60 || ! main_thread_ends "$pid" ||
    ! ended_ns=$(mono_ns) || ! wait_for_end "$pid" 60; then
    check "$what: the session's end ends it" false
    kill -KILL "$pid"
    let_go_own "$bus_daemon"
    continue
  fi
  let_go_own "$bus_daemon"
  died_ns=$(sed -n 's/^die at //p' "$work/sm-$round.out")
  check "$what: with 0" [ "$code" -eq 0 ]
  check "$what: its shutdown not held" bash -c '! grep -q "held in its shutdown" "$1"' _ "$log"
  took_ms "$what: from the die to the end, on its own clock" "$(ended_in_order_ms "the session's end")" \
    "$own_die_to_end_ms"
  took_ms "$what: from the die to the end" $(((ended_ns - died_ns) / 1000000)) "$die_to_exit_ms"
  kill "$sm"
done

# --- Only Wayland, started from a launcher: the terminal line also goes to
# the log and to the session's notification service.
"$bus_host" notifications >"$work/notify.out" 2>&1 &
pids+=($!)
lines_within "$work/notify.out" ready
# Before the settings are read the words follow --lang; without it English.
wayland_cases=(
  "|only Wayland; Quillop needs X11|Quillop did not start | This session offers only Wayland"
  "--lang de|nur Wayland; Quillop braucht X11|Quillop ist nicht gestartet | Diese Sitzung bietet nur Wayland"
)
for entry in "${wayland_cases[@]}"; do
  IFS='|' read -r lang_option said summary body <<<"$entry"
  name="only Wayland${lang_option:+ with $lang_option}"
  use_case "wayland${lang_option// /}"
  out=$(env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-9 \
    "$program" --port "$port" $lang_option 2>&1)
  code=$?
  check "$name: exit 3" [ "$code" = 3 ]
  check "$name: one line on the terminal" [ "$(wc -l <<<"$out")" = 1 ]
  check "$name: the terminal line in its language" has "$said" "$out"
  check "$name: the log says it too" grep -qF "$said" "$log"
  check "$name: and so does a notification" lines_within "$work/notify.out" \
    "notify $summary|$body" 5
  check "$name: the runtime folder is left empty" \
    [ -z "$(ls -A "$XDG_RUNTIME_DIR/quillop" 2>/dev/null)" ]
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
