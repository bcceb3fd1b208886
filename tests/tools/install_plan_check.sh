#!/usr/bin/env bash
# The install step on a Debian 12 PipeWire desktop (pipewire-audio and
# pipewire-alsa installed, pulseaudio not), where installing pulseaudio
# removes both. apt's answers are recorded from `apt-get -s install
# --no-install-recommends PACKAGE...` on such a machine, one file per
# request in apt_pipewire_desktop/ (the packages joined by "+").
#   install_plan_check.sh TOOLS-FOLDER
set -uo pipefail

tools=$1
recorded=$(cd "$(dirname "$0")/apt_pipewire_desktop" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expect() {  # expect DESCRIPTION WANTED ACTUAL
  [ "$2" = "$3" ] && return
  printf 'FAILED: %s\n  wanted: %s\n  got:    %s\n' "$1" "$2" "$3" >&2
  failed=1
}

# A stand-in apt-get: answers a simulation from the recordings, notes every
# call, and refuses what was not recorded.
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "apt-get \$*" >>"$work/calls"
[ "\$1" = update ] && exit 0
[ "\$1" = -s ] || exit 0
shift 3  # -s install --no-install-recommends
file="$recorded/\$(IFS=+; echo "\$*").txt"
[ -f "\$file" ] || { echo "E: nothing recorded for \$*" >&2; exit 100; }
cat "\$file"
EOF
# And a dpkg-query that finds every package but those in ABSENT.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
shift 2  # -W -f=...
for p in "$@"; do [[ " $ABSENT " == *" $p "* ]] || echo "ii  $p"; done
exit 0
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export PATH=$work/bin:$PATH

# Which sound server the checks get, from what is installed.
source "$tools/install_plan.sh"
while read -r have want; do
  declare -A installed=()
  for p in ${have//,/ }; do installed[$p]=1; done
  expect "sound packages with ${have}" "${want//,/ }" "$(sound_packages)"
  unset installed
done <<'EOF'
-                                pulseaudio,pulseaudio-utils
pulseaudio                       pulseaudio,pulseaudio-utils
pulseaudio,pipewire              pulseaudio,pulseaudio-utils
pipewire                         pipewire,pipewire-pulse,wireplumber,pulseaudio-utils
pipewire,pipewire-pulse,pulseaudio-utils  pipewire,pipewire-pulse,wireplumber,pulseaudio-utils
EOF

# A package that would remove another is skipped, with what it would
# remove; the rest is installable.
apt_plan pulseaudio pulseaudio-utils
expect "installable beside PipeWire" "pulseaudio-utils" "${installable[*]}"
expect "skipped beside PipeWire" "pulseaudio: it would remove pipewire-audio pipewire-alsa" \
  "${skipped[*]}"
# Nothing removed: one simulation for all.
: >"$work/calls"
apt_plan pulseaudio-utils
expect "installable alone, nothing skipped" "pulseaudio-utils|" "${installable[*]}|${skipped[*]}"
expect "asked once" 1 "$(wc -l <"$work/calls")"

# The whole step, for the benches, on the desktop with all else there: it
# asks for what PipeWire's server lacks, never for pulseaudio, and
# installs with removals refused.
export ABSENT="pulseaudio pulseaudio-utils"
: >"$work/calls"
out=$(bash "$tools/install-deps.sh" bench 2>&1)
expect "the step says what it installs" "install: pulseaudio-utils" "$out"
expect "and installs it, removing nothing" \
  "apt-get update -qq|apt-get -s install --no-install-recommends pulseaudio-utils|apt-get install -y -qq --no-install-recommends --no-remove -o DPkg::Lock::Timeout=900 pulseaudio-utils" \
  "$(paste -sd'|' "$work/calls")"

exit "$failed"
