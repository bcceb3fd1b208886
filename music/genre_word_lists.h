#pragma once

#include <span>
#include <string_view>

// Word and name lists of the genre classification, in normalised form (lower
// case, words separated by one space); an entry matches only as whole words.
namespace vormelind {

using GenreWordList = std::span<const std::string_view>;

extern const GenreWordList kMetalWords;
extern const GenreWordList kRapWords;
extern const GenreWordList kRapGenreWords;
extern const GenreWordList kRockGenreWords;
extern const GenreWordList kRockWords;
extern const GenreWordList kNoGenreWords;

extern const GenreWordList kMetalBands;
extern const GenreWordList kRockBands;
// Band names that are ordinary words too: they count only as the artist.
extern const GenreWordList kRockArtistOnly;
extern const GenreWordList kRapArtists;

}  // namespace vormelind
