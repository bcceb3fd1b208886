# Sourced by install-deps.sh: what to install, and never at the cost of a
# package the machine has. A desktop's own sound server is the usual
# victim: pipewire-audio conflicts with pulseaudio.

# The sound checks run on a server of their own, of the kind the machine
# has: PulseAudio where it is installed, else PipeWire's where its daemon
# is, else PulseAudio. `installed` maps each installed package to 1, of
# `sound_choices` at least.
sound_choices=(pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber)
sound_packages() {
  if [ -z "${installed[pulseaudio]:-}" ] && [ -n "${installed[pipewire]:-}" ]; then
    echo pipewire pipewire-pulse wireplumber pulseaudio-utils
  else
    echo pulseaudio pulseaudio-utils
  fi
}

# apt_removals PACKAGE...: what installing them would remove, from apt's
# own simulation.
apt_removals() {
  LC_ALL=C apt-get -s install --no-install-recommends "$@" | awk '$1 == "Remv" { print $2 }'
}

# apt_plan PACKAGE...: those that install without removing anything go to
# `installable`; each other one goes to `skipped` with what it would
# remove. One simulation when nothing is removed, else one per package.
apt_plan() {
  installable=()
  skipped=()
  local removed package
  removed=$(apt_removals "$@") || return 1
  if [ -z "$removed" ]; then
    installable=("$@")
    return
  fi
  for package in "$@"; do
    removed=$(apt_removals "$package") || return 1
    if [ -z "$removed" ]; then
      installable+=("$package")
    else
      skipped+=("$package: it would remove ${removed//$'\n'/ }")
    fi
  done
}
