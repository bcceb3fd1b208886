/*
 * Reduces artist names and titles to forms that can be compared or used as keys. Guests, brackets
 * and notes must be cut while the punctuation is still there, because normalize_artist turns
 * commas, dots and brackets into spaces and the markers would no longer be found; cache_key keeps
 * to that order. artist_matches goes from strict to loose: equal names, then the part before a
 * joining marker, then one name as whole words of the other.
 */
#include "music/genre_matching.h"

#include <algorithm>

namespace vormelind {
namespace {

// Markers are lower case because they are searched in lowered text. The spaces around the words
// keep "ft" in "Daft" from cutting a name.
constexpr std::string_view kArtistMarkerList[] = {",",     ";",    " feat. ",    " feat ",
                                                  " ft. ", " ft ", " featuring "};
constexpr std::string_view kTitleMarkerList[] = {" feat. ", " feat ", " ft. ", " ft ",
                                                 " featuring "};
constexpr std::string_view kMatchMarkerList[] = {
    ",",          ";",     " feat. ", " feat ", " ft. ", " ft ",   " featuring ", " & ", " x ",
    " \xC3\x97 ", " und ", " and ",   " vs. ",  " vs ",  " with ", " / ",         " + "};

constexpr std::string_view kTitleNoteSeparator = " - ";
constexpr size_t kMinNeedleBytes = 4;

bool is_separator(char c) {
  return c == ',' || c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Round and square brackets share one depth. An unclosed bracket drops the rest of the title,
// while a closing one without a partner is kept.
std::string without_brackets(std::string_view title) {
  std::string out;
  int depth = 0;
  for (char c : title) {
    if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (depth == 0) {
      out += c;
    }
  }
  return out;
}

bool same_without_spaces(std::string_view a, std::string_view b) {
  return remove_spaces(a) == remove_spaces(b);
}

}  // namespace

const MarkerTable kArtistMarkers{kArtistMarkerList};
const MarkerTable kTitleMarkers{kTitleMarkerList};
const MarkerTable kMatchMarkers{kMatchMarkerList};

std::string normalize_artist(std::string_view text) {
  std::string out;
  unsigned char previous = 0;
  for (const char ch : text) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (previous == 0xC3 && (b == 0x84 || b == 0x96 || b == 0x9C)) {
      // The leading 0xC3 is the same for both cases and already in the output; only the second
      // byte moves, 0x84 to 0xA4 for instance.
      out += static_cast<char>(b + 0x20);  // Ä Ö Ü to ä ö ü
    } else if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || b >= 0x80) {
      out += ch;
    } else if (b >= 'A' && b <= 'Z') {
      out += lower_ascii(ch);
    } else if (b == '$') {
      out += 's';
    } else if (!out.empty() && out.back() != ' ') {
      // A space is added only after a non-space, so "AC/DC" gives "ac dc" and leading punctuation
      // gives nothing.
      out += ' ';
    }
    previous = b;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string artist_key(std::string_view text) {
  std::string key = normalize_artist(text);
  if (key.starts_with("the ")) key.erase(0, 4);
  return key;
}

std::string remove_spaces(std::string_view text) {
  std::string out(text);
  out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
  return out;
}

std::string trim_separators(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_separator(text[begin])) ++begin;
  while (end > begin && is_separator(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string cut_at_marker(std::string_view text, MarkerTable markers) {
  // Lowering changes single ASCII bytes and no lengths, so a position found here is valid in the
  // original text too.
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower_ascii);
  size_t cut = std::string::npos;
  for (std::string_view marker : markers) {
    const size_t at = lowered.find(marker);
    if (at != std::string::npos && at > 0) cut = std::min(cut, at);
  }
  if (cut == std::string::npos) return std::string(text);
  std::string before = trim_separators(text.substr(0, cut));
  // For "- feat. X" only a hyphen stands before the marker, so the whole text is returned.
  return before.empty() ? std::string(text) : before;
}

std::string primary_artist(std::string_view artist) {
  // Trimming comes first: in ", A, B" the leading comma would be the first hit at position 0 and
  // the later one would go unseen.
  return cut_at_marker(trim_separators(artist), kArtistMarkers);
}

std::string clean_title(std::string_view title) {
  std::string result = trim_separators(without_brackets(title));
  // A title wholly in brackets, such as "(Intro)", would otherwise vanish.
  if (result.empty()) result = trim_separators(title);
  const size_t note = result.find(kTitleNoteSeparator);
  // The separator needs its spaces: "Song - Live" becomes "Song", "Anti-Hero" stays.
  if (result.size() > 2 && note != std::string::npos && note > 0) {
    result = trim_separators(std::string_view(result).substr(0, note));
  }
  result = cut_at_marker(result, kTitleMarkers);
  return result.empty() ? trim_separators(title) : result;
}

std::string cache_key(std::string_view artist, std::string_view title) {
  // Normalising removes any "|" from both halves, so the divider is unambiguous.
  return normalize_artist(primary_artist(artist)) + "|" + normalize_artist(clean_title(title));
}

bool artist_matches(std::string_view track_artist, std::string_view answer_artist) {
  const std::string ka = artist_key(track_artist);
  const std::string kb = artist_key(answer_artist);
  // A name of punctuation alone has an empty key and matches nothing.
  if (ka.empty() || kb.empty()) return false;
  // Makes "AC/DC" equal to "ACDC".
  if (same_without_spaces(ka, kb)) return true;
  // Only the track's side is cut. "Cro & Sido" matches "Cro" here, though three bytes are too few
  // for the search below.
  const std::string k2 = artist_key(cut_at_marker(track_artist, kMatchMarkers));
  if (!k2.empty() && same_without_spaces(k2, kb)) return true;
  // With equal lengths the answer's name is searched.
  const bool ka_is_needle = ka.size() <= kb.size();
  const std::string& needle = ka_is_needle ? ka : kb;
  const std::string& haystack = ka_is_needle ? kb : ka;
  if (needle.size() < kMinNeedleBytes) return false;
  // The padding demands whole words: "queen" is not found in "queens of the stone age".
  return (" " + haystack + " ").find(" " + needle + " ") != std::string::npos;
}

}  // namespace vormelind
