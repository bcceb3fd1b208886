#!/usr/bin/env bash
# The Home Assistant module against a stand-in server: beside four tracked
# sensors whose state answers are over the program's 64 KiB cap, a rule's
# entity changes on the server, again and again until the large sensors
# have been asked again; the program shows each change within 20 s on its
# own clock, and fires the rule.
#   home_assistant.sh PATH-TO-quillop
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
source "$(dirname "$0")/acceptance_lib.sh"

# The door's state is read from a file at each request.
echo off >"$root/door"
start_ha_standin "$root/door" <<'HA'
door_file = args[0]
def big(entity_id):
    return json.dumps({"entity_id": entity_id, "state": "12",
                       "attributes": {"friendly_name": "Big", "sources": "x" * 70000}})
def answer(path):
    if path.startswith("/api/states/sensor.big"):
        return 200, big(path[len("/api/states/"):])
    if path == "/api/states/input_boolean.door":
        state = open(door_file).read().strip()
        return 200, json.dumps({"entity_id": "input_boolean.door", "state": state,
                                "attributes": {"friendly_name": "Door"}})
HA
asked_more() {  # asked_more ID COUNT
  local count
  count=$(asked "$1")
  ((${count:-0} > $2))
}
door_shows() {  # door_shows STATE: /api/ha shows the door's state as STATE
  http GET /api/ha
  grep -q "\"entity_id\":\"input_boolean.door\"[^}]*\"state\":\"$1\"" <<<"$body"
}

use_case large_entity
start --test
check "the program runs" wait_for_line "$startup_line"
# The large sensors come first, so they are asked before the door whenever
# they are due with it.
large=(sensor.big1 sensor.big2 sensor.big3 sensor.big4)
rules=
for id in "${large[@]}"; do
  rules+="{\"entity\":\"$id\",\"match\":\"*\",\"reaction\":\"happy\"},"
done
http PUT /api/settings "{\"modules\":{\"home_assistant\":true},\"home_assistant\":{
  \"url\":\"$ha_url\",\"token\":\"e2e-token\",\"rules\":[$rules
  {\"entity\":\"input_boolean.door\",\"match\":\"on\",\"reaction\":\"say\",\"text\":\"Door open\"}]}}"
check "Home Assistant is set up" has "\"url\": \"$ha_url\"" "$body"
for id in "${large[@]}"; do
  check "$id's answer is over the cap" wait_for_line "sim: ha GET /api/states/$id -> 0 too_large"
done
check "the program reads the door" within 60 door_shows off

# change_door STATE: the door changes on the server, and /api/ha shows it
# within 20 s of the program's time.
change_door() {
  local state changed changed_ms seen_ms=
  state=$(curl -s -m 10 "http://127.0.0.1:$port/test/state")
  changed=$(mono_ns)
  echo "$1" >"$root/door.new" && mv "$root/door.new" "$root/door"
  changed_ms=$(on_clock "$changed" "$state")
  within 60 door_shows "$1" && seen_ms=$(state_ms now_ms)
  echo "asked by then: the door $(asked input_boolean.door) times, the large sensors" \
    "$(large_asked)"
  took_ms "the door's change to $1 shown, from the change" "$(after "$changed_ms" "$seen_ms")" \
    20000
  [ -n "$seen_ms" ]
}
large_asked() { for id in "${large[@]}"; do asked "$id"; done | paste -sd ' '; }
# Each large sensor asked since the counts in $1.
all_large_asked_since() {
  local before=($1) i
  for i in "${!large[@]}"; do asked_more "${large[$i]}" "${before[$i]}" || return 1; done
}

# The door changes just after an answer, so its next request is the one
# that shows the change: one that waited for the large sensors' pauses
# would come too late.
door_asked=$(asked input_boolean.door)
check "the door is asked again" within 60 asked_more input_boolean.door "$door_asked"
large_before=$(large_asked)
change_door on
check "and its rule fired" wait_for_line "ha: rule 4 fired (say)" 10
# Then it changes again as soon as each change is shown, until the large
# sensors have all been asked again, due beside the door (every 30 s; the
# bound is for a fault only).
door=on
deadline=$((SECONDS + 120))
while ! all_large_asked_since "$large_before" && ((SECONDS < deadline)); do
  [ "$door" = on ] && door=off || door=on
  change_door "$door" || break
done
check "the large sensors are asked again" all_large_asked_since "$large_before"

"$program" --quit >/dev/null
check "the program ends" wait_for_end "$pid"
kill "$ha_server"
wait "$ha_server" 2>/dev/null

[ "$failed" -eq 0 ] || { grep -F "sim: ha " "$log" | tail -5; tail -5 "$root/ha.err"; } >&2
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
