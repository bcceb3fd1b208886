/*
 * Checks the small helpers that replies are put together from: spoken durations in two languages,
 * the plain, puzzled and emotional reply forms, display names, and formatting cut to a byte limit.
 */
#include "assistant/reply_builders.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(DurationWords, BothLanguages) {
  // Seconds are spoken only below ten minutes: 599 keeps them, 615 becomes "10 minutes". From an
  // hour on, hours and minutes are used and there are no days, so 86400 stays "24 hours". Zero
  // parts are left out, except when the whole duration is 0.
  struct Case {
    uint32_t seconds;
    const char* english;
    const char* german;
  };
  const Case cases[] = {
      {0, "0 seconds", "0 Sekunden"},
      {1, "1 second", "1 Sekunde"},
      {59, "59 seconds", "59 Sekunden"},
      {60, "1 minute", "1 Minute"},
      {90, "1 minute 30 seconds", "1 Minute 30 Sekunden"},
      {120, "2 minutes", "2 Minuten"},
      {599, "9 minutes 59 seconds", "9 Minuten 59 Sekunden"},
      {600, "10 minutes", "10 Minuten"},
      {615, "10 minutes", "10 Minuten"},
      {3600, "1 hour", "1 Stunde"},
      {3630, "1 hour", "1 Stunde"},
      {3660, "1 hour 1 minute", "1 Stunde 1 Minute"},
      {3661, "1 hour 1 minute", "1 Stunde 1 Minute"},
      {7322, "2 hours 2 minutes", "2 Stunden 2 Minuten"},
      {86400, "24 hours", "24 Stunden"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(duration_words(c.seconds, false), c.english) << c.seconds;
    EXPECT_EQ(duration_words(c.seconds, true), c.german) << c.seconds;
  }
}

TEST(ReplyBuilders, EveryReplyIsAnInteractionWithoutSettings) {
  const IntentReply replies[] = {reply_plain("a"), reply_puzzled("b"),
                                 reply_with_emotion("c", Emotion::Proud)};
  const Emotion emotions[] = {Emotion::None, Emotion::Puzzled, Emotion::Proud};
  // A reply that does not apply settings still carries a Settings object, which has to be at its
  // defaults.
  const Settings defaults;
  for (size_t i = 0; i < std::size(replies); ++i) {
    EXPECT_TRUE(replies[i].interaction);
    EXPECT_FALSE(replies[i].apply_settings);
    EXPECT_EQ(replies[i].settings.language, defaults.language);
    EXPECT_EQ(replies[i].character, "");
    EXPECT_EQ(replies[i].emotion, emotions[i]);
  }
  EXPECT_EQ(replies[1].text, "b");
}

TEST(ReplyBuilders, CharacterDisplayName) {
  EXPECT_EQ(character_display_name("tavik", "01"), "Tavik-01");
  EXPECT_EQ(character_display_name("", "7"), "Quillop-7");
  // An id that is empty or starts with a hyphen falls back to the default name. A leading digit is
  // fine and is kept unchanged, while a leading letter becomes a capital.
  EXPECT_EQ(character_display_name("-x", "7"), "Quillop-7");
  EXPECT_EQ(character_display_name("9lives", "a"), "9lives-a");
}

TEST(ReplyBuilders, FormatWithinCutsAtACharacterBoundary) {
  // The limit counts bytes: the ü takes two, so this text needs exactly 5.
  EXPECT_EQ(format_within(5, "%s", "abcü"), "abcü");
  EXPECT_EQ(format_within(4, "%s", "abcü"), "abc");  // not half of the ü
  EXPECT_EQ(format_within(6, "%d:%02d", 7, 5), "7:05");
  EXPECT_EQ(format_within(0, "%s", "a"), "");
}

}  // namespace
}  // namespace vormelind
