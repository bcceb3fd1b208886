/*
 * Plays scenes of the character's life on a running App: idle minutes until it sleeps, what wakes
 * it or keeps it awake, how it answers taps, strokes and songs, and when adult scenes may run. A
 * touch sets sounds, clips and bubbles at once, while the mood follows in a later tick, so the
 * tests tick before they look at it. The stopped clock lets a test jump by minutes, or by 2^31 ms
 * to check times that lie half a turn of the 32-bit clock back. Captured stderr pins the exact log
 * lines, and an empty capture proves that nothing was logged.
 */
#include <string>
#include <vector>

#include "app/app_steps.h"
#include "app_fixture.h"
#include "character/character_registry.h"
#include "character/sound/sound_engine.h"
#include "core/journal_texts.h"
#include "platform/audio_service.h"
#include "core/ha_transport.h"
#include "ui/input_device.h"

namespace vormelind {
namespace {

constexpr uint32_t kMinuteMs = 60000;

// The App picks one line of a row, so a test can ask only that the text is among them. It compares
// contents, not pointers, and an empty row matches nothing.
bool one_of(std::span<const char* const> lines, const std::string& text) {
  for (const char* line : lines) {
    if (text == line) return true;
  }
  return false;
}

// A started App whose character view has its character, as the shell gives
// it; every touch starts with an empty sound queue.
class AppLifeTest : public AppTest {
 protected:
  // Starts without storage, so the journal is always fresh and the first tap would bring the
  // greeting. Tests that look at the ordinary answer to a tap pass false for it. The tick at the
  // end lets the settings take effect before the test begins.
  void start_life(bool greeting = true, bool adult = false) {
    start(false);
    Settings settings = app_->settings();
    settings.memory.greeting = greeting;
    settings.adult.enabled = adult;
    app_->apply_settings(settings, false);
    app_->tick();
  }

  // Does not move the clock, so the test decides how quickly taps follow each other. With hit
  // false the tap lands on no body part.
  void tap(int32_t x, int32_t y, bool hit = true) {
    sound_engine().stop_all();
    app_->on_touch(false, hit, x, y);
  }

  void stroke() {
    sound_engine().stop_all();
    app_->on_touch(true, false, 0, 0);
  }

  // Steps the clock a minute at a time, ticking after each step.
  void idle_minutes(int minutes) {
    for (int i = 0; i < minutes; ++i) {
      advance(kMinuteMs);
      app_->tick();
    }
  }

  const CharacterTraits& traits() const { return *default_character().traits; }
};

TEST_F(AppLifeTest, FallsAsleepAfterThirtyIdleMinutesByDay) {
  sim::sim_options().minute = 0;
  start_life();
  testing::internal::CaptureStderr();
  idle_minutes(29);
  EXPECT_FALSE(app_->sleep().asleep);
  // The thirtieth minute tips it over: 29 are not enough.
  idle_minutes(1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "sleep: fell asleep (nobody around for 30 min)\n");
  EXPECT_TRUE(app_->sleep().asleep);
  EXPECT_EQ(app_->mood(), Mood::Asleep);
  // A sleeping character says nothing.
  app_->say("Hello", 4500);
  // The call is dropped while the character sleeps.
  EXPECT_FALSE(app_->bubble_shown());
}

TEST_F(AppLifeTest, FallsAsleepAfterFiveMinutesAtNight) {
  sim::sim_options().hour = 23;
  sim::sim_options().minute = 30;
  start_life();
  // Turning tired plays a clip, which keeps the character awake meanwhile.
  for (int i = 0; i < 10; ++i) {
    advance(1000);
    app_->tick();
  }
  // A clip still playing would put off the start of the idle time, and the five minutes below
  // would fall short.
  ASSERT_EQ(app_->busy_reason(sim::millis()), 0);
  testing::internal::CaptureStderr();
  idle_minutes(5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "sleep: fell asleep (nobody around for 5 min)\n");
}

TEST_F(AppLifeTest, ARunningTimerKeepsTheCharacterAwakeAndWakesIt) {
  start_life();
  idle_minutes(30);
  ASSERT_TRUE(app_->sleep().asleep);
  testing::internal::CaptureStderr();
  // Started while the character sleeps, so this must wake it as well as keep it awake; the log may
  // hold the waking and nothing after it.
  app_->timer().toggle(sim::millis());
  app_->tick();
  idle_minutes(9);  // the ten-minute timer still runs
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "sleep: woke up (timer)\n");
  EXPECT_FALSE(app_->sleep().asleep);
}

// Music keeps the character awake whoever hears it: a player of the music
// service, the ears (with "ears" on), or the computer's own output. Each
// alone, with a minute of the clock at a time; once it stops, the idle time
// counts from then.
class AppKeptAwakeTest : public AppLifeTest {
 protected:
  enum class Source { Player, Ears, Computer };

  // The music helper: every request is answered with one player.
  struct Helper final : HaTransport {
    std::string state = "paused";
    bool running = false;
    HaHttpRequest request;
    bool available() override { return true; }
    // Takes one request at a time: a second is refused until poll has answered the first.
    bool start(const HaHttpRequest& started) override {
      if (running) return false;
      request = started;
      running = true;
      return true;
    }
    // Answers at the first poll after a start, and clears running first so that the next request
    // is accepted.
    bool poll(HaHttpResult& result) override {
      if (!running) return false;
      running = false;
      // The state is read here and not in start, so a change made by play reaches even a request
      // already under way.
      result = {200, R"({"version":1,"players":[{"id":"1","state":")" + state +
                         R"(","title":"Song","artist":"Band"}]})", ""};
      request.deliver_body(result);
      return true;
    }
  };

  // The microphone signal belongs to the simulator and not to the App, so left on it would carry
  // over into the next test.
  void TearDown() override {
    sim::set_mic_signal(MicSignal::Off);
    AppLifeTest::TearDown();
  }

  // Repeats the fixture's start because that one has no way to pass a music transport. Of the
  // three sources just the chosen one is set up, so that it alone can keep the character awake.
  void start_with(Source source) {
    display_.set_buffer(pixels_.data(), kCanvasWidth, kCanvasHeight);
    app_->set_display(&display_);
    AppPorts ports;
    ports.seed = 7;
    ports.music = &transport_;
    app_->start(ports);
    Settings settings = app_->settings();
    settings.memory.greeting = false;
    // The player needs the module on together with an address and a token. The helper gives the
    // same kind of answer whatever they say.
    if (source == Source::Player) {
      settings.modules.music = true;
      settings.music.discord_url = "http://127.0.0.1:5005";
      settings.music.discord_token = "helper-secret";
    }
    // Off for the other rows, so that the microphone cannot stand in for their source.
    settings.audio.ears = source == Source::Ears;
    app_->apply_settings(settings, false);
    app_->tick();
  }

  void play(Source source, bool on) {
    transport_.state = on ? "playing" : "paused";
    if (source == Source::Ears) sim::set_mic_signal(on ? MicSignal::Music : MicSignal::Quiet);
    if (source == Source::Computer) app_->set_pc_music(on);
  }

  // One step of the clock; half a second of what the microphone hears
  // arrives before the tick.
  void step(uint32_t ms) {
    advance(static_cast<int32_t>(ms));
    // The same amount of audio arrives however long the step is, so in steps of a minute the ears
    // get half a second of sound per minute.
    sim::pump_audio(512);
    app_->tick();
  }

  Helper transport_;
};

TEST_F(AppKeptAwakeTest, MusicOfEachSourceKeepsTheCharacterAwake) {
  const struct {
    const char* name;
    Source source;
  } rows[] = {{"a player of the music service", Source::Player},
              {"the ears, with ears on", Source::Ears},
              {"music the computer plays", Source::Computer}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Run by hand to give each row a new data folder and the clock's starting time. The App is
    // replaced in between, after the old folder has gone and before the new start. The framework's
    // own TearDown then closes the last row.
    TearDown();
    app_ = std::make_unique<App>();
    SetUp();
    start_with(row.source);
    play(row.source, true);
    // 40 steps of 512 ms are 20480 ms.
    for (int i = 0; i < 40; ++i) step(512);  // heard for twenty seconds
    // Makes sure the music has been noticed; otherwise the long wait below would test nothing.
    ASSERT_NE(app_->busy_reason(sim::millis()), 0);
    testing::internal::CaptureStderr();
    // 45 minutes, well past the 30 that would bring sleep without music.
    for (int minute = 0; minute < 45; ++minute) step(kMinuteMs);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("fell asleep"), std::string::npos) << log;
    EXPECT_FALSE(app_->sleep().asleep);
    EXPECT_TRUE(app_->may_dance());

    play(row.source, false);
    // 20 steps of 512 ms, about ten seconds, give the source time to notice the silence. The idle
    // time is measured from the end of them.
    for (int i = 0; i < 20; ++i) step(512);  // it stops
    const uint32_t stopped_ms = sim::millis();
    EXPECT_EQ(app_->busy_reason(stopped_ms), 0);
    while (!app_->sleep().asleep && sim::millis() - stopped_ms < 40 * kMinuteMs) step(kMinuteMs);
    EXPECT_TRUE(app_->sleep().asleep);
    // The loop moves in whole minutes, so the two bounds together allow exactly 30. Falling asleep
    // at once when the music ends would fail the first, and an idle time that starts late would
    // fail the second.
    EXPECT_GE(sim::millis() - stopped_ms, 30 * kMinuteMs);
    EXPECT_LT(sim::millis() - stopped_ms, 31 * kMinuteMs);
  }
}

TEST_F(AppLifeTest, SwitchingSleepOffWakesWithoutAWokeUpLine) {
  start_life();
  idle_minutes(30);
  ASSERT_TRUE(app_->sleep().asleep);
  testing::internal::CaptureStderr();
  Settings settings = app_->settings();
  settings.mood.sleep = false;
  app_->apply_settings(settings, false);
  app_->tick();
  // Switching off has a line of its own, which takes the place of the usual waking line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "sleep: switched off\n");
  idle_minutes(1);  // the change of mood waits a moment
  EXPECT_NE(app_->mood(), Mood::Asleep);
}

// This edition never dreams: the sleeping character shows no dream, and a
// tap wakes it.
TEST_F(AppLifeTest, SleepsWithoutDreamingAndWakesOnATap) {
  start_life();
  idle_minutes(30);
  ASSERT_TRUE(app_->sleep().asleep);
  idle_minutes(20);
  // Still -1 after twenty more minutes asleep.
  EXPECT_EQ(app_->dream_index(), -1);
  EXPECT_FALSE(app_->dream_ready());

  testing::internal::CaptureStderr();
  tap(20, 40);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "sleep: woke up (touch)\n");
  // The touch itself ends the sleep and sets the wake time; the mood leaves Asleep with the tick
  // below.
  EXPECT_FALSE(app_->sleep().asleep);
  EXPECT_TRUE(app_->just_woke());
  EXPECT_EQ(app_->wake_time(), sim::millis());
  app_->tick();
  EXPECT_NE(app_->mood(), Mood::Asleep);

  testing::internal::CaptureStderr();
  tap(20, 40);  // awake: no second line
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Kept outside the test because the read callback captures nothing and has to find it here.
ui::PointerData pointer_state;

TEST_F(AppLifeTest, PressingThePointerWakesTheCharacter) {
  start_life();
  ui::InputDevice& pointer = runtime_.create_input_device(display_);
  pointer.set_read_callback([](ui::InputDevice&, ui::PointerData& data) { data = pointer_state; });
  app_->set_pointer(&pointer);
  idle_minutes(30);
  ASSERT_TRUE(app_->sleep().asleep);

  testing::internal::CaptureStderr();
  pointer_state = {{200, 300}, true};
  // The press takes two steps: read copies the state into the device, and the next tick notices
  // it.
  pointer.read();
  app_->tick();
  app_->tick();  // held: not a new press
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "sleep: woke up (touch)\n");
  // Released and read once more, so that the shared state does not stay pressed.
  pointer_state.pressed = false;
  pointer.read();
}

TEST_F(AppLifeTest, FirstTapOfAFreshStartSaysTheGreeting) {
  start_life();
  tap(0, 0, false);
  JournalNote first;
  first.first_visit = true;
  first.greeting = GreetingKind::First;
  // Worked out with an empty time although the App's clock stands at 14:05, so the test counts on
  // the first greeting not depending on the hour.
  const char* greeting = greeting_text(first, LocalTime{}, 0, false, 0);
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(app_->bubble_text(), greeting);
  EXPECT_EQ(app_->last_sound(), SoundId::Greeting);
  // The tap is counted although it was answered with a greeting; slot 0 holds the taps.
  EXPECT_EQ(app_->journal().today.counters[0], 1u);
}

// Awake, no greeting due, outside focus work: each body part plays its clip
// and sound and answers with a line of its petting row.
TEST_F(AppLifeTest, TapOnEachZoneGivesThatPartsReaction) {
  start_life(false);
  // One row for each body part: a point inside it, the clip and sound it must start, and the row
  // of trait_lines its answer is taken from.
  struct Case {
    const char* part;
    int32_t x, y;
    int clip;
    SoundId sound;
    int row;
  };
  const Case cases[] = {
      {"head", 20, 40, 41, SoundId::Purr, 0},
      {"tummy", 30, 58, 42, SoundId::Giggle, 1},
      {"hem", 30, 72, 43, SoundId::Startle, 2},
      {"hand", 10, 56, 44, SoundId::Greeting, 3},
  };
  for (const Case& c : cases) {
    advance(10000);  // not a quick tap
    app_->tick();
    tap(c.x, c.y);
    EXPECT_EQ(app_->view().animator().one_shot(), c.clip) << c.part;
    EXPECT_EQ(app_->last_sound(), c.sound) << c.part;
    EXPECT_TRUE(one_of(traits().trait_lines[c.row].en, app_->bubble_text())) << c.part;
    EXPECT_EQ(app_->bubble_until(), sim::millis() + 4500) << c.part;
  }

  // Outside every zone: a hop, a chirp and a bond phrase or a tap line.
  advance(10000);
  app_->tick();
  tap(0, 0, false);
  EXPECT_EQ(app_->last_sound(), SoundId::Chirp);
  EXPECT_TRUE(app_->bubble_shown());
}

// Taps 100 ms apart: the first two get the head's usual reaction, the third a protest with line
// row 4, the fourth and fifth the stronger one with row 5.
TEST_F(AppLifeTest, QuickTapsProtest) {
  start_life(false);
  for (int i = 0; i < 5; ++i) {
    advance(100);
    tap(20, 40);
    if (i < 2) {
      EXPECT_EQ(app_->view().animator().one_shot(), 41) << i;
      continue;
    }
    const bool third = i == 2;
    // The clip in the traits is one higher than the number one_shot reports, hence the - 1.
    EXPECT_EQ(app_->view().animator().one_shot(),
              (third ? traits().pestered_clip : traits().fed_up_clip) - 1)
        << i;
    EXPECT_EQ(app_->last_sound(), third ? SoundId::Hey : SoundId::Huff) << i;
    EXPECT_TRUE(one_of(traits().trait_lines[third ? 4 : 5].en, app_->bubble_text())) << i;
    // A protest stays up for 2500 ms, shorter than the 4500 of a petting answer.
    EXPECT_EQ(app_->bubble_until(), sim::millis() + 2500) << i;
  }
}

TEST_F(AppLifeTest, StrokeStartsAHappySpellAndGiggles) {
  start_life(false);
  advance(1000);
  stroke();
  EXPECT_EQ(app_->last_sound(), SoundId::Giggle);
  EXPECT_EQ(app_->journal().today.counters[1], 1u);
  // A stroke is no tap, so it must not bring the protests closer.
  EXPECT_EQ(app_->quick_taps().count, 0);
  // A new journal's bond of 0 makes happy spells 85 % as long.
  const uint32_t spell = app_->mood_engine().happy_until() - sim::millis();
  // The length is checked as a range: 18000 / 100 * 85 = 15300 ms up to 30000 / 100 * 85 = 25500
  // ms. Dividing first loses nothing, as both are multiples of 100.
  EXPECT_GE(spell, 18000u / 100 * 85);
  EXPECT_LE(spell, 30000u / 100 * 85);
  app_->tick();
  EXPECT_EQ(app_->mood(), Mood::Happy);
}

TEST_F(AppLifeTest, SulkyCharacterHuffsAtTapsUntilCheeredUp) {
  start_life(false);
  app_->set_mood(Mood::Sulky, 0, false);
  app_->tick();
  ASSERT_EQ(app_->mood(), Mood::Sulky);
  // Three taps this quick would bring the pestered clip from a character in another mood; a sulky
  // one must not show it.
  for (int i = 0; i < 3; ++i) {
    advance(100);
    tap(0, 0, false);
    EXPECT_NE(app_->view().animator().one_shot(), traits().pestered_clip - 1) << i;
  }
}

TEST_F(AppLifeTest, ATouchEndsTheFocus) {
  start_life(false);
  App::Steps::set_focus(*app_, true, "Timer");
  app_->tick();
  EXPECT_EQ(app_->mood(), Mood::Waiting);
  tap(0, 0, false);
  // The tap clears the focus and its owner at once, while the mood leaves Waiting only with the
  // next tick.
  EXPECT_FALSE(app_->focus_on());
  EXPECT_EQ(app_->focus_owner(), "");
  app_->tick();
  EXPECT_NE(app_->mood(), Mood::Waiting);
}

TEST_F(AppLifeTest, FourQuickTapsRunThePokeStepsWithAdultScenesOn) {
  // The greeting is on as well, yet the first tap already gets a poke step, so the scene goes
  // before it.
  start_life(true, true);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 4; ++i) {
    // A second apart still counts as quick. The four taps walk through clips 76 to 79.
    advance(1000);
    app_->tick();
    tap(20, 40);
    EXPECT_EQ(app_->view().animator().one_shot(), 76 + i) << i;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "adult: poke (step)\nadult: poke (step)\nadult: poke (step)\n"
            "adult: poke (last step)\n");
  // The last step starts a cool-down of 600000 ms for scene 3: one millisecond earlier it is
  // refused, at the end it is allowed again.
  EXPECT_FALSE(app_->adult().allowed(3, sim::millis() + 599999));
  EXPECT_TRUE(app_->adult().allowed(3, sim::millis() + 600000));
  ASSERT_TRUE(app_->quirk_pending());
  EXPECT_TRUE(one_of(default_character().adult_scenes[3].lines.en, app_->quirk_text()));
  EXPECT_EQ(app_->quirk_time(), sim::millis() + 600);
  // Copied now, because the tick 600 ms later moves the line on to the bubble.
  const std::string line = app_->quirk_text();
  advance(600);
  app_->tick();
  EXPECT_EQ(app_->bubble_text(), line);
  // 3000 ms and 45 for each byte of the line, at most 7500: 40 bytes give 4800 ms, and the limit
  // is reached at 100.
  EXPECT_EQ(app_->bubble_until(), sim::millis() + std::min<uint32_t>(7500, 3000 + 45 * line.size()));

  // The poke cools down; a fifth quick tap rolls the eyes.
  testing::internal::CaptureStderr();
  advance(1000);
  tap(20, 40);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "adult: eye_roll\n");
  EXPECT_EQ(app_->view().animator().one_shot(), 75);
}

TEST_F(AppLifeTest, AnEndedCoolDownStaysEndedHalfAClockTurnLater) {
  start_life(false, true);
  // Both rounds use the same App, one after the other. The second has the scenes off while the
  // cool-down runs out, so its end must be noticed then too.
  for (const bool off_meanwhile : {false, true}) {
    SCOPED_TRACE(off_meanwhile ? "scenes off meanwhile" : "scenes on");
    // The poke's last step starts its 10-minute cool-down.
    ASSERT_TRUE(App::Steps::adult_scene(*app_, 3, sim::millis(), 4));
    ASSERT_FALSE(app_->adult().allowed(3, sim::millis()));
    Settings settings = app_->settings();
    settings.adult.enabled = !off_meanwhile;
    app_->apply_settings(settings, false);
    // Exactly the length of the cool-down, with a tick to notice the end before the clock runs on.
    advance(600000);
    app_->tick();
    for (int i = 0; i < 2; ++i) {  // 2^31 ms, a tick each 2^30
      // advance takes an int32_t, which cannot hold 2^31, so the way is split in two. A signed
      // comparison of 32-bit times would take an end that far back for one still to come.
      advance(int32_t{1} << 30);
      app_->tick();
    }
    advance(1000);
    settings.adult.enabled = true;
    app_->apply_settings(settings, false);
    app_->tick();
    EXPECT_TRUE(app_->adult().allowed(3, sim::millis()));
  }
}

TEST_F(AppLifeTest, NoAdultScenesWhileOff) {
  start_life(true, false);
  testing::internal::CaptureStderr();
  // The same four taps that run the poke with scenes on. Here they log nothing, leave no line
  // waiting and end in the ordinary protest.
  for (int i = 0; i < 4; ++i) {
    advance(1000);
    app_->tick();
    tap(20, 40);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(app_->quirk_pending());
  EXPECT_EQ(app_->view().animator().one_shot(), traits().fed_up_clip - 1);
}

TEST_F(AppLifeTest, ThirdPlayOfASongWithinAnHourRollsItsEyes) {
  start_life(false, true);
  PlayerState song;
  song.title = "Song";
  song.artist = "Band";
  PlayerState other;
  other.title = "Other";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(App::Steps::track_repeat_scene(*app_, song, sim::millis()));
  advance(30000);
  EXPECT_FALSE(
      App::Steps::track_repeat_scene(*app_, song, sim::millis()));  // the same change again
  // Another song comes between, because the same one reported twice in a row counts as a single
  // play. After the next call the song stands at two plays.
  EXPECT_FALSE(App::Steps::track_repeat_scene(*app_, other, sim::millis()));
  EXPECT_FALSE(App::Steps::track_repeat_scene(*app_, song, sim::millis()));
  advance(1000);
  // The other song is passed first so that the song returns as a new change; that makes its third
  // play, which must give the scene. The single log line checked below shows that it ran once.
  EXPECT_TRUE(App::Steps::track_repeat_scene(*app_, other, sim::millis()) ||
              App::Steps::track_repeat_scene(*app_, song, sim::millis()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "adult: music_repeat\n");
  EXPECT_EQ(app_->view().animator().one_shot(), 82);
}

TEST_F(AppLifeTest, NightShiftLineNamesTheHour) {
  sim::sim_options().hour = 2;
  start_life(true, true);
  tap(20, 40);
  ASSERT_TRUE(app_->quirk_pending());
  // The clock is set to 2 h, so the digit must appear in the line.
  EXPECT_NE(app_->quirk_text().find("2"), std::string::npos);
  EXPECT_EQ(app_->view().animator().one_shot(), 83);
}

TEST_F(AppLifeTest, MoodSoundsFollowTheMoodAndStayQuietAfterATouch) {
  start_life(false);
  advance(5000);
  tap(0, 0, false);  // chirps and cheers up
  ASSERT_EQ(app_->last_sound(), SoundId::Chirp);
  app_->tick();
  EXPECT_EQ(app_->mood(), Mood::Happy);
  // The happy mood has a sound too, but the touch holds it back, and the tap's chirp stays the
  // last one.
  EXPECT_EQ(app_->last_sound(), SoundId::Chirp);  // no happy sound right after

  sound_engine().stop_all();
  App::Steps::set_focus(*app_, true, "Timer");
  app_->tick();
  // The clock has not moved since the tap, yet Waiting sounds its alert: the quiet after a touch
  // does not cover it.
  EXPECT_EQ(app_->last_sound(), SoundId::Alert);
}

// Mood sounds held back for a moment are held no longer once the clock has
// run on 2^31 ms past the hold, the program ticking all the while.
TEST_F(AppLifeTest, MoodSoundsHeldBackComeAgainHalfAClockTurnLater) {
  start_life(false);
  Settings settings = app_->settings();
  // Sleep is switched off because the long jumps below would otherwise put the character to sleep.
  settings.mood.sleep = false;
  app_->apply_settings(settings, false);
  App::Steps::react_to_sound(*app_, SoundEvent::Knock, sim::millis());  // holds them 1.5 s
  advance(2000);
  app_->tick();
  for (int i = 0; i < 2; ++i) {  // 2^31 ms, a tick each 2^30
    advance(int32_t{1} << 30);
    app_->tick();
  }
  sound_engine().stop_all();
  // A new mood with a sound of its own; the yawn shows that nothing is held back any more.
  app_->set_mood(Mood::Tired, 60000, false);
  app_->tick();
  EXPECT_EQ(app_->mood(), Mood::Tired);
  EXPECT_EQ(app_->last_sound(), SoundId::Yawn);
}

TEST_F(AppLifeTest, ForcedMoodShowsAtTheNextTick) {
  start_life(false);
  app_->set_mood(Mood::Tired, 0, false);
  app_->tick();
  EXPECT_EQ(app_->mood(), Mood::Tired);
  // The mood was set with a duration of 0 and lasts 60000 ms: at 59999 it still shows, and the
  // next millisecond ends it.
  advance(59999);
  app_->tick();
  EXPECT_EQ(app_->mood(), Mood::Tired);
  advance(1);
  app_->tick();
  // The change away from it is not immediate, so the test allows another four seconds.
  advance(4000);
  app_->tick();
  EXPECT_NE(app_->mood(), Mood::Tired);
}

}  // namespace
}  // namespace vormelind
