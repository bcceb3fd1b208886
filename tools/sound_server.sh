# Sourced by scripts that give a program a sound server of its own, of the
# kind the machine has: PulseAudio where it is installed, else PipeWire with
# its PulseAudio server and session manager (pipewire, pipewire-pulse,
# wireplumber). QUILLOP_SOUND_SERVER=pulseaudio|pipewire asks for one kind.
# `sound_server DIR` starts one in DIR (made private) whose only sink,
# "music", is the default; its processes go to `sound_server_pids` (the one
# that mixes first), and the address a client names in PULSE_SERVER to
# `sound_server_address`. Fails when the server does not answer.
# It leaves the user's sound alone: its own home, runtime, config and state
# folders, no sound cards, Bluetooth or cameras, and no D-Bus, where a
# session manager would reserve the user's cards. Without real-time threads:
# as root the sink thread would take one, ahead of whatever runs beside it.

sound_server_kind() {
  local kind
  for kind in ${QUILLOP_SOUND_SERVER:-pulseaudio pipewire}; do
    sound_server_installed "$kind" && echo "$kind" && return
  done
  echo "no sound server: ${QUILLOP_SOUND_SERVER:-neither pulseaudio nor pipewire} is not installed" \
    "(tools/install-deps.sh test installs one)" >&2
  return 1
}
sound_server_installed() {
  case $1 in
    pulseaudio) command -v pulseaudio >/dev/null ;;
    pipewire)
      command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null &&
        command -v wireplumber >/dev/null
      ;;
    *) return 1 ;;
  esac
}

sound_server() {
  local dir=$1 kind
  kind=$(sound_server_kind) || return 1
  mkdir -p "$dir"
  chmod 700 "$dir"
  sound_server_pids=()
  sound_server_address=unix:$dir/pulse/native
  # Every process of it: its own folders (PulseAudio too would write its
  # cookie among the user's settings), and a bus that is not there.
  sound_server_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u PIPEWIRE_REMOTE -u PULSE_SERVER
    -u PULSE_RUNTIME_PATH -u PULSE_STATE_PATH -u PULSE_CONFIG_PATH -u PULSE_COOKIE
    HOME="$dir" XDG_RUNTIME_DIR="$dir" PIPEWIRE_RUNTIME_DIR="$dir"
    XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
    PIPEWIRE_CONFIG_DIR="$dir/config/pipewire"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus")
  "start_$kind" "$dir" || return 1
  for _ in $(seq 600); do [ -S "$dir/pulse/native" ] && break; sleep 0.05; done
  # PipeWire's server refuses a default until its session manager is ready.
  for _ in $(seq 300); do
    sound_server_pactl set-default-sink music 2>/dev/null && return
    sleep 0.1
  done
  sound_server_pactl set-default-sink music
}
# A client keeps its cookie in its own folders: the user's would get one.
sound_server_pactl() {
  "${sound_server_env[@]}" PULSE_SERVER="$sound_server_address" pactl "$@"
}

start_pulseaudio() {
  "${sound_server_env[@]}" pulseaudio --daemonize=no -n --use-pid-file=no \
    --realtime=no --high-priority=no --exit-idle-time=-1 \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=music" >"$1.log" 2>&1 &
  sound_server_pids+=($!)
}

start_pipewire() {
  local dir=$1
  mkdir -p "$dir/config/pipewire" "$dir/config/wireplumber/main.lua.d" "$dir/state"
  pipewire_config >"$dir/config/pipewire/pipewire.conf"
  pipewire_pulse_config >"$dir/config/pipewire/pipewire-pulse.conf"
  wireplumber_config >"$dir/config/wireplumber/wireplumber.conf"
  # Read after the packaged settings, before the monitors are enabled; the
  # portal's permission store would need a session bus.
  cat >"$dir/config/wireplumber/main.lua.d/51-no-devices.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
EOF
  "${sound_server_env[@]}" pipewire >"$dir.log" 2>&1 &
  sound_server_pids+=($!)
  for _ in $(seq 600); do [ -S "$dir/pipewire-0" ] && break; sleep 0.05; done
  "${sound_server_env[@]}" wireplumber >"$dir.wireplumber.log" 2>&1 &
  sound_server_pids+=($!)
  "${sound_server_env[@]}" pipewire-pulse >"$dir.pulse.log" 2>&1 &
  sound_server_pids+=($!)
}

# A PipeWire part's config: its properties, the libraries every part needs,
# and its modules (libpipewire-module-NAME, with its arguments if any).
pipewire_part_config() {  # pipewire_part_config PROPERTIES MODULE...
  printf 'context.properties = {\n%s\n}\n' "$1"
  shift
  echo 'context.spa-libs = {'
  echo '    audio.convert.* = audioconvert/libspa-audioconvert'
  echo '    support.* = support/libspa-support'
  echo '}'
  echo 'context.modules = ['
  printf '    { name = libpipewire-module-%s }\n' "$@"
  echo ']'
}

# The daemon: no real-time module, no portal or X11 bell, and the "music"
# sink among its own objects, ahead of any client.
pipewire_config() {
  pipewire_part_config "    core.daemon = true
    core.name = pipewire-0
    link.max-buffers = 16
    default.clock.min-quantum = 16" \
    protocol-native metadata spa-node-factory client-node client-device access adapter \
    link-factory session-manager
  cat <<'EOF'
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            node.group = pipewire.dummy
            priority.driver = 20000
        }
    }
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = music
            node.description = music
            media.class = Audio/Sink
            audio.position = [ FL FR ]
            monitor.channel-volumes = true
            object.linger = true
            priority.driver = 1000
            priority.session = 1000
        }
    }
]
EOF
}

# The session manager: no real-time module, and no Bluetooth at all.
wireplumber_config() {
  pipewire_part_config "    log.level = 2
    wireplumber.script-engine = lua-scripting" \
    protocol-native client-node client-device adapter metadata session-manager
  cat <<'EOF'
wireplumber.components = [
    { name = libwireplumber-module-lua-scripting, type = module }
    { name = main.lua, type = config/lua }
    { name = policy.lua, type = config/lua }
]
EOF
}

# Its PulseAudio server at DIR/pulse/native, with no sink of its own when
# none is there.
pipewire_pulse_config() {
  pipewire_part_config "" protocol-native client-node adapter metadata \
    'protocol-pulse args = { server.address = [ "unix:native" ] }'
}

# What a run must leave as it was: the sinks and defaults of the user's own
# sound server, if one answers, and the files stored for the user's next
# login, if any; a home with none of them is a state like any other. The
# user's places are the ones tools/run_group.sh noted, else the caller's.
# `user_sound_watch DIR` notes them in DIR, before the run changes its
# environment, asking with DIR as the client's home; `user_sound_unchanged`
# compares, and shows what changed.
user_sound_watch() {
  user_sound_client=$1
  mkdir -p "$user_sound_client"
  local home=${QUILLOP_USER_HOME-${HOME:-}}
  local runtime=${QUILLOP_USER_RUNTIME_DIR-${XDG_RUNTIME_DIR:-}}
  user_pulse_server=${QUILLOP_USER_PULSE_SERVER-${PULSE_SERVER:-}}
  if [ -z "$user_pulse_server" ] && [ -n "$runtime" ] && [ -S "$runtime/pulse/native" ]; then
    user_pulse_server=unix:$runtime/pulse/native
  fi
  user_sound_stored=("${QUILLOP_USER_STATE_HOME-${XDG_STATE_HOME:-$home/.local/state}}/wireplumber"
    "${QUILLOP_USER_CONFIG_HOME-${XDG_CONFIG_HOME:-$home/.config}}/pulse")
  user_sound >"$user_sound_client/before"
}
user_sound() {
  if [ -n "$user_pulse_server" ]; then
    # Name, driver and format: whether a sink runs or idles is not a change.
    user_pactl list short sinks | cut -f2-4
    echo "default sink: $(user_pactl get-default-sink)"
    echo "default source: $(user_pactl get-default-source)"
  fi
  find "${user_sound_stored[@]}" -type f -exec md5sum {} + 2>/dev/null | sort
}
user_pactl() {
  HOME=$user_sound_client XDG_CONFIG_HOME=$user_sound_client PULSE_SERVER=$user_pulse_server pactl "$@"
}
user_sound_unchanged() {
  diff "$user_sound_client/before" <(user_sound) >&2
}
