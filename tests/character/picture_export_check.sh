#!/usr/bin/env bash
# Runs the picture_export tool and checks that it writes PNG files.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$tool" --frame 0 "$dir/one.png" >/dev/null
[ "$(head -c 8 "$dir/one.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "no PNG"; exit 1; }
if "$tool" --frame 65535 "$dir/none.png" 2>/dev/null; then echo "bad frame accepted"; exit 1; fi
echo ok
