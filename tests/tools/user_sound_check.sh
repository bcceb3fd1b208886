#!/usr/bin/env bash
# The check that a run left the user's sound as it was holds in every state
# of the user's home: empty, with stored files, with a server of the user's
# answering (a stand-in: a server of this run's own, as the user's). What a
# run might do to them is done here by hand; the check must see each change,
# and nothing where nothing changed.
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"
source "$(dirname "$0")/../../tools/sound_server.sh"

root=$(mktemp -d)
failed=0

# expect held|changed WHAT: what the check says now.
expect() {
  local want=$1 got=held
  user_sound_unchanged 2>"$root/diff" || got=changed
  if [ "$got" = "$want" ]; then
    echo "ok: $2"
  else
    echo "FAILED: $2 ($got, wanted $want)"
    cat "$root/diff"
    failed=$((failed + 1))
  fi
}

# user NAME [RUNTIME]: a user's home of their own, as the run's keeper
# notes a user's places, and a note of it.
user() {
  home=$root/$1
  mkdir -p "$home"
  export QUILLOP_USER_HOME=$home QUILLOP_USER_CONFIG_HOME=$home/.config \
    QUILLOP_USER_STATE_HOME=$home/.local/state QUILLOP_USER_RUNTIME_DIR=${2:-} \
    QUILLOP_USER_PULSE_SERVER=
  user_sound_watch "$root/$1.note"
}

user empty
expect held "an empty home, left empty"
mkdir -p "$home/.config/pulse"
echo cookie >"$home/.config/pulse/cookie"
expect changed "a file left in an empty home"

user stored-later
mkdir -p "$home/.local/state"
expect held "an empty home given an empty folder"
mkdir -p "$home/.local/state/wireplumber"
echo '[default-nodes]' >"$home/.local/state/wireplumber/default-nodes"
expect changed "a file left in a new folder of an empty home"

mkdir -p "$root/stored/.local/state/wireplumber" "$root/stored/.config/pulse"
echo 'default.audio.sink=speakers' >"$root/stored/.local/state/wireplumber/default-nodes"
echo speakers >"$root/stored/.config/pulse/machine-default-sink"
user stored
expect held "stored files, left as they were"
echo 'default.audio.sink=music' >"$home/.local/state/wireplumber/default-nodes"
expect changed "a stored file changed"
echo 'default.audio.sink=speakers' >"$home/.local/state/wireplumber/default-nodes"
expect held "and put back"
rm "$home/.config/pulse/machine-default-sink"
expect changed "a stored file removed"

if ! sound_server "$root/server"; then
  echo "no sound server of the user's to stand in"
  echo "$failed failed"
  [ "$failed" -eq 0 ] && exit 77
  exit 1
fi
user answering "$root/server"
expect held "a server of the user's answering, left as it was"
sound_server_pactl load-module module-null-sink sink_name=other >"$root/module"
expect changed "a sink added to it"
sound_server_pactl set-default-sink other
expect changed "and made its default"
sound_server_pactl set-default-sink music
sound_server_pactl unload-module "$(cat "$root/module")"
expect held "and both undone"
kill "${sound_server_pids[@]}"

echo "$failed failed"
[ "$failed" -eq 0 ]
