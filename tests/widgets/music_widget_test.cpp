/*
 * Runs the music tile against a real music service and a hand-set clock. play() pushes the player
 * record into the service, and the tile picks it up at its next update; run() moves time and
 * updates the tile together. Taps travel the other way, from the pointer through the tile's
 * buttons into the service, where the tests read the result.
 */
#include "widgets/music_widget.h"

#include <gtest/gtest.h>

#include "music/music_service.h"
#include "tile_fixture.h"
#include "widgets/tile_types.h"

namespace {

using vormelind::MusicState;
using vormelind::WidgetSize;

class MusicWidgetTest : public TileFixture {
 public:
  MusicWidgetTest() {
    vormelind::register_tile_types();  // the idle clock is made by type
    sources_.music = &music_;
    sources_.time = &time_source_;
    // Hour 9 and minute 5 are the "09:05" that clock_shows() looks for. It is set before any
    // build, since the clock needs a valid time.
    time_source_.set(2028, 3, 5, 0, 9, 5);
    vormelind::MusicSettings settings;
    settings.enabled = true;
    settings.ha_enabled = true;
    music_.apply_settings(settings, now_ms_);
    player_.id = "ha:media_player.kitchen";
    player_.name = "Kitchen";
    player_.title = "Long Song";
    player_.artist = "Band";
    player_.duration_s = 3725;
    player_.position_s = 0;
    player_.volume = 40;
    // Skipping tracks is left out, which the test of the dimmed button relies on.
    player_.capabilities = vormelind::kCanPlayPause | vormelind::kCanVolumeSet;
  }

  // Hands the service the new state but does not touch the tile; a test that wants the change seen
  // at this very moment calls update() itself.
  void play(MusicState state) {
    player_.state = state;
    music_.push_player(player_, nullptr, now_ms_);
  }
  // Steps the tile once a second, as a loop would, for `seconds`.
  void run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 1000) {
      // The last step is shortened to what is left, so run(1500) moves 1000 and then 500 ms and
      // never overshoots.
      advance(std::min<uint32_t>(1000, ms - t));
      tile_->update(now_ms_);
    }
  }
  bool clock_shows() const { return shows("09:05"); }

  vormelind::MusicService music_;
  vormelind::PlayerState player_;
};

TEST_F(MusicWidgetTest, ThePositionRunsOnTheHourClock) {
  play(MusicState::Playing);
  build(vormelind::make_music_widget(), WidgetSize::Full);
  EXPECT_TRUE(shows("1:02:05"));
  EXPECT_TRUE(shows("0:00"));
  EXPECT_TRUE(shows("Kitchen"));
  EXPECT_TRUE(shows("40 %"));
  // Nothing is pushed during these 65 s, so the position has to advance with time alone: 65 s is
  // 1:05.
  run(65000);
  EXPECT_TRUE(shows("1:05"));
  EXPECT_FALSE(clock_shows());
}

TEST_F(MusicWidgetTest, TheIdleClockComesAfterTenSecondsAndGoesWithTheMusic) {
  play(MusicState::Playing);
  build(vormelind::make_music_widget(), WidgetSize::Small);
  EXPECT_TRUE(shows("Long Song"));
  play(MusicState::Paused);
  // Lets the tile meet the pause now rather than a second into run(), so the 9 s and the further 1
  // s add up to exactly 10 s.
  tile_->update(now_ms_);
  run(9000);
  EXPECT_FALSE(clock_shows());
  EXPECT_TRUE(shows("Paused"));
  run(1000);  // 10 s after the stop
  EXPECT_TRUE(clock_shows());
  EXPECT_FALSE(shows("Long Song"));
  play(MusicState::Playing);
  tile_->update(now_ms_);
  EXPECT_FALSE(clock_shows());
  EXPECT_TRUE(shows("Long Song"));
  // Stopping again for less than 10 s never shows the clock.
  play(MusicState::Paused);
  run(9000);
  play(MusicState::Playing);
  run(5000);
  EXPECT_FALSE(clock_shows());
}

TEST_F(MusicWidgetTest, BuiltWhileSilentItIsAClockUnlessToldOtherwise) {
  // No player has been pushed, so the tile starts in silence and shows the clock without waiting.
  build(vormelind::make_music_widget(), WidgetSize::Small);
  EXPECT_TRUE(clock_shows());
  build(vormelind::make_music_widget(), WidgetSize::Small, R"({"clock_when_idle":false})");
  // Six times the 10 s limit, so a clock that was merely late would show up here.
  run(60000);
  EXPECT_FALSE(clock_shows());
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"No music", "No source yet"}));
}

TEST_F(MusicWidgetTest, ButtonsSendTheirCommands) {
  play(MusicState::Playing);
  build(vormelind::make_music_widget(), WidgetSize::Full);
  tap(160, 386);  // play/pause
  EXPECT_EQ(music_.now_playing.state, MusicState::Paused);
  EXPECT_TRUE(shows("Kitchen · paused"));
  tap(250, 72);  // volume up
  EXPECT_GT(music_.now_playing.volume, 40);
  // The exact step is left open; the old text being gone proves the label followed the new volume.
  EXPECT_FALSE(shows("40 %"));
  // A drag of 20 px is no tap.
  press(160, 386);
  move(170, 386);
  move(180, 386);
  release();
  // The player was paused by the first tap, so a drag mistaken for a tap would have set it playing
  // again.
  EXPECT_EQ(music_.now_playing.state, MusicState::Paused);
}

TEST_F(MusicWidgetTest, AButtonThePlayerCannotUseIsDimmedAndDeaf) {
  play(MusicState::Playing);
  build(vormelind::make_music_widget(), WidgetSize::Full);
  // Finds the button by its place as the last child of the tile's root; an object added after it
  // would be picked instead.
  const ui::Object* next = slot_->child(0)->child(slot_->child(0)->child_count() - 1);
  // 102 of 255 is 40 % opacity.
  EXPECT_EQ(next->opa(), 102);
  const std::string title = music_.now_playing.title;
  tap(260, 386);
  EXPECT_EQ(music_.now_playing.title, title);
  EXPECT_EQ(music_.now_playing.state, MusicState::Playing);
}

}  // namespace
