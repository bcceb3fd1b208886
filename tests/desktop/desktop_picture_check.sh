#!/usr/bin/env bash
# The README's picture tool on the built program: it ends well and writes a
# small palette PNG of the desktop corner, with the character and the panel
# in it (not one flat colour), a remake is the same file byte for byte, and
# it matches the committed picture, made on another machine, within a
# tolerance: at most 0.05% of the pixels (152) more than 5% apart. A remake
# on one machine differs by none; a speckled ghost or bubble, a clock in the
# machine's font or a tray icon moved along the panel differ by hundreds.
#   desktop_picture_check.sh PATH-TO-quillop COMMITTED.png
set -euo pipefail
program=$1
committed=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
tool=$(dirname "$0")/../../tools/desktop_picture.sh

made() {  # made OUT.png: the tool's picture, or the check ends saying how the tool did
  local code=0
  bash "$tool" "$program" "$1" || code=$?
  [ "$code" -eq 0 ] || { echo "the picture tool ended with $code"; exit 1; }
}
made "$dir/desktop.png"
png=$dir/desktop.png
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "no PNG"; exit 1; }
# IHDR: width, height, bit depth, colour type 3 (a palette).
read -r width height type < <(od -An -j16 -N10 -tu1 "$png" |
  awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4), ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8), $10 }')
[ "$width x $height" = "760 x 400" ] || { echo "picture is $width x $height"; exit 1; }
[ "$type" = 3 ] || { echo "colour type $type, not a palette"; exit 1; }
size=$(stat -c %s "$png")
[ "$size" -lt 100000 ] || { echo "$size bytes"; exit 1; }
colours=$(identify -format %k "$png")
[ "$colours" -ge 8 ] || { echo "only $colours colours"; exit 1; }
made "$dir/again.png"
cmp "$png" "$dir/again.png" || { echo "a remake differs"; exit 1; }
allowed=$((width * height / 2000))
apart=$(compare -metric AE -fuzz 5% "$png" "$committed" "$dir/diff.png" 2>&1 || true)
[[ "$apart" =~ ^[0-9]+$ ]] || { echo "cannot compare with $committed: $apart"; exit 1; }
if [ "$apart" -gt "$allowed" ]; then
  cp "$png" "${TMPDIR:-/tmp}/desktop-picture-made.png"
  cp "$dir/diff.png" "${TMPDIR:-/tmp}/desktop-picture-diff.png"
  echo "$apart pixels differ from $committed (at most $allowed); made and difference:" \
    "${TMPDIR:-/tmp}/desktop-picture-{made,diff}.png; remake it with tools/desktop_picture.sh"
  exit 1
fi
echo "ok: $width x $height, $colours colours, $size bytes, $apart pixels apart from the committed one"
