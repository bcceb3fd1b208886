/*
 * Feeds sound events straight into App::Steps::react_to_sound, without a microphone signal, and
 * checks the bubble, the record of the last event and the sleep state that follow. The test clock
 * stands still between steps, so end times can be compared exactly. The last test instead switches
 * the microphone through the settings and a tick.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_steps.h"
#include "app_fixture.h"

namespace vormelind {
namespace {

// Starts without storage and sets the language to English, because the tests compare the spoken
// lines word for word.
class AppEarsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start(false);
    Settings next = app_->settings();
    next.language = "en";
    app_->apply_settings(next, false);
  }
  uint32_t now() const { return sim::millis(); }
};

TEST_F(AppEarsTest, KnockAnswersAndIsRecorded) {
  App::Steps::react_to_sound(*app_, SoundEvent::Knock, now());
  EXPECT_EQ(app_->bubble_text(), "Yes?");
  EXPECT_EQ(app_->bubble_until(), now() + App::kKnockLineMs);
  EXPECT_TRUE(app_->skip_mood_phrase());
  EXPECT_EQ(app_->last_sound_event(), SoundEvent::Knock);
  EXPECT_EQ(app_->last_sound_event_time(), now());
}

// A sleeper startles without waking; a knock wakes it as any wake does,
// and says nothing more.
TEST_F(AppEarsTest, AKnockWakesASleeperAsAnyWakeDoes) {
  // Thirty idle minutes by day bring sleep; 31 go safely past that.
  for (int minute = 0; minute < 31; ++minute) {
    sim::advance_test_clock(60000);
    app_->tick();
  }
  ASSERT_TRUE(app_->sleep().asleep);
  ASSERT_TRUE(app_->mood_engine().asleep());
  App::Steps::react_to_sound(*app_, SoundEvent::Startle, now());
  EXPECT_TRUE(app_->sleep().asleep);

  sim::advance_test_clock(1000);
  ::testing::internal::CaptureStderr();
  App::Steps::react_to_sound(*app_, SoundEvent::Knock, now());
  // The exact text also fixes the order: the knock is logged before the waking.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ears: knock\nsleep: woke up (sound)\n");
  EXPECT_FALSE(app_->sleep().asleep);
  EXPECT_FALSE(app_->mood_engine().asleep());
  EXPECT_TRUE(app_->just_woke());
  EXPECT_EQ(app_->wake_time(), now());
  EXPECT_EQ(app_->sleep().last_activity_ms, now());
  EXPECT_FALSE(app_->bubble_shown());
}

TEST_F(AppEarsTest, StartleSaysEekUnlessABubbleShows) {
  App::Steps::react_to_sound(*app_, SoundEvent::Startle, now());
  EXPECT_EQ(app_->bubble_text(), "Eek!");
  EXPECT_EQ(app_->bubble_until(), now() + App::kStartleLineMs);

  // say replaces the "Eek!" still showing, whereas the startle after it must leave "busy"
  // standing.
  app_->say("busy", 9000);
  App::Steps::react_to_sound(*app_, SoundEvent::Startle, now());
  EXPECT_EQ(app_->bubble_text(), "busy");
}

TEST_F(AppEarsTest, NightBlocksTheAnswersButNotTheRecord) {
  sim::sim_options().hour = 23;
  advance(300);  // the clock is read again after 250 ms
  app_->tick();
  ASSERT_EQ(app_->current_hour(), 23);
  App::Steps::react_to_sound(*app_, SoundEvent::Knock, now());
  App::Steps::react_to_sound(*app_, SoundEvent::Startle, now());
  App::Steps::react_to_sound(*app_, SoundEvent::MusicStart, now());
  EXPECT_FALSE(app_->bubble_shown());
  // None of the three events was answered, yet the latest one is on record.
  EXPECT_EQ(app_->last_sound_event(), SoundEvent::MusicStart);
}

TEST_F(AppEarsTest, MusicGreetingAtMostEveryTenMinutes) {
  App::Steps::react_to_sound(*app_, SoundEvent::MusicStart, now());
  EXPECT_EQ(app_->bubble_text(), "Ooh, music!");
  // One millisecond past the line's length, so that the tick takes the bubble away.
  advance(static_cast<int32_t>(App::kMusicLineMs) + 1);
  app_->tick();
  ASSERT_FALSE(app_->bubble_shown());

  // Works back to the moment of the greeting, as the clock has moved by kMusicLineMs + 1 since.
  // The next step then lands exactly on the end of the gap, which still blocks; one millisecond
  // more lets the greeting through.
  const uint32_t greeted = now() - App::kMusicLineMs - 1;
  advance(static_cast<int32_t>(greeted + App::kMusicGreetingGapMs - now()));
  app_->tick();
  App::Steps::react_to_sound(*app_, SoundEvent::MusicStart,
                             now());  // exactly ten minutes: still blocked
  EXPECT_FALSE(app_->bubble_shown());
  advance(1);
  App::Steps::react_to_sound(*app_, SoundEvent::MusicStart, now());
  EXPECT_TRUE(app_->bubble_shown());
}

TEST_F(AppEarsTest, BeatsAreNotRecordedAsTheLastEvent) {
  App::Steps::react_to_sound(*app_, SoundEvent::Heard, now());
  // The time passed in is 5 ms ahead of the clock, which shows that the nod takes its time from
  // the argument.
  App::Steps::react_to_sound(*app_, SoundEvent::Beat, now() + 5);
  EXPECT_EQ(app_->last_sound_event(), SoundEvent::Heard);
  EXPECT_EQ(app_->last_nod_time(), now() + 5);
  EXPECT_FALSE(app_->bubble_shown());
}

TEST_F(AppEarsTest, EarsSwitchTheMicrophone) {
  app_->tick();
  EXPECT_FALSE(app_->mic_on());
  Settings next = app_->settings();
  next.audio.ears = true;
  next.audio.ear_sensitivity = 100;
  app_->apply_settings(next, false);
  // The microphone follows the setting at the tick.
  app_->tick();
  EXPECT_TRUE(app_->mic_on());
  EXPECT_FLOAT_EQ(app_->ears().threshold_offset(), 10.0f);
  next.audio.ears = false;
  app_->apply_settings(next, false);
  app_->tick();
  EXPECT_FALSE(app_->mic_on());
  // No audio is pumped in this test, so switching on and off alone must not count a frame.
  EXPECT_EQ(app_->ears().frames_seen(), 0u);
}

}  // namespace
}  // namespace vormelind
