/*
 * Checks how a recognised voice intent turns into a spoken answer and a change in the app, and
 * which names are offered to the recogniser. Most tests build an intent with asked() and hand it
 * straight to App::Steps::answer_voice_intent(), then read the bubble and the part that was to
 * change. One test takes the longer way: audio goes through VoiceClient to a fake transport, and
 * the tick collects the reply. The last tests call the functions that list entities and characters
 * without starting an app.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_steps.h"
#include "app_fixture.h"
#include "app/voice/voice_entities.h"

namespace vormelind {
namespace {

// A helper that takes every turn and answers it with the body it was given.
class AnsweringTransport : public VoiceTransport {
 public:
  bool available() override { return true; }
  bool start(std::string_view, std::string_view, std::string_view) override { return accept; }
  bool feed(const int16_t*, uint32_t) override { return true; }
  void finish() override { finished = true; }
  void abort() override {}
  bool start_check(std::string_view) override { return false; }
  bool poll(VoiceHttpResult& out) override {
    // One finish() gives one answer: the flag is cleared here, so later polls report nothing until
    // another turn is finished.
    if (!finished) return false;
    finished = false;
    out.status = 200;
    out.body = body;
    return true;
  }

  // Set to false to make start() refuse a turn.
  bool accept = true;
  bool finished = false;
  std::string body;
};

VoiceIntent asked(const char* word, const char* entity = "") {
  VoiceIntent intent;
  intent.intent = word;
  intent.entity_id = entity;
  return intent;
}

TEST_F(AppTest, VoiceAnswerIsSaidWithTheAppsClock) {
  start();
  App::Steps::answer_voice_intent(*app_, asked("time.now"));
  EXPECT_TRUE(app_->bubble_shown());
  EXPECT_EQ(app_->bubble_text(), "It's 14:05.");
  // No time has been advanced since the start, so the bubble's end is the start time plus its 6500
  // ms.
  EXPECT_EQ(app_->bubble_until(), kStartMs + 6500);
}

TEST_F(AppTest, VoiceVolumeChangeIsAppliedAndStored) {
  start();
  // Sound must be on beforehand, or the mute below would prove nothing.
  ASSERT_TRUE(app_->settings().sound);
  App::Steps::answer_voice_intent(*app_, asked("volume.mute"));
  EXPECT_FALSE(app_->settings().sound);
  // Looks for the exact text in the stored file, including the space after the colon, so it
  // depends on how the settings are written out.
  EXPECT_NE(stored("settings").find("\"sound\": false"), std::string::npos);
  EXPECT_EQ(app_->bubble_text(), "Okay, I'll be quiet.");
}

TEST_F(AppTest, VoiceSwitchesOnlyTheAllowedEntity) {
  start();
  Settings next = app_->settings();
  next.modules.home_assistant = true;
  // Only the fan is on the list. The heater is just as well known to the service, so a refusal can
  // only come from the list.
  next.voice.entities = {"switch.fan"};
  app_->apply_settings(next, false);
  HaEntity fan;
  fan.entity_id = "switch.fan";
  fan.name = "Fan";
  fan.state = "off";
  HaEntity heater = fan;
  heater.entity_id = "switch.heater";
  heater.name = "Heater";
  app_->home_assistant().inject_state(fan, kStartMs);
  app_->home_assistant().inject_state(heater, kStartMs);

  App::Steps::answer_voice_intent(*app_, asked("ha.turn_on", "switch.heater"));
  EXPECT_EQ(app_->bubble_text(), "I'm not allowed to switch that.");
  // A refused request must not touch the state either, not just say no.
  EXPECT_EQ(app_->home_assistant().entity("switch.heater")->state, "off");

  App::Steps::answer_voice_intent(*app_, asked("ha.turn_on", "switch.fan"));
  EXPECT_EQ(app_->bubble_text(), "Fan: on!");
  EXPECT_EQ(app_->home_assistant().entity("switch.fan")->state, "on");
}

TEST_F(AppTest, VoiceReachesTheMusicOnlyWithTheModuleOn) {
  start();
  PlayerState player;
  player.id = "ha:media_player.kitchen";
  player.state = MusicState::Playing;
  player.capabilities = kCanPlayPause;
  app_->music().push_player(player, nullptr, kStartMs);
  App::Steps::answer_voice_intent(*app_, asked("music.pause"));
  // A player is there and playing, yet the module switch is checked first.
  EXPECT_EQ(app_->bubble_text(), "No music is set up.");

  Settings next = app_->settings();
  next.modules.music = true;
  app_->apply_settings(next, false);
  // The player is pushed again because the first push came while the module was off.
  app_->music().push_player(player, nullptr, kStartMs);
  // No timer has been set in this test, so the request to pause goes to the playing music instead.
  App::Steps::answer_voice_intent(*app_, asked("timer.pause"));
  EXPECT_EQ(app_->bubble_text(), "Music paused.");
  EXPECT_EQ(app_->music().now_playing.state, MusicState::Paused);
}

TEST_F(AppTest, FinishedTurnIsAnsweredInTheTick) {
  AnsweringTransport transport;
  transport.body = R"({"intent":"time.now"})";
  voice_transport_ = &transport;
  start();
  VoiceClient& voice = app_->voice();

  voice.start_turn("http://helper", "en", "", -120.0f, kStartMs);
  const int16_t block[256] = {};
  // Eight blocks of 256 samples, 16 ms apart, which is 16 kHz. They cover 128 ms, the time at
  // which listening is finished below.
  for (uint32_t i = 0; i < 8; ++i) voice.feed(block, 256, -20.0f, false, kStartMs + i * 16);
  voice.finish_listening(kStartMs + 128);
  // The answer is fetched and spoken within the tick; until then the finished turn has no visible
  // effect.
  app_->tick();
  EXPECT_EQ(app_->bubble_text(), "It's 14:05.");

  // The transport now refuses the turn, and the next tick says so in the bubble.
  transport.accept = false;
  voice.start_turn("http://helper", "en", "", -120.0f, kStartMs);
  app_->tick();
  EXPECT_EQ(app_->bubble_text(), "Hold on, still on the last one.");
}

TEST(VoiceEntities, ControllableIdsOnceWithSpokenNames) {
  Settings settings;
  // Holds a duplicate, a sensor and an id with a capital letter. Of the five, only the desk lamp,
  // once, and the scene remain, in the order of the settings.
  settings.voice.entities = {"light.desk_lamp", "sensor.outside", "light.desk_lamp", "Light.x",
                             "scene.movie"};
  HaService home_assistant;
  EXPECT_TRUE(collect_voice_entities(settings, home_assistant).empty());

  settings.modules.home_assistant = true;
  HaEntity movie;
  movie.entity_id = "scene.movie";
  movie.name = "Movie night";
  home_assistant.inject_state(movie, 0);
  const NameList entities = collect_voice_entities(settings, home_assistant);
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0].id, "light.desk_lamp");
  // The service does not know this entity, so its name is made from the id: the part after the
  // dot, with the underscore as a space. The scene has a name there and keeps it.
  EXPECT_EQ(entities[0].name, "desk lamp");
  EXPECT_EQ(entities[1].name, "Movie night");
}

TEST(VoiceEntities, CharactersInTheAnswerLanguage) {
  // The argument true asks for the German names.
  const NameList german = voice_characters(true);
  ASSERT_FALSE(german.empty());
  EXPECT_EQ(german[0].id, "tavik");
  EXPECT_FALSE(german[0].name.empty());
}

}  // namespace
}  // namespace vormelind
