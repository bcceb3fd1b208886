/*
 * Checks the text rules that make an artist and title from one source comparable with those from
 * another. Names are normalised, guest artists and title additions are cut off, and the results
 * feed both the cache key and artist_matches.
 */
#include "music/genre_matching.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(GenreMatching, NormalizeAndKeys) {
  // Upper-case umlauts are lowered along with ASCII letters, but the accented E of the last row
  // keeps its case.
  const std::pair<const char*, const char*> cases[] = {
      {"Ca$h Club", "cash club"},
      {"Echo/Vale", "echo vale"},
      {"Rock N' Roll Band", "rock n roll band"},
      {"K\xC3\x96NIG D\xC3\x9CNE", "k\xC3\xB6nig d\xC3\xBCne"},
      {"  --Hello, World!!  ", "hello world"},
      {"!!!", ""},
      {"Caf\xC3\x89", "caf\xC3\x89"},
  };
  for (const auto& [text, normalised] : cases)
    EXPECT_EQ(normalize_artist(text), normalised) << text;
  // A leading "The" is dropped as a whole word, unless nothing would be left.
  EXPECT_EQ(artist_key("The Lanterns"), "lanterns");
  EXPECT_EQ(artist_key("The"), "the");
  EXPECT_EQ(artist_key("Theory Lab"), "theory lab");
  EXPECT_EQ(remove_spaces("kay o x"), "kayox");
  EXPECT_EQ(trim_separators(" ,-\tA - B-, \r"), "A - B");
}

TEST(GenreMatching, MarkersArtistsAndTitles) {
  EXPECT_EQ(cut_at_marker("A FEAT. B", kArtistMarkers), "A");
  EXPECT_EQ(cut_at_marker("Feat. A", kArtistMarkers), "Feat. A");
  EXPECT_EQ(primary_artist("Nova Drift feat. Kai Lune"), "Nova Drift");
  EXPECT_EQ(primary_artist("Artist A, Artist B"), "Artist A");
  EXPECT_EQ(primary_artist("Pike & Finch"), "Pike & Finch");
  EXPECT_EQ(primary_artist(", -"), "");

  // Brackets and everything after a spaced dash go, but text that opens the title stays, so
  // "(Intro)" does not become empty.
  const std::pair<const char*, const char*> titles[] = {
      {"Night Drive (Radio Edit)", "Night Drive"},
      {"Ocean Song - Remastered 2011", "Ocean Song"},
      {"Song [Live] (feat. X)", "Song"},
      {"Song feat. X", "Song"},
      {"(Intro)", "(Intro)"},
      {"Intro - ", "Intro"},
      {"One - Two - Three", "One"},
      {" - B", "B"},
      {"Closing) Bracket", "Closing) Bracket"},
  };
  for (const auto& [title, cleaned] : titles) EXPECT_EQ(clean_title(title), cleaned) << title;
  EXPECT_EQ(cache_key("Nova Drift feat. Kai Lune", "Night Drive (Radio Edit)"),
            "nova drift|night drive");
}

TEST(GenreMatching, ArtistMatches) {
  struct Case {
    const char* track_artist;
    const char* answer_artist;
    bool match;
  };
  // "Kay-O" becomes "kay o" and matches "KAYO" once spaces are removed. One artist of a pair is
  // enough on either side, but a shared beginning is not, and a name that normalises to nothing
  // matches no one.
  const Case cases[] = {
      {"Kay-O", "KAYO", true},
      {"The Lanterns", "Lanterns", true},
      {"Orbit & Kai Lune", "Orbit", true},
      {"Orbit", "Orbit & Kai Lune", true},
      {"Nova", "Novalis", false},
      {"Mox", "Mox Band", false},
      {"Caf\xC3\xA9 Blue", "Cafe Blue", false},
      {"", "Anyone", false},
      {"Nova Drift", "!!", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(artist_matches(c.track_artist, c.answer_artist), c.match)
        << c.track_artist << " ~ " << c.answer_artist;
  }
}

}  // namespace
}  // namespace vormelind
