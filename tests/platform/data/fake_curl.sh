#!/bin/sh
# Stands in for curl. Its folder holds the answer to give and receives what
# it was asked:
#   in:  status (printed for -w / write-out), exit (exit code), headers
#        (copied to the header dump; without them a status other than 000
#        gives a status line there, as curl writes one for every answer),
#        body (copied to the output file, or to standard output when there
#        is none)
#   out: args (one argument a line), stdin (what came on standard input)
d=$(dirname "$0")
: > "$d/args"
for a in "$@"; do printf '%s\n' "$a" >> "$d/args"; done

dump=""; output=""; writeout=""; config=""
while [ $# -gt 0 ]; do
  case "$1" in
    -D) dump="$2"; shift ;;
    -o) output="$2"; shift ;;
    -w) writeout=1 ;;
    -K) config="$2"; shift ;;
  esac
  shift
done
if [ "$config" = "-" ]; then
  cat > "$d/stdin"
  value() { sed -n "s/^$1 = \"\\(.*\\)\"\$/\\1/p" "$d/stdin"; }
  dump=$(value dump-header)
  output=$(value output)
  grep -q '^write-out = ' "$d/stdin" && writeout=1
fi

if [ -n "$dump" ]; then
  status=$(cat "$d/status" 2>/dev/null)
  if [ -s "$d/headers" ]; then
    cat "$d/headers" > "$dump"
  elif [ -n "$status" ] && [ "$status" != "000" ]; then
    printf 'HTTP/1.1 %s\r\n\r\n' "$status" > "$dump"
  fi
fi
if [ -f "$d/body" ]; then
  if [ -n "$output" ]; then cat "$d/body" > "$output"; else cat "$d/body"; fi
fi
[ -n "$writeout" ] && [ -f "$d/status" ] && cat "$d/status"
# What the work folder held while curl ran.
work=$(dirname "${dump:-${output:-.}}")
ls -A "$work" > "$d/listing"
code=0
[ -f "$d/exit" ] && code=$(cat "$d/exit")
exit "$code"
