# Sourced by scripts that give a program a PulseAudio server of its own.
# `sound_server DIR` starts one in DIR (made private) whose only sink,
# "music", is the default; its pid goes to `sound_server_pid`, and the
# address a client names in PULSE_SERVER to `sound_server_address`. Fails
# when the server does not answer. Without real-time threads: as root the
# sink thread would take one, ahead of whatever runs beside it.
sound_server() {
  local dir=$1
  mkdir -p "$dir"
  chmod 700 "$dir"
  XDG_RUNTIME_DIR=$dir HOME=$dir pulseaudio --daemonize=no -n --use-pid-file=no \
    --realtime=no --high-priority=no --exit-idle-time=-1 \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=music" >"$dir.log" 2>&1 &
  sound_server_pid=$!
  sound_server_address=unix:$dir/pulse/native
  for _ in $(seq 600); do [ -S "$dir/pulse/native" ] && break; sleep 0.05; done
  PULSE_SERVER=$sound_server_address pactl set-default-sink music
}
