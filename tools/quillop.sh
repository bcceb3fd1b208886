#!/usr/bin/env bash
# quillop.sh run  : install what is missing, build, and start Quillop
# quillop.sh test : install what is missing, build the test build, run every test
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
bash tools/install-deps.sh

case "${1:-}" in
  run)
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLOP_TESTS=OFF
    cmake --build build/release -j "$jobs"
    shift
    if [ -x build/release/desktop/quillop ]; then
      if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        export QT_QPA_PLATFORM=offscreen
      fi
      exec build/release/desktop/quillop "$@"
    fi
    echo "quillop: the desktop program is not built yet; the libraries and tools are in build/release."
    ;;
  test)
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLOP_SANITIZE=ON
    cmake --build build/test -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/test --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: tools/quillop.sh run|test" >&2
    exit 2
    ;;
esac
