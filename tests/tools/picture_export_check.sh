#!/usr/bin/env bash
# Runs the picture_export tool and checks that it writes PNG files.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$tool" --frame 0 "$dir/one.png" >/dev/null
[ "$(head -c 8 "$dir/one.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "no PNG"; exit 1; }
for frame in 65535 1x 65536 -1 0.5; do
  if "$tool" --frame "$frame" "$dir/none.png" 2>/dev/null; then echo "frame '$frame' accepted"; exit 1; fi
done
echo ok
