# Sourced by the web benches: the program on Qt's offscreen platform with
# folders of its own, driven through its test API.

# start_offscreen DIR PROGRAM PORT: starts PROGRAM with its folders in DIR
# on PORT (or the next free one, as the program picks it) and sets `pid`
# and `port` to what it runs as.
start_offscreen() {
  local dir=$1 program=$2
  mkdir -p "$dir/data" "$dir/config" "$dir/run"
  chmod 700 "$dir/run"
  XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/run \
    QT_QPA_PLATFORM=offscreen "$program" --port "$3" --test --no-intro >/dev/null 2>&1 &
  pid=$!
  local log=$dir/data/Quillop/quillop.log
  for _ in $(seq 200); do grep -q ", port" "$log" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/.*, port \([0-9]*\)$/\1/p' "$log" | tail -1)
}

# stop_offscreen: ends the program started last, by its pid.
stop_offscreen() {
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}
