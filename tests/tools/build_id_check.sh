#!/usr/bin/env bash
# The build id script against small repositories of its own: outside git,
# a clean tree, a changed tree, an ignored file, a tree inside another
# repository, and an unchanged tree that must not rewrite the file.
# Usage: build_id_check.sh PATH-TO-build_id.cmake
set -uo pipefail

script=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
check() {
  local name=$1
  shift
  if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}
id_of() {  # the id that the generated file defines for source tree $1
  cmake -DSOURCE_DIR="$1" -DOUTPUT="$root/build_id.cpp" -P "$script" &&
    sed -n 's/^const char\* const kBuildId = "\(.*\)";$/\1/p' "$root/build_id.cpp"
}
git_in() { git -C "$1" -c user.name=t -c user.email=t@t -c commit.gpgsign=false "${@:2}"; }

mkdir -p "$root/plain"
check "outside git the id is unknown" [ "$(id_of "$root/plain")" = unknown ]

tree=$root/repo
mkdir -p "$tree/sub"
git_in "$tree" init -q
echo one >"$tree/a.txt"
echo build/ >"$tree/.gitignore"
git_in "$tree" add -A && git_in "$tree" commit -qm one
hash=$(git -C "$tree" rev-parse --short HEAD)
check "a clean tree gives the short hash" [ "$(id_of "$tree")" = "$hash" ]

touch -d @1000000000 "$root/build_id.cpp"
id_of "$tree" >/dev/null
check "an unchanged id leaves the file untouched" [ "$(stat -c %Y "$root/build_id.cpp")" = 1000000000 ]

mkdir -p "$tree/build" && echo x >"$tree/build/out.o"
check "an ignored file is no change" [ "$(id_of "$tree")" = "$hash" ]
echo new >"$tree/b.txt"
check "an untracked file marks the tree changed" [ "$(id_of "$tree")" = "$hash+" ]
rm "$tree/b.txt"
echo two >>"$tree/a.txt"
check "an edited file marks the tree changed" [ "$(id_of "$tree")" = "$hash+" ]
git_in "$tree" commit -qam two
check "a new commit gives its own hash" [ "$(id_of "$tree")" = "$(git -C "$tree" rev-parse --short HEAD)" ]

echo inner >"$tree/sub/c.txt"
git_in "$tree" add -A && git_in "$tree" commit -qm three
check "a folder inside another repository is not that commit" [ "$(id_of "$tree/sub")" = unknown ]

exit $((failures > 0))
