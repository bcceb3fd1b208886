#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/music_words.h"
#include "music/genre_word_lists.h"

// Metal, rap or rock from a track's texts. Pure functions, safe on any thread.
namespace vormelind {

// " hip hop rap " for "Hip-Hop / Rap": lower case, words padded by single
// spaces; a text without letters or digits gives " ".
std::string normalize_words(std::string_view text);
// Whether the normalised text holds an entry of the list as whole words.
bool contains_any_word(std::string_view normalised, GenreWordList list);
bool contains_word(std::string_view text, std::string_view word);

// Words mode consults the style words as well as the name lists.
Genre classify_text(std::string_view normalised, bool words_mode, bool is_artist);
Genre classify_genre(std::string_view genre, std::string_view artist, std::string_view album,
                     std::string_view playlist, std::string_view title);
// The most telling of an album's genre names: metal, then rap, then punk,
// then the first name; "" when none is given.
std::string pick_genre(const std::vector<std::string>& names);

}  // namespace vormelind
