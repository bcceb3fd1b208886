#!/usr/bin/env bash
# The program installed as a Linux desktop program: `cmake --install --strip`
# into a prefix of its own puts the program without its debugging
# information, its licence texts, a valid launcher, the icons where the
# freedesktop rules look and a manual page that lists what --help lists; the
# installed program runs and its autostart entry names it; `cpack -G DEB`
# packs the same with its package dependencies, and lintian finds nothing to
# complain about.
#   install_check.sh BUILD-DIR
set -uo pipefail
source "$(dirname "$0")/../../tools/run_group.sh"

build=$1
program=$build/desktop/quillop
source "$(dirname "$0")/acceptance_lib.sh"
port=${QUILLOP_TEST_PORT:-$((22000 + $$ % 1400))}
prefix=$root/prefix

# Installed and packed as a user or a packager would, under their umask,
# not the run's own 077, which would leave every installed folder private.
(umask 022 && cmake --install "$build" --prefix "$prefix" --strip >/dev/null)
check "cmake --install succeeds" [ $? -eq 0 ]
# Kept now: cpack below writes the build folder's list anew, with its own paths.
cp "$build/install_manifest.txt" "$root/install_manifest.txt"
check "the program is installed" [ -x "$prefix/bin/quillop" ]
stripped() { ! readelf -S "$1" | grep -qE '\.(debug_info|symtab) '; }
for file in "$prefix/bin/quillop" "$prefix"/lib/quillop/*.so; do
  check "$file is stripped" stripped "$file"
done
check "the licence texts are installed where the About box looks" \
  cmp -s "$build/desktop/LIZENZEN.txt" "$prefix/bin/../share/doc/quillop/LIZENZEN.txt"

launcher=$prefix/share/applications/quillop.desktop
check "the launcher is installed" [ -f "$launcher" ]
if command -v desktop-file-validate >/dev/null; then
  check "the launcher validates" desktop-file-validate "$launcher"
fi
for key in Name Comment Icon Categories Exec; do
  check "the launcher has $key" grep -q "^$key=." "$launcher"
done
# The program's windows carry the class "Quillop": a top bar matches them
# to the launcher by it, for its name and icon.
check "the launcher names the windows' class" grep -qx "StartupWMClass=Quillop" "$launcher"
check "the launcher starts the installed program" \
  [ -x "$prefix/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$launcher")" ]
icon=$(sed -n 's/^Icon=//p' "$launcher")

png_size() {  # the width and height in a PNG's header, as "W H"
  od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'
}
for size in 16 24 32 48 64 128 256; do
  file=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
  check "the ${size}px icon is a ${size} x ${size} PNG" [ "$(png_size "$file" 2>/dev/null)" = "$size $size" ]
done

# The manual page: every option --help lists, and no other.
page=$prefix/share/man/man1/quillop.1.gz
check "the manual page is installed" gzip -t "$page"
options_in() {  # the "--option ARG" words of a usage text, one a line, sorted
  grep -oE -- '(^|[ ,])--?[a-z][a-z-]*( [A-Z][A-Z:]*(,[A-Z]+)?\b)?' | sed 's/^[ ,]*//' | sort -u
}
help_options=$("$prefix/bin/quillop" --help | sed -n '/^Options:/,/^Exit codes:/p' | options_in)
page_options=$(zcat "$page" | groff -man -Tascii -P-cbou 2>/dev/null |
  sed -n '/^OPTIONS/,/^EXIT STATUS/p' | options_in)
same_options() { [ -n "$help_options" ] && [ "$help_options" = "$page_options" ]; }
check "the manual page lists the options --help lists" same_options
same_options ||
  diff <(echo "$help_options") <(echo "$page_options") | sed 's/^/  --help vs page: /' >&2
# And the exit codes --help lists, and no other.
help_codes=$("$prefix/bin/quillop" --help | sed -n '/^Exit codes:/,/^$/p' |
  grep -oE '^  [0-9]+ ' | tr -d ' ' | sort -n | tr '\n' ' ')
page_codes=$(zcat "$page" | groff -man -Tascii -P-cbou 2>/dev/null |
  sed -n '/^EXIT STATUS/,/^FILES/p' | grep -oE '^ {7}[0-9]+( |$)' | tr -d ' ' | sort -n | tr '\n' ' ')
same_codes() { [ -n "$help_codes" ] && [ "$help_codes" = "$page_codes" ]; }
check "the manual page lists the exit codes --help lists ($help_codes/ $page_codes)" same_codes

# The installed program runs, and its autostart entry names it.
program=$prefix/bin/quillop
check "the installed program tells its version" [ "$("$program" --version)" = "$version" ]
use_case installed
start --test
check "the installed program starts" wait_for_line "$startup_line $port"
curl -s -o /dev/null -X POST --data-binary '{"id":304}' "http://127.0.0.1:$port/test/command"
entry=$XDG_CONFIG_HOME/autostart/quillop.desktop
check "its autostart entry starts the installed program" \
  grep -qxF "Exec=\"$prefix/bin/quillop\" --autostart" "$entry"
"$program" --quit >/dev/null
check "and it ends on --quit" wait_for_end "$pid"

# The Debian package: the same files under /usr and the libraries' packages.
if command -v dpkg-shlibdeps >/dev/null; then
  (umask 022 && cd "$root" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$root/deb" >/dev/null 2>&1)
  deb=$(ls "$root"/deb/quillop_*.deb 2>/dev/null | head -1)
  check "cpack -G DEB makes a package" [ -f "$deb" ]
  depends=$(dpkg-deb -f "$deb" Depends 2>/dev/null)
  for dependency in libqt6widgets6 libsdl2-2.0-0 libpulse0 libcpp-httplib curl xdg-utils; do
    check "the package depends on $dependency" grep -q "$dependency" <<<"$depends"
  done
  contents=$(dpkg-deb -c "$deb" 2>/dev/null)
  for path in ./usr/bin/quillop ./usr/share/doc/quillop/LIZENZEN.txt \
    ./usr/share/doc/quillop/copyright ./usr/share/doc/quillop/changelog.gz \
    ./usr/share/man/man1/quillop.1.gz \
    ./usr/share/applications/quillop.desktop ./usr/share/icons/hicolor/256x256/apps/quillop.png; do
    check "the package holds $path" grep -qF " $path" <<<"$contents"
  done
  changelog_version=$(zcat "$prefix/share/doc/quillop/changelog.gz" |
    dpkg-parsechangelog -l - -S Version 2>/dev/null)
  check "the changelog's last entry is the package's version" \
    [ "$changelog_version" = "$(dpkg-deb -f "$deb" Version 2>/dev/null)" ]
  if command -v lintian >/dev/null; then
    report=$(lintian --fail-on none --tag-display-limit 0 "$deb" 2>&1)
    check "lintian reads the package" [ $? -eq 0 ]
    lacks() { ! grep -q "$1" <<<"$report"; }
    check "lintian finds no errors in the package" lacks '^E:'
    check "lintian finds no warnings in the package" lacks '^W:'
    grep '^[EW]:' <<<"$report" | sed 's/^/  lintian: /' >&2
  fi
fi

# Removed as docs/install.md says: the files the manifest lists, then the
# folders the install made, where empty. Only the prefix's own standard
# folders may stay.
xargs -a "$root/install_manifest.txt" -d '\n' rm -f
(cd "$prefix" && rmdir --ignore-fail-on-non-empty lib/quillop \
  share/doc/quillop share/doc share/icons/hicolor/[0-9]*x[0-9]*/apps \
  share/icons/hicolor/[0-9]*x[0-9]* share/icons/hicolor share/icons \
  share/lintian/overrides share/lintian share/applications share/man/man1)
left=$(cd "$prefix" && find . -mindepth 1 ! -path ./bin ! -path ./lib ! -path ./share ! -path ./share/man)
check "the documented removal leaves nothing of the install" [ -z "$left" ]
[ -z "$left" ] || sed 's/^/  left: /' <<<"$left" >&2

echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
