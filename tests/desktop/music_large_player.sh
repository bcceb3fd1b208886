#!/usr/bin/env bash
# The music module against a stand-in Home Assistant: beside a media player
# whose state answer is over the program's 64 KiB cap, another one plays.
# After a minute of polling the playing one's title changes three times;
# the program shows each change within 20 s on its own clock, and its link
# was "ok" in most samples meanwhile.
#   music_large_player.sh PATH-TO-quillop
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
source "$(dirname "$0")/acceptance_lib.sh"

# The playing player's title is read from a file at each request.
echo "Song 0" >"$root/title"
start_ha_standin "$root/title" <<'HA'
title_file = args[0]
# A receiver with a long source list: about 97 kB.
big = json.dumps({"entity_id": "media_player.big", "state": "idle",
                  "attributes": {"friendly_name": "Big",
                                 "source_list": ["Source %04d" % i for i in range(6000)]}})
def answer(path):
    if path == "/api/states/media_player.big":
        return 200, big
    if path == "/api/states/media_player.radio":
        title = open(title_file).read().strip()
        return 200, json.dumps({"entity_id": "media_player.radio", "state": "playing",
                                "attributes": {"friendly_name": "Radio", "media_title": title}})
HA
title_shows() {  # title_shows TITLE: /api/music shows the radio's title as TITLE
  http GET /api/music
  grep -q "\"key\":\"ha:media_player.radio\"[^}]*\"title\":\"$1\"" <<<"$body"
}
# Samples of the link, one a line, taken while the program polls.
sample_link() {
  http GET /api/music
  local link
  link=$(sed -n 's/.*"ha":{"link":"\([a-z_]*\)".*/\1/p' <<<"$body")
  echo "${link:-none}" >>"$root/links"
}
sample_for() {  # sample_for SECONDS: a sample every half second
  local deadline=$((SECONDS + $1))
  while ((SECONDS < deadline)); do
    sample_link
    sleep 0.5
  done
}

use_case large_player
start --test
check "the program runs" wait_for_line "$startup_line"
# The large player comes first, so it is asked before the other whenever
# both are due.
http PUT /api/settings "{\"modules\":{\"home_assistant\":true,\"music\":true},
  \"home_assistant\":{\"url\":\"$ha_url\",\"token\":\"e2e-token\"},
  \"music\":{\"players\":[\"media_player.big\",\"media_player.radio\"],\"cover\":false,
             \"genre_lookup\":false}}"
check "the music module is set up" has "\"media_player.radio\"" "$body"
check "the large player's answer is over the cap" \
  wait_for_line "sim: music GET /api/states/media_player.big -> 0 too_large"
check "the program reads the playing player" within 60 title_shows "Song 0"

# A minute of polling first: a back-off after the large answers would have
# grown to its longest by then.
sample_for 60

# change_title TITLE: the title changes on the server, and /api/music shows
# it within 20 s of the program's time.
change_title() {
  local state changed changed_ms seen_ms=
  state=$(curl -s -m 10 "http://127.0.0.1:$port/test/state")
  changed=$(mono_ns)
  echo "$1" >"$root/title.new" && mv "$root/title.new" "$root/title"
  changed_ms=$(on_clock "$changed" "$state")
  local deadline=$((SECONDS + 60))
  until title_shows "$1"; do
    ((SECONDS < deadline)) || break
    sample_link
    sleep 0.1
  done
  title_shows "$1" && seen_ms=$(state_ms now_ms)
  echo "asked by then: the radio $(asked media_player.radio) times," \
    "the large player $(asked media_player.big)"
  took_ms "the title change to $1 shown, from the change" "$(after "$changed_ms" "$seen_ms")" \
    20000
}
for n in 1 2 3; do
  change_title "Song $n"
  sample_for 5
done

samples=$(wc -l <"$root/links")
ok=$(grep -cx ok "$root/links")
echo "link samples: $ok of $samples ok; others: $(grep -vx ok "$root/links" | sort | uniq -c | paste -sd ' ')"
check "the link is ok in most samples ($ok of $samples)" test $((ok * 2)) -gt "$samples"
check "the large player is asked again and again" test "$(asked media_player.big)" -ge 5

"$program" --quit >/dev/null
check "the program ends" wait_for_end "$pid"
kill "$ha_server"
wait "$ha_server" 2>/dev/null

[ "$failed" -eq 0 ] || { grep -F "sim: music " "$log" | tail -5; tail -5 "$root/ha.err"; } >&2
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
