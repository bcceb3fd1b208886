#!/usr/bin/env bash
# quillop.sh run  : install what building and running need, build, and start Quillop
# quillop.sh test : install that and what the tests need, build the test build (benches
#                   compiled too), run every test
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

# configure BUILD-DIR CMAKE-ARGS...: only a build folder that has never been
# configured; after that `cmake --build` configures again by itself whenever
# a CMakeLists.txt changed.
configure() {
  local dir=$1
  shift
  [ -f "$dir/build.ninja" ] && return 0
  echo "configure: $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

case "${1:-}" in
  run)
    bash tools/install-deps.sh run
    configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLOP_TESTS=OFF
    echo "build: build/release"
    cmake --build build/release -j "$jobs"
    shift
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      export QT_QPA_PLATFORM=offscreen
    fi
    exec build/release/desktop/quillop "$@"
    ;;
  test)
    bash tools/install-deps.sh test
    # The benches are compiled with the rest (not run), so that none rots unseen.
    configure build/test -DCMAKE_BUILD_TYPE=Debug -DQUILLOP_SANITIZE=ON -DQUILLOP_BENCH=ON
    echo "build: build/test"
    cmake --build build/test -j "$jobs"
    test_env=(env)
    # CI runs the tests as a new account without a session has them: an
    # empty home made for the run, and none of a session's places or
    # servers named. A user's own run keeps their home and session.
    if [ "${CI:-}" = true ]; then
      home=$(mktemp -d -t quillop-home-XXXXXX)
      trap 'rm -rf "$home"' EXIT
      test_env+=(-u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME
        -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY
        -u PULSE_SERVER -u SESSION_MANAGER HOME="$home")
      echo "test: build/test (every test), with an empty home and no session"
    else
      echo "test: build/test (every test)"
    fi
    "${test_env[@]}" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/test --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: tools/quillop.sh run|test" >&2
    exit 2
    ;;
esac
