/*
 * Checks what the app says and wears when weather, music or idle time reaches it, running a whole
 * app on simulated time. The fixture starts it in a chosen language with the greeting off, then a
 * test feeds an input and ticks, and reads the reaction back as bubble text, prop bits and journal
 * counts. A bubble has to be ended before a test can claim silence, because a leftover one would
 * look like a new remark. The rules for a listening stretch are tested on their own, without an
 * app.
 */
#include <gmock/gmock.h>

#include <span>
#include <string>
#include <vector>

#include "app/app_steps.h"
#include "app_fixture.h"
#include "character/character_registry.h"
#include "core/mood_words.h"
#include "core/music_words.h"
#include "core/prop_words.h"

namespace vormelind {
namespace {

constexpr const char* kUmbrellaLine = "It's raining. Good thing I have an umbrella.";

// Compares characters, not pointers, because text is a std::string. A remark whose exact choice is
// open passes when it equals one entry of the list.
bool one_of(std::span<const char* const> lines, const std::string& text) {
  for (const char* line : lines) {
    if (text == line) return true;
  }
  return false;
}

class AppReactTest : public AppTest {
 protected:
  void start_english() { start_in("en"); }

  // Switching off the greeting and letting ten seconds pass clears the start's bubbles, so the
  // first one a test sees comes from its own input. The settings are applied without the save
  // confirmation for the same reason.
  void start_in(const char* language) {
    start(false);
    Settings settings = app_->settings();
    settings.language = language;
    settings.memory.greeting = false;
    app_->apply_settings(settings, false);
    app_->tick();
    end_bubble();
  }

  void end_bubble() {
    advance(10000);
    app_->tick();
  }

  // ASSERT_TRUE returns only from this helper, so a bad spec marks the test as failed but the
  // caller runs on. The tick is what turns the new weather into props and a remark.
  void weather(const char* spec) {
    std::string error;
    ASSERT_TRUE(apply_weather_spec(*app_, spec, error)) << error;
    app_->tick();
  }

  static bool wears(const WeatherOutfit& outfit, Prop prop) {
    // props is a bit mask with the enum value as bit position: a prop numbered 3 would be tested
    // with 1u << 3 = 8.
    return (outfit.props & (1u << static_cast<uint8_t>(prop))) != 0;
  }
};

// --- Weather

TEST_F(AppReactTest, RainGivesTheUmbrellaLineOnce) {
  start_english();
  weather("clear");
  end_bubble();
  weather("rain");
  EXPECT_TRUE(wears(app_->outfit(), Prop::Umbrella));
  EXPECT_EQ(app_->bubble_text(), kUmbrellaLine);
  EXPECT_TRUE(app_->bubble_shown());

  end_bubble();
  weather("rain");  // the same weather again: re-evaluated, not said again
  EXPECT_FALSE(app_->bubble_shown());
  weather("clear");  // rain ending is not remarked on
  EXPECT_FALSE(wears(app_->outfit(), Prop::Umbrella));
  EXPECT_FALSE(app_->bubble_shown());
}

TEST_F(AppReactTest, NewPropsChooseTheRemarkInOrder) {
  struct Case {
    const char* spec;
    const char* line;
  };
  const Case cases[] = {
      {"thunder", "Oh no, a thunderstorm!"},  // rain comes with it; thunder wins
      {"snow", "Snow! Finally!"},
      {"cold", "Brrr, it's cold!"},
      {"fog", "Quite foggy today."},
      {"wind", "Whoa, it's windy!"},
  };
  start_english();
  for (const Case& c : cases) {
    // Gives each case the same starting point, so that props left from the case before cannot keep
    // the next ones from counting as new.
    weather("cloudy");
    end_bubble();
    weather(c.spec);
    EXPECT_EQ(app_->bubble_text(), c.line) << c.spec;
    end_bubble();
  }
}

TEST_F(AppReactTest, GermanUmbrellaLine) {
  start_in("de");
  weather("rain");
  EXPECT_EQ(app_->bubble_text(), "Es regnet. Gut, dass ich einen Schirm hab.");
}

TEST_F(AppReactTest, NoRemarkWhileTiredButThePropsChange) {
  start_english();
  app_->set_mood(Mood::Tired, 0, false);
  app_->tick();  // says its mood phrase
  // The mood phrase has to be over first, or the last check would find that bubble and fail.
  end_bubble();
  ASSERT_EQ(app_->mood(), Mood::Tired);
  weather("rain");
  EXPECT_TRUE(wears(app_->outfit(), Prop::Umbrella));
  EXPECT_FALSE(app_->bubble_shown()) << app_->bubble_text();
}

TEST_F(AppReactTest, WeatherModuleOffWithoutSimulationWearsNothing) {
  start_english();
  weather("rain");
  std::string error;
  ASSERT_TRUE(apply_weather_spec(*app_, "", error));
  app_->tick();
  // The whole mask must be zero, which is stricter than a cleared umbrella bit.
  EXPECT_EQ(app_->outfit().props, 0);
}

// --- Music

TEST(ListeningStretchTest, GapsUpTo45SecondsKeepTheStretch) {
  ListeningStretch stretch;
  // The arguments are whether music is heard, whether a reaction is allowed, the genre and the
  // time in ms. Unknown adds no genre bit.
  EXPECT_EQ(stretch.update(true, true, Genre::Unknown, 1000), kSetBDancing);
  EXPECT_EQ(stretch.update(false, true, Genre::Unknown, 21000), 0);  // a 40 s pause
  for (uint32_t t = 41000; t < 181000; t += 1000) stretch.update(true, true, Genre::Rap, t);
  // The long-music bit needs 180000 ms since the start at 1000: 180999 is 179999 ms in and lacks
  // it, 181000 has it. The pause in between did not move the start.
  EXPECT_EQ(stretch.update(true, true, Genre::Rap, 180999), kSetBDancing | kSetBGenre2);
  EXPECT_EQ(stretch.update(true, true, Genre::Metal, 181000),
            kSetBDancing | kSetBLongMusic | kSetBGenre1);
  EXPECT_EQ(stretch.update(true, false, Genre::Rock, 182000), 0);  // may not react
  // Being barred from reacting empties the result but does not end the stretch.
  EXPECT_TRUE(stretch.active);

  // A 46 s pause starts a new stretch.
  EXPECT_EQ(stretch.update(false, true, Genre::Unknown, 228001), 0);
  // 228001 is 46001 ms after the last call with music at 182000, so the limit of 45 s is passed.
  EXPECT_FALSE(stretch.active);
  EXPECT_EQ(stretch.update(true, true, Genre::Rock, 228001), kSetBDancing | kSetBGenre3);
  EXPECT_EQ(stretch.start_ms, 228001u);
}

class AppReactMusicTest : public AppReactTest {
 protected:
  // The title is the only field that differs between calls, so a second call stands for another
  // song on the same player.
  void play(const char* title) {
    PlayerState player;
    player.id = "ha:media_player.kitchen";
    player.state = MusicState::Playing;
    player.title = title;
    player.artist = "Band";
    app_->music().push_player(player, nullptr, sim::millis());
  }
};

TEST_F(AppReactMusicTest, StartOfMusicWakesPutsOnHeadphonesAndComments) {
  start_english();
  Settings settings = app_->settings();
  settings.modules.music = true;
  app_->apply_settings(settings, false);
  end_bubble();
  const uint16_t songs = app_->journal().today.count(JournalCounter::Songs);

  play("One");
  app_->tick();
  const CharacterDef& def = character_or_default("tavik");
  EXPECT_TRUE(one_of(def.music_start_lines.en, app_->bubble_text())) << app_->bubble_text();
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Songs), songs + 1);
  EXPECT_TRUE((app_->current_props().props & (1u << static_cast<uint8_t>(Prop::Music))) != 0);
  EXPECT_TRUE(app_->listening_stretch().active);

  // A change three minutes later falls inside the four-minute gap.
  advance(180000);
  app_->tick();
  // Ends whatever the three minutes brought up. With these ten seconds the songs lie 190 s apart,
  // still under 240 s, so the change is counted but not remarked on.
  end_bubble();
  play("Two");
  app_->tick();
  EXPECT_FALSE(app_->bubble_shown());
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Songs), songs + 2);
}

TEST_F(AppReactMusicTest, PcMusicWakesAndCommentsOnce) {
  start_english();
  app_->set_pc_music(true);
  app_->tick();
  const CharacterDef& def = character_or_default("tavik");
  EXPECT_TRUE(one_of(def.music_start_lines.en, app_->bubble_text())) << app_->bubble_text();
  end_bubble();
  // Five minutes is longer than the four-minute gap between comments, so the silence comes from
  // the music being the same and not from the gap.
  advance(300000);
  app_->tick();
  EXPECT_FALSE(app_->bubble_shown());  // still the same music

  app_->set_pc_music(false);
  app_->tick();
  EXPECT_FALSE((app_->current_props().props & (1u << static_cast<uint8_t>(Prop::Music))) != 0);
}

TEST_F(AppReactMusicTest, BuiltInCommentLinesWithoutCharacterLines) {
  start_english();
  // The built-in character brings its own lists; they come first.
  const CharacterDef& def = character_or_default("tavik");
  EXPECT_TRUE(one_of(def.music_liked_lines.en, App::Steps::music_comment_line(*app_, true)));
}

// --- Idle remarks

TEST_F(AppReactTest, IdleRemarkComesWhenItsTimerIsDue) {
  start_english();
  app_->note_user_input(sim::millis());
  app_->tick();
  // Read before the loop, since firing may give the timer a new due time.
  const uint32_t due = app_->idle_timer().due_ms();
  ASSERT_NE(due, 0u);
  bool said = false;
  uint32_t said_at = 0;
  // One-second steps keep the first tick past the due time less than 1000 ms late, within the 2000
  // allowed below. The loop gives up after 4000 s.
  for (int i = 0; i < 4000 && !said; ++i) {
    advance(1000);
    app_->tick();
    if (app_->bubble_shown()) {
      said = true;
      said_at = sim::millis();
    }
  }
  ASSERT_TRUE(said);
  // The unsigned difference read as signed keeps the order right even if the millisecond counter
  // wraps: a remark 100 ms early gives -100 and fails.
  EXPECT_GE(static_cast<int32_t>(said_at - due), 0);
  EXPECT_LT(said_at - due, 2000u);
  EXPECT_FALSE(app_->bubble_text().empty());
}

// The trick and musing rows take the character's show-off lines and musings;
// the context rows, for which it has none, the built-in lines.
TEST_F(AppReactTest, RemarkRowsTakeTheirOwnLines) {
  start_english();
  const std::vector<std::vector<std::string>> rows = {
      {"Psst, look!", "Look what I can do!", "Shoo shoo, watch this!"},
      {"I wonder if clouds taste of anything.", "When I grow up I'll be a fog.",
       "Do ghosts get goosebumps?", "I blinked three times today. I think.",
       "I wonder what's past the edge of the screen."},
      {"Nice morning, isn't it?", "Morning again! Had breakfast yet?"},
      {"Getting cosy now.", "Long day, wasn't it?"},
      {"Hear the rain? Cosy.", "Good thing we're inside."},
      {"The sun is out!", "Lovely weather today."},
      {"Brr, it's cold out there. Nice in here.", "Wrap up warm if you go out!"},
      {"Uhm … nice here."},
  };
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    // Repeated draws let a row with several lines show more than one. A stray line fails the test;
    // a listed line that never turns up does not.
    for (int draw = 0; draw < 12; ++draw) {
      const char* line = App::Steps::remark_line(*app_, row);
      ASSERT_NE(line, nullptr) << row;
      EXPECT_THAT(rows[static_cast<size_t>(row)], ::testing::Contains(std::string(line)))
          << "row " << row;
    }
  }
  // The rows above run from 0 to 7, so 8 is the first index past the end.
  EXPECT_EQ(App::Steps::remark_line(*app_, 8), nullptr);
}

}  // namespace
}  // namespace vormelind
