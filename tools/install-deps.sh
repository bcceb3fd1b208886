#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libsdl2-dev libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
  curl libstb-dev libfreetype-dev tzdata locales
  qt6-base-dev libx11-dev libxss-dev libxext-dev libpulse-dev
  clang sox xvfb xauth
  chromium
)
# The machine's own Node.js brings npm; Debian's npm would conflict with it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if ((${#missing[@]})); then
  echo "install: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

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
