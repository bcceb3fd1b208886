/*
 * Checks how free-text tags are sorted into Metal, Rap, Rock or Unknown. Text is first reduced to
 * lower-case words with a space on both sides, which lets a whole word be found by plain search.
 * Classification then weighs genre, artist, album and title, and pick_genre chooses one name from
 * several.
 */
#include "music/genre_classifier.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(GenreClassifier, NormalizeWords) {
  EXPECT_EQ(normalize_words("Hip-Hop / Rap"), " hip hop rap ");
  EXPECT_EQ(normalize_words("Rock'n'Roll"), " rock n roll ");
  EXPECT_EQ(normalize_words("Ca$h"), " cash ");
  EXPECT_EQ(normalize_words(""), " ");
  EXPECT_EQ(normalize_words("?!"), " ");
  EXPECT_TRUE(contains_word("Pop-Punk", "punk"));
  EXPECT_FALSE(contains_word("Punkrock", "punk"));
}

TEST(GenreClassifier, Table) {
  struct Case {
    const char* genre;
    const char* artist;
    const char* album;
    const char* title;
    Genre expected;
  };
  // Plain Rock can still be refined to Metal by artist or album. The title counts when the genre
  // is empty or a placeholder such as Unknown; with Pop it is ignored, though a known artist still
  // decides. Whole words matter, so Metallic is not Metal.
  const Case cases[] = {
      {"Heavy-Metal", "", "", "", Genre::Metal},
      {"Metalcore", "", "", "", Genre::Metal},
      {"Hip-Hop/Rap", "", "", "", Genre::Rap},
      {"Trap", "", "", "", Genre::Rap},
      {"Punk", "", "", "", Genre::Rock},
      {"Rock", "Metallica", "", "", Genre::Metal},
      {"Rock", "Someone", "Metal Anthems", "", Genre::Metal},
      {"Rock", "Someone", "", "", Genre::Rock},
      {"Metallic Pop", "", "", "", Genre::Unknown},
      {"", "", "", "Headbanger Night", Genre::Metal},
      {"Unknown", "", "", "Headbanger Night", Genre::Metal},
      {"N/A", "Eminem", "", "", Genre::Rap},
      {"Unknown Roads", "", "", "Headbanger Night", Genre::Unknown},
      {"Pop", "", "", "Air Guitar Anthem", Genre::Unknown},
      {"Pop", "Die \xC3\x84rzte", "", "", Genre::Rock},
      {"Pop", "Motorhead", "", "", Genre::Metal},
      {"Jazz", "Rap Cat", "", "", Genre::Unknown},  // names mode: style words do not count
      {"", "Queen", "", "", Genre::Rock},
      {"", "Someone", "", "Queen of Hearts", Genre::Unknown},
      {"", "Someone", "Greatest Hip Hop", "", Genre::Rap},
      {"", "", "", "", Genre::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_genre(c.genre, c.artist, c.album, "", c.title), c.expected)
        << c.genre << " / " << c.artist << " / " << c.album << " / " << c.title;
  }
  EXPECT_EQ(classify_genre("", "", "", "Thrash Playlist", ""), Genre::Metal);
}

TEST(GenreClassifier, PickGenre) {
  using Names = std::vector<std::string>;
  // Metal wins over Rap wherever it stands in the list, and Punk over plain Rock. If no name fits
  // a known genre, the first one that is not empty is returned.
  EXPECT_EQ(pick_genre(Names{"Pop", "Rap/Hip Hop", "Metal"}), "Metal");
  EXPECT_EQ(pick_genre(Names{"Pop", "Rap/Hip Hop"}), "Rap/Hip Hop");
  EXPECT_EQ(pick_genre(Names{"Rock", "Punk"}), "Punk");
  EXPECT_EQ(pick_genre(Names{"Pop", "Dance"}), "Pop");
  EXPECT_EQ(pick_genre(Names{"", "Dance"}), "Dance");
  EXPECT_EQ(pick_genre(Names{}), "");
  EXPECT_EQ(pick_genre(Names{"", ""}), "");
}

}  // namespace
}  // namespace vormelind
