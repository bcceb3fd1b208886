#!/usr/bin/env bash
# install-deps.sh run  : installs the Debian packages that building and
#                        running the program need
# install-deps.sh test : those and everything the tests need besides
# install-deps.sh bench: those that building and running need, and what the
#                        benches need besides (a sound server to play to, a
#                        compositing manager)
# Idempotent and quick when nothing is missing: one dpkg-query for all.
# It never removes or replaces a package: one that apt could install only
# so is skipped, and said.
set -euo pipefail
source "$(dirname "$0")/install_plan.sh"

run_packages=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libsdl2-dev libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
  curl xdg-utils libstb-dev libfreetype-dev
  qt6-base-dev qt6-base-private-dev libx11-dev libxss-dev libxext-dev libxfixes-dev libxi-dev libxtst-dev libpulse-dev
  libx11-xcb-dev libxcb-shm0-dev libxcb-shape0-dev
)
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev tzdata locales
  clang sox xvfb xauth desktop-file-utils xcompmgr python3
  lintian groff-base
  x11-utils openbox picom xfwm4 kwin-x11 marco mate-settings-daemon-common imagemagick dbus-daemon dbus-x11 libsm-dev libice-dev wmctrl xdotool
  tint2 x11-xserver-utils xserver-xorg-video-dummy
  hunspell hunspell-de-de hunspell-en-gb hunspell-en-us
  chromium
)
bench_packages=(xvfb xauth python3 xcompmgr)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  bench) packages=("${run_packages[@]}" "${bench_packages[@]}") ;;
  test)
    packages=("${run_packages[@]}" "${test_packages[@]}")
    # The machine's own Node.js brings npm; Debian's npm would conflict with it.
    command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
    ;;
  *)
    echo "usage: tools/install-deps.sh run|test|bench" >&2
    exit 2
    ;;
esac

# Packages dpkg does not know at all are missing too: they print nothing.
# No process per package: a loaded machine pays dearly for each fork.
declare -A installed=()
while read -r status name; do
  [ "$status" = ii ] && installed[$name]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" "${sound_choices[@]}" \
  2>/dev/null || true)
if [ "$1" != run ]; then
  read -ra sound <<<"$(sound_packages)"
  packages+=("${sound[@]}")
fi
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Another package manager (a software centre, unattended upgrades) holds
# apt's or dpkg's locks now and then. Each step waits for them up to 15
# minutes, and says once for which process; past that apt ends with its own
# message. apt waits for dpkg's locks itself; for the package lists' lock
# and the downloads' lock it does not, so this script does.
lock_wait_s=900
lock_holder() {  # lock_holder FILE: "PID (NAME)" of a process locking FILE
  local major minor inode id pid
  read -r major minor inode < <(stat -Lc '%Hd %Ld %i' "$1" 2>/dev/null) || return 1
  id=$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")
  # /proc/locks: "1: POSIX  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END";
  # a lock's waiters carry "->" after the number.
  pid=$(awk -v id="$id" '$2 != "->" && $6 == id { print $5; exit }' /proc/locks)
  [ -n "$pid" ] || return 1
  if [ "$pid" -gt 0 ]; then
    echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null))"
  else
    echo "unknown"
  fi
}
said_lock=""
say_lock() {  # say_lock FILE...: whether one is held; the step says so once
  local file holder
  for file in "$@"; do
    holder=$(lock_holder "$file") || continue
    [ -n "$said_lock" ] ||
      echo "install: waiting up to $((lock_wait_s / 60)) minutes for $file, held by process $holder"
    said_lock=1
    return 0
  done
  return 1
}
wait_for_locks() {  # wait_for_locks FILE...: until none is held, or the time is up
  local deadline=$((SECONDS + lock_wait_s))
  said_lock=""
  while say_lock "$@" && ((SECONDS < deadline)); do
    sleep 1
  done
}
dpkg_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock)

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  wait_for_locks /var/lib/apt/lists/lock
  "${sudo_cmd[@]}" apt-get update -qq
  apt_plan "${missing[@]}"
  for reason in "${skipped[@]}"; do echo "install: skipped $reason"; done
  if ((${#installable[@]})); then
    echo "install: ${installable[*]}"
    wait_for_locks /var/cache/apt/archives/lock
    say_lock "${dpkg_locks[@]}" || true
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends --no-remove \
      -o DPkg::Lock::Timeout="$lock_wait_s" "${installable[@]}"
  fi
fi

[ "$1" = test ] || exit 0

# The number tests also run under a German locale (decimal comma).
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "install: locale de_DE.UTF-8"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

# The settings page's browser tests drive the system's chromium through
# playwright-core, pinned by tests/page/package-lock.json.
page_tests=$(cd "$(dirname "$0")/../tests/page" && pwd)
wanted=$(node -p "require('$page_tests/package-lock.json').packages['node_modules/playwright-core'].version")
have=$(node -p "require('$page_tests/node_modules/playwright-core/package.json').version" 2>/dev/null || true)
if [ "$wanted" != "$have" ]; then
  echo "install: playwright-core $wanted (npm ci in tests/page)"
  (cd "$page_tests" && npm ci --no-audit --no-fund)
fi
