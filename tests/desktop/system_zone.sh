#!/usr/bin/env bash
# The calendar, the journal's day and the clock all follow the zone the C
# library reads from TZ, also when TZ names no zone file (the C library then
# runs on UTC), or a folder, or a file that fails to read, or a damaged zone
# file (the program runs on UTC and the C library never reads it). At 20:00 an event
# at 23:00 UTC is tonight's under UTC and tomorrow morning's in Tokyo.
#   system_zone.sh PATH-TO-quillop
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

program=$1
source "$(dirname "$0")/acceptance_lib.sh"
port=${QUILLOP_TEST_PORT:-$((21400 + $$ % 600))}

mkdir -p "$root/www"
printf '%s\r\n' BEGIN:VCALENDAR VERSION:2.0 PRODID:-//quillop//test//EN BEGIN:VEVENT \
  UID:late@quillop.test DTSTART:20261201T230000Z DTEND:20261201T233000Z SUMMARY:Late\ call \
  END:VEVENT END:VCALENDAR >"$root/www/cal.ics"
python3 -u - "$root/www" "$root/www_port" >/dev/null 2>&1 <<'SERVE' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[2], "w").write(str(server.server_port))
server.serve_forever()
SERVE
started+=($!)
for _ in $(seq 600); do [ -s "$root/www_port" ] && break; sleep 0.05; done
calendar_url="http://127.0.0.1:$(cat "$root/www_port")/cal.ics"

answers_until() {  # answers_until PATH TEXT: GET PATH holds TEXT within 60 s
  for _ in $(seq 600); do
    http GET "$1"
    has "$2" "$body" && return 0
    sleep 0.1
  done
  return 1
}

# zone_case TZ NAME LISTED: the program under TZ, the zone's name as the
# page shows it, and how the event is listed.
cases=0
zone_case() {
  local tz=$1 name=$2 listed=$3
  cases=$((cases + 1))
  use_case "zone-$cases-${name//\//-}"
  export TZ=$tz
  start --test --time 20:00
  unset TZ
  check "$tz: the program runs" wait_for_line "$startup_line"
  http PUT /api/settings "{\"modules\":{\"calendar\":true},\"calendar\":{\"source\":\"ical\",\"ical_url\":\"$calendar_url\"}}"
  check "$tz: the calendar is set up" has '"source": "ical"' "$body"
  check "$tz: the event is listed $listed" \
    answers_until /api/calendar "\"title\":\"Late call\",\"all_day\":false,$listed"
  check "$tz: a tap is counted" within 10 tapped
  check "$tz: the journal's first contact today was at 20:00" \
    answers_until /api/memory '"today":{"date":"2026-12-01","taps":1,'
  check "$tz: at 20:00" has '"first":"20:00"' "$body"
  http GET /api/timezones
  check "$tz: the page is told the computer's zone" has "\"system_zone\":\"$name\"}" "$body"
  "$program" --quit >/dev/null
  wait_for_end "$pid"
}

# A TZ naming a folder or a file that cannot be read, or a rule whose
# offsets or names the C library refuses, runs on UTC as the C library does.
while read -r tz name listed; do
  zone_case "$tz" "$name" "$listed"
done <<'CASES'
Nowhere/Foo UTC "day":0,"time":"23:00"
:Asia/Tokyo Asia/Tokyo "day":1,"time":"8:00"
Europe UTC "day":0,"time":"23:00"
:America/ UTC "day":0,"time":"23:00"
/ UTC "day":0,"time":"23:00"
. UTC "day":0,"time":"23:00"
:/proc/self/mem UTC "day":0,"time":"23:00"
<A>167<B>-167,M3.5.0/167,M10.5.0/-167 UTC "day":0,"time":"23:00"
CASES

# The settings' own zone reads offsets up to 167 hours; the computer's zone
# under the same text is what the C library makes of it (24 hours).
use_case settings-zone
TZ=CET+167 start --test
check "CET+167: the program runs" wait_for_line "$startup_line"
http GET /api/timezones
check "CET+167: the computer's zone is the C library's offset" \
  has '"system_zone":"<LOC>24"}' "$body"
http PUT /api/settings '{"timezone":"CET+167"}'
check "CET+167 is taken as the settings' zone" has '"timezone": "CET+167"' "$body"
http PUT /api/settings '{"timezone":"CET168"}'
check "CET168 is refused" has '{"error":"invalid","field":"timezone","reason":"range"}' "$body"
http GET /api/settings
check "and changes nothing" has '"timezone": "CET+167"' "$body"
"$program" --quit >/dev/null
wait_for_end "$pid"

# A damaged zone file, on which the C library's own reader asserts (a file
# of no time types whose name table runs into stray bytes), runs on UTC;
# the C library never reads it.
mkdir -p "$root/zones"
{
  printf 'TZif'
  head -c 39 /dev/zero
  printf '%b' '%%\03632%%%%%%%%%%%%%2%%%%%\0\0\0\0%%\03632%%%%%%%%%%%%%2%%%%%%'
} >"$root/zones/damaged.tzif"
export TZDIR=$root/zones
zone_case :damaged.tzif UTC '"day":0,"time":"23:00"'
check "the damaged file: the log says it runs on UTC" \
  grep -qF "zone: $root/zones/damaged.tzif is no zone file that can be read; running on UTC" "$log"
unset TZDIR

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
