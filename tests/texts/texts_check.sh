#!/usr/bin/env bash
# Checks the words of every text the program shows (bubbles, menus, hints,
# the about box, the settings page) and logs, German and English alike:
# - no word of another desktop platform (Windows, its taskbar and so on);
# - every word is in the German or English dictionary (hunspell) or in
#   known_words.txt, the project's own words (names, interjections, ...), so
#   a word broken by a careless renaming ("tavike") is caught.
#   texts_check.sh SHOWN_TEXTS SOURCE_DIR
set -euo pipefail
# The words hold umlauts: split them as UTF-8 whatever locale the caller has.
export LC_ALL=C.UTF-8
extract=$1
src=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! command -v hunspell >/dev/null; then
  echo "hunspell missing (tools/install-deps.sh installs it)"
  exit 1
fi

shopt -s nullglob globstar
sources=()
for folder in app assistant character core desktop home_assistant music ui weather_calendar \
  webapi widgets; do
  for file in "$src/$folder"/**/*.cpp "$src/$folder"/**/*.h; do
    # Titles and artists to match music by, never shown.
    [[ $file == */genre_word_lists.cpp ]] && continue
    sources+=("$file")
  done
done
"$extract" "${sources[@]}" "$src/assets/web/index.html" | sed "s|^$src/||" >"$work/texts"
if [ "$(wc -l <"$work/texts")" -lt 500 ]; then
  echo "too few texts found; the extraction broke"
  exit 1
fi

fail=0
platform='windows|taskbar|task bar|taskleiste|notification area|benachrichtigungsbereich'
platform+='|explorer|start ?menu|startmenü|systemsteuerung|control panel|registry|\.exe\b'
platform+='|appdata|bottom right|unten rechts|behind the arrow|beim pfeil'
if grep -inE "$platform" "$work/texts"; then
  echo "^ words of another platform"
  fail=1
fi

# Words: letters, with inner apostrophes; placeholders ("%s", "{0}") out.
cut -d: -f3- "$work/texts" | sed -E 's/%[-+ #0-9.]*[a-zA-Z]+//g; s/\{[0-9]+\}//g' |
  grep -oP "\p{L}+(?:['’]\p{L}+)*" | sort -u >"$work/words"
hunspell -d de_DE,en_GB,en_US -l <"$work/words" | sort -u >"$work/unknown"
grep -vxF -f <(grep -v '^#' "$here/known_words.txt") "$work/unknown" >"$work/bad" || true
if [ -s "$work/bad" ]; then
  while read -r word; do
    echo "not a word: $word"
    grep -P "(?<!\p{L})\Q$word\E(?!\p{L})" "$work/texts" | head -n 3 | sed 's/^/    /'
  done <"$work/bad"
  echo "mend the text, or add a word that is right to tests/texts/known_words.txt"
  fail=1
fi
echo "$(wc -l <"$work/texts") texts, $(wc -l <"$work/words") words checked"
exit $fail
