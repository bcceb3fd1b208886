/*
 * Decides between metal, rap and rock by looking for list entries as whole words in normalised
 * text. The genre text is read first; when it says nothing, artist, album, playlist and title are
 * tried in that order, and when it names some other style only the artist can decide. The first
 * matching list wins, so the order of the checks settles texts that fit several classes. Nothing
 * is kept between calls.
 */
#include "music/genre_classifier.h"

#include "music/genre_matching.h"

namespace vormelind {
namespace {

// Whether " " + entry + " " occurs in the text.
bool contains_padded(std::string_view text, std::string_view entry) {
  // The search resumes one byte after a failed hit, since the entry may follow inside a longer
  // word: in " trap rap " the hit at 2 has a "t" before it, the one at 6 counts.
  for (size_t at = text.find(entry); at != std::string_view::npos; at = text.find(entry, at + 1)) {
    const size_t end = at + entry.size();
    if (at > 0 && text[at - 1] == ' ' && end < text.size() && text[end] == ' ') return true;
  }
  return false;
}

bool is_no_genre(const std::string& normalised) {
  if (normalised == " ") return true;
  for (std::string_view word : kNoGenreWords) {
    // The 2 stands for the padding spaces. The word must be the whole text: " other " is no genre,
    // " other rock " is one.
    if (normalised.size() == word.size() + 2 && normalised.compare(1, word.size(), word) == 0)
      return true;
  }
  return false;
}

// The first class that the artist, album, playlist or title gives.
Genre classify_by_texts(std::string_view artist, std::string_view album, std::string_view playlist,
                        std::string_view title) {
  const std::string_view texts[] = {artist, album, playlist, title};
  for (size_t i = 0; i < std::size(texts); ++i) {
    if (texts[i].empty()) continue;
    // Index 0 is the artist, the one text where the artist-only names count; a title "Dancing
    // Queen" stays Unknown.
    const Genre genre = classify_text(normalize_words(texts[i]), true, i == 0);
    if (genre != Genre::Unknown) return genre;
  }
  return Genre::Unknown;
}

bool any_text_says_metal(std::string_view artist, std::string_view album, std::string_view playlist,
                         std::string_view title) {
  for (std::string_view text : {artist, album, playlist, title}) {
    if (text.empty()) continue;
    const std::string t = normalize_words(text);
    if (contains_any_word(t, kMetalWords) || contains_any_word(t, kMetalBands)) return true;
  }
  return false;
}

}  // namespace

std::string normalize_words(std::string_view text) {
  const std::string words = normalize_artist(text);
  return words.empty() ? " " : " " + words + " ";
}

bool contains_any_word(std::string_view normalised, GenreWordList list) {
  for (std::string_view entry : list) {
    if (contains_padded(normalised, entry)) return true;
  }
  return false;
}

bool contains_word(std::string_view text, std::string_view word) {
  // Only the text is normalised here, so the word must already be lower case.
  return contains_padded(normalize_words(text), word);
}

Genre classify_text(std::string_view t, bool words_mode, bool is_artist) {
  // Without words mode a style word inside a name decides nothing; only the name lists do.
  if (words_mode && contains_any_word(t, kMetalWords)) return Genre::Metal;
  if (contains_any_word(t, kMetalBands)) return Genre::Metal;
  if (words_mode && contains_any_word(t, kRockWords)) return Genre::Rock;
  if (contains_any_word(t, kRockBands)) return Genre::Rock;
  if (is_artist && contains_any_word(t, kRockArtistOnly)) return Genre::Rock;
  if (words_mode && contains_any_word(t, kRapWords)) return Genre::Rap;
  if (contains_any_word(t, kRapArtists)) return Genre::Rap;
  return Genre::Unknown;
}

Genre classify_genre(std::string_view genre, std::string_view artist, std::string_view album,
                     std::string_view playlist, std::string_view title) {
  const std::string g = normalize_words(genre);
  if (is_no_genre(g)) return classify_by_texts(artist, album, playlist, title);
  if (contains_any_word(g, kMetalWords)) return Genre::Metal;
  // Rap is asked before rock here, unlike in classify_text, so "Rap Rock" gives Rap.
  if (contains_any_word(g, kRapWords) || contains_any_word(g, kRapGenreWords)) return Genre::Rap;
  if (contains_any_word(g, kRockGenreWords) || contains_any_word(g, kRockWords)) {
    // Players often have just "Rock" for metal bands; with the artist Metallica it becomes Metal.
    return any_text_says_metal(artist, album, playlist, title) ? Genre::Metal : Genre::Rock;
  }
  // A style outside the three classes: only the artist's name can decide.
  if (artist.empty()) return Genre::Unknown;
  return classify_text(normalize_words(artist), false, true);
}

std::string pick_genre(const std::vector<std::string>& names) {
  // One full pass for each class, so {"Pop", "Hip-Hop", "Metal"} gives "Metal" despite its place.
  for (Genre wanted : {Genre::Metal, Genre::Rap}) {
    for (const std::string& name : names) {
      if (!name.empty() && classify_genre(name, "", "", "", "") == wanted) return name;
    }
  }
  for (const std::string& name : names) {
    // Punk outranks the first name but plain rock does not: {"Pop", "Punk Rock"} gives "Punk
    // Rock", {"Pop", "Rock"} gives "Pop".
    if (contains_word(name, "punk")) return name;
  }
  for (const std::string& name : names) {
    if (!name.empty()) return name;
  }
  return "";
}

}  // namespace vormelind
