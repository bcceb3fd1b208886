#pragma once

#include <span>
#include <string>
#include <string_view>

// Recognising one track and one artist under the forms players and the
// Deezer answers use. Byte-wise on UTF-8: only ASCII letters change case,
// and beyond ASCII only the capitals Ä, Ö and Ü are folded.
namespace vormelind {

using MarkerTable = std::span<const std::string_view>;

// Markers that end the primary artist (guests, second artists).
extern const MarkerTable kArtistMarkers;
// Markers that end a title (featured guests).
extern const MarkerTable kTitleMarkers;
// Markers that join two artists of one answer entry.
extern const MarkerTable kMatchMarkers;

// Lower case, "$" as "s", every run of other bytes one space; no leading,
// trailing or double spaces.
std::string normalize_artist(std::string_view text);
// normalize_artist without a leading "the ".
std::string artist_key(std::string_view text);
std::string remove_spaces(std::string_view text);
// Without leading and trailing white space, commas and hyphens.
std::string trim_separators(std::string_view text);
// The text before the earliest marker (case-insensitive for ASCII); a
// marker at the very start does not count. Unchanged when nothing remains.
std::string cut_at_marker(std::string_view text, MarkerTable markers);

std::string primary_artist(std::string_view artist);
// Without bracketed parts, a " - " note and featured guests.
std::string clean_title(std::string_view title);
// "artist|title" of the cleaned, normalised forms.
std::string cache_key(std::string_view artist, std::string_view title);
// Whether an answer entry's artist name belongs to the track's artist.
bool artist_matches(std::string_view track_artist, std::string_view answer_artist);

}  // namespace vormelind
