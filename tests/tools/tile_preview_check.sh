#!/usr/bin/env bash
# Runs the tile_preview tool and checks that it writes every tile in each
# size it supports as a PNG file.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$tool" "$dir" >/dev/null
for name in weather_icons clock_small clock_wide clock_full weather_small weather_full \
            timer_idle_small timer_idle_full calendar_small calendar_full ha_icons \
            music_playing_small music_playing_full ha_value_de_small ha_value_de_full \
            ha_switch_on_small ha_switch_on_full; do
  [ "$(head -c 8 "$dir/$name.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    { echo "no PNG for $name"; exit 1; }
done
if "$tool" 2>/dev/null; then echo "ran without a folder"; exit 1; fi
echo ok
