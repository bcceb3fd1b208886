/*
 * Runs a whole App on simulated time and checks what it shows, stores and remembers. The tests
 * built on AppTest share app_ and a settings folder: documents are stored and fakes set before
 * start(), then apply_settings(), say() or event() changes the state and tick() carries it on.
 * Simulated time moves through advance(), so a timed effect needs an advance() and then a tick()
 * to show. Tests that need a second start replace app_ with a new App first. App::Steps gives
 * direct access to single steps, such as picking a phrase or reacting to a mood, without a full
 * tick.
 */
#include <string>
#include <vector>

#include "app/app_steps.h"
#include "character/character_registry.h"
#include "core/civil_date.h"
#include "app_fixture.h"
#include "core/settings_document.h"
#include "tests/weather_calendar/fake_fetcher.h"

namespace vormelind {
namespace {

TEST_F(AppTest, StartWithNothingStoredWritesNothing) {
  // The capture spans start() and the first tick, so a log line from either one fails the test.
  testing::internal::CaptureStderr();
  start();
  app_->tick();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Defaults in use are not written back: without a settings change, neither starting nor ticking
  // may create a file.
  EXPECT_TRUE(folder_is_empty());
  EXPECT_FALSE(app_->bubble_shown());
  EXPECT_EQ(app_->settings().volume, Settings{}.volume);
}

TEST(AppCanvas, TextSizeFollowsThePixelScale) {
  // Each row is {pixel scale, text size}. The scales sit on both sides of the two changes: 2 and 3
  // where 19 becomes 29, 5 and 6 where 29 becomes 38.
  const int32_t expected[][2] = {{1, 19}, {2, 19}, {3, 29}, {5, 29}, {6, 38}, {10, 38}};
  for (const auto& c : expected) EXPECT_EQ(App::font_px_for_scale(c[0]), c[1]) << c[0];
}

// A new canvas frees the whole of it for the bubble again.
TEST_F(AppTest, NewGeometryResetsTheBubbleArea) {
  // An area unlike the full canvas is set first; otherwise the reset below could not be told from
  // an area that was never changed.
  app_->set_bubble_anchor(10, 20, 300, 400);
  EXPECT_EQ(app_->bubble_area(), (std::array<int32_t, 4>{10, 20, 300, 400}));
  // The arguments are the scale, the canvas width and height, then the character's x and y. The
  // width and height come back as the bubble area, starting at 0, 0.
  app_->set_geometry(4, 600, 760, 172, 392);
  EXPECT_EQ(app_->pixel_scale(), 4);
  EXPECT_EQ(app_->char_x(), 172);
  EXPECT_EQ(app_->char_y(), 392);
  EXPECT_EQ(app_->bubble_area(), (std::array<int32_t, 4>{0, 0, 600, 760}));
}

TEST_F(AppTest, CorruptStoredSettingsAreLoggedAndIgnored) {
  // The text breaks off right after a colon, so the parser runs out of input. That is the
  // IncompleteInput named in the log line.
  store("settings", "{\"version\":3,\"volume\":");
  testing::internal::CaptureStderr();
  start();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "settings: ignoring stored file (IncompleteInput), kept as settings-unreadable.json\n");
  EXPECT_EQ(app_->settings().volume, Settings{}.volume);
  // Kept beside it, so the next save loses nothing.
  EXPECT_EQ(stored("settings-unreadable"), "{\"version\":3,\"volume\":");
  // Applying the settings again, even unchanged, must leave the copy that was set aside with the
  // same bytes.
  ASSERT_TRUE(app_->apply_settings(app_->settings(), false));
  EXPECT_EQ(stored("settings-unreadable"), "{\"version\":3,\"volume\":");
}

TEST_F(AppTest, StoredSettingsAreLoadedOnlyWithPersistence) {
  Settings settings;
  settings.volume = 33;
  store("settings", write_settings(settings, true));

  // The file is there but persistence is off, so the volume has to stay at its default. The same
  // file then serves the second start.
  start(false);
  EXPECT_EQ(app_->settings().volume, Settings{}.volume);

  // A new App holds no settings from the first start, so 33 can only come from the file.
  app_ = std::make_unique<App>();
  start(true);
  EXPECT_EQ(app_->settings().volume, 33);
}

TEST_F(AppTest, SeedStartsTheGeneratorsAndZeroChoosesOne) {
  start(true, 0x1234);
  EXPECT_EQ(app_->random_state(), 0x1234u);
  // The mood generator gets the same seed with a mask XORed in, so one given seed fixes both
  // generators and a run can be repeated.
  EXPECT_EQ(app_->mood_seed(), 0x1234u ^ App::kMoodSeedMask);

  app_ = std::make_unique<App>();
  start(true, 0);
  // With 0 the app picks the seed, so no exact value can be expected. The checks only rule out 0
  // itself and kInitialRandomState.
  EXPECT_NE(app_->random_state(), 0u);
  EXPECT_NE(app_->random_state(), App::kInitialRandomState);
}

TEST_F(AppTest, UnknownCharacterBecomesTheBuiltInOne) {
  Settings settings;
  settings.character = "nobody";
  store("settings", write_settings(settings, true));
  start();
  ASSERT_NE(app_->character(), nullptr);
  // The replacement also goes into the settings in memory, so the id there agrees with the
  // character in use.
  EXPECT_EQ(app_->settings().character, default_character().id);
}

TEST_F(AppTest, StartFillsTheDataSourceTable) {
  start();
  // The table holds the addresses of the app's own parts, not copies, hence the comparison of
  // pointers.
  EXPECT_EQ(app_->source(App::kSourceTime), &app_->clock());
  EXPECT_EQ(app_->source(App::kSourceTimer), &app_->timer());
  EXPECT_EQ(app_->source(App::kSourceWeather), &app_->weather());
  // An unused slot is null, so code that walks the table has to check before it follows an entry.
  EXPECT_EQ(app_->source(App::kSourceSpare), nullptr);
  EXPECT_TRUE(app_->clock().valid());
  EXPECT_EQ(app_->current_hour(), 14);
}

// Records each step the tick announces.
class RecordingSteps : public TickObserver {
 public:
  void step(TickStep step) override { seen.push_back(tick_step_name(step)); }
  // Nothing clears this between ticks, so the names of a second tick follow those of the first.
  std::vector<std::string> seen;
};

TEST_F(AppTest, TickRunsItsStepsInOrder) {
  start();
  RecordingSteps recorder;
  // The app keeps this pointer for later ticks, so the recorder must live as long as ticks are run
  // with it.
  app_->set_tick_observer(&recorder);
  // Two ticks show that the sequence repeats in full and that no step belongs to the first tick
  // alone.
  app_->tick();
  app_->tick();
  const std::vector<std::string> one_tick = {
      "clock", "weather", "timer", "home_assistant", "calendar", "music", "ears",
      "voice", "assistant", "journal", "sleep", "mood", "character", "adult", "dream",
      "brightness", "view", "widgets", "bubble", "overlay"};
  std::vector<std::string> two_ticks = one_tick;
  two_ticks.insert(two_ticks.end(), one_tick.begin(), one_tick.end());
  EXPECT_EQ(recorder.seen, two_ticks);
}

TEST_F(AppTest, CalendarGetsTheSettingsAndTheClockInUtc) {
  start();
  EXPECT_EQ(app_->source(App::kSourceCalendar), &app_->calendar());
  EXPECT_EQ(app_->calendar().status(), CalendarStatus::Off);

  // 14:05 on 1 December on a system in New York is 19:05 UTC, whatever the
  // settings' zone (Central European by default) says.
  ScopedSystemZone zone("America/New_York");
  // New York is five hours behind UTC in December, so 14:05 becomes 19:05. That adds 68,700
  // seconds to the day's midnight; a result built on the settings' zone would be hours off.
  const int64_t expected = int64_t{days_from_civil(2026, 12, 1)} * 86400 + 19 * 3600 + 5 * 60;
  EXPECT_EQ(app_->utc_now(), expected);
  app_->tick();
  EXPECT_TRUE(app_->calendar().clock_valid());
  EXPECT_EQ(app_->calendar().now_utc(), expected);

  Settings next = app_->settings();
  next.modules.calendar = true;
  next.calendar.source = CalendarSourceKind::Ical;
  next.calendar.ical_url = "http://127.0.0.1:9/cal.ics";
  // The module switch, the source kind and the URL arrive in one change. The status is Loading
  // straight after it, before another tick has run.
  app_->apply_settings(next, false);
  EXPECT_EQ(app_->calendar().status(), CalendarStatus::Loading);
}

TEST_F(AppTest, HomeAssistantFollowsTheModuleSwitch) {
  start();
  EXPECT_EQ(app_->source(App::kSourceHomeAssistant), &app_->home_assistant());
  EXPECT_EQ(app_->home_assistant().link_state(), HaLinkState::Off);
  Settings next = app_->settings();
  next.modules.home_assistant = true;
  // The module is on but has neither URL nor token, which is a state of its own and not the same
  // as Off.
  app_->apply_settings(next, false);
  EXPECT_EQ(app_->home_assistant().link_state(), HaLinkState::NotConfigured);
  next.home_assistant.url = "http://127.0.0.1:9";
  next.home_assistant.token = "token";
  app_->apply_settings(next, false);
  // The state reached with a URL and a token is left open; it only must no longer be
  // NotConfigured.
  EXPECT_NE(app_->home_assistant().link_state(), HaLinkState::NotConfigured);
}

TEST_F(AppTest, WeatherFollowsTheSettingsAndStepsInTheTick) {
  FakeFetcher fetcher;
  // Set before start(), so the app already has the fake when the weather module is switched on.
  weather_fetcher_ = &fetcher;
  start();
  EXPECT_EQ(app_->weather().status(), WeatherStatus::Off);

  Settings next = app_->settings();
  next.modules.weather = true;
  app_->apply_settings(next, false);
  EXPECT_EQ(app_->weather().status(), WeatherStatus::NoLocation);

  // The coordinates count together with this flag. The step above, with the module on and no
  // location set, ends in NoLocation.
  next.weather.has_location = true;
  next.weather.lat = 59.91;
  next.weather.lon = 10.75;
  app_->apply_settings(next, false);
  app_->tick();
  EXPECT_TRUE(fetcher.requests.empty());  // the first request waits a moment
  advance(3000);
  app_->tick();
  // Stops the test here if nothing was sent, as the next line reads the first request. Exactly one
  // is expected, although two ticks have run since the location was set.
  ASSERT_EQ(fetcher.requests.size(), 1u);
  EXPECT_EQ(fetcher.requests[0].url, met_forecast_url(59.91, 10.75));
  // Nothing in this test gives the fetcher a reply, so the weather is still waiting.
  EXPECT_EQ(app_->weather().status(), WeatherStatus::Loading);
}

TEST_F(AppTest, WeatherSpecSimulatesUntilAnEmptySpec) {
  start();
  std::string error;
  ASSERT_TRUE(apply_weather_spec(*app_, "rain,night,temp=4", error));
  EXPECT_EQ(app_->weather().status(), WeatherStatus::Simulated);
  app_->tick();
  ASSERT_TRUE(app_->weather().has_current());
  EXPECT_EQ(app_->weather().current().condition, WeatherCondition::Rain);

  // A spec that does not parse keeps the simulation as it is.
  for (const char* bad : {"monsoon", "rain,temp=warm", "rain,colour=3"}) {
    SCOPED_TRACE(bad);
    // The three specs fail in different ways: an unknown word, a value that is not a number and an
    // unknown key. Two of them begin with a valid "rain", so a spec must be checked as a whole
    // before it takes effect.
    EXPECT_FALSE(apply_weather_spec(*app_, bad, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(app_->weather().current().condition, WeatherCondition::Rain);
  }
  // The error text is that of the last spec tried, "rain,colour=3".
  EXPECT_EQ(error, "unknown_key");

  EXPECT_TRUE(apply_weather_spec(*app_, "", error));
  EXPECT_FALSE(app_->weather().is_simulated());
  // With the simulation gone the status follows the settings again, and there the module is off.
  EXPECT_EQ(app_->weather().status(), WeatherStatus::Off);
}

TEST_F(AppTest, TickStepsTheTimer) {
  start();
  app_->timer().set_timer(5000, sim::millis());
  // set_timer() only sets the duration; toggle() starts the countdown.
  app_->timer().toggle(sim::millis());
  // Exactly the timer's length, so a timer counts as over once its time is reached, not only when
  // it is passed.
  advance(5000);
  app_->tick();
  // The tick takes the event and announces it.
  EXPECT_EQ(app_->timer().pop_event(), TimerEvent::None);
  EXPECT_TRUE(app_->timer_alert_pending());
  EXPECT_TRUE(app_->timer_focus());
}

// Also when the millisecond counter wraps between the bubble's start and end.
TEST_F(AppTest, BubbleEndsAtTheFirstTickAfterItsTime) {
  // The second start lies 256 ms before the counter wraps. A bubble of 1000 ms then ends at 744, a
  // smaller number than its start, so a plain comparison of now and end would hide it at once.
  // After advance(999) the counter reads 743 and the bubble must still show.
  for (const uint32_t start_ms : {uint32_t{kStartMs}, 0xFFFFFF00u}) {
    sim::sim_options().frozen_ms = start_ms;
    app_ = std::make_unique<App>();
    start();
    app_->say("Hi", 1000);
    advance(999);
    app_->tick();
    EXPECT_TRUE(app_->bubble_shown()) << start_ms;
    advance(1);
    app_->tick();
    EXPECT_FALSE(app_->bubble_shown()) << start_ms;
  }
}

TEST_F(AppTest, SayDoesNothingWithoutText) {
  start();
  app_->say(nullptr, 1000);
  EXPECT_FALSE(app_->bubble_shown());
}

const char* const kOne[] = {"only"};
const char* const kTwoDe[] = {"eins", "zwei"};
const char* const kTwoEn[] = {"one", "two"};

TEST_F(AppTest, PickPhraseTakesTheLanguageAndSparesTheGeneratorForOne) {
  start();
  const LinePair single{kOne, kOne};
  const uint32_t before = app_->random_state();
  EXPECT_STREQ(App::Steps::pick_phrase(*app_, single), "only");
  // One phrase leaves nothing to choose, so no random number is drawn. A draw here would shift the
  // random choices that follow.
  EXPECT_EQ(app_->random_state(), before);

  // An empty pair gives null, which say() takes as nothing to say.
  EXPECT_EQ(App::Steps::pick_phrase(*app_, LinePair{}), nullptr);

  // The German lines come first in a LinePair, the English ones second.
  const LinePair pair{kTwoDe, kTwoEn};
  const char* english = App::Steps::pick_phrase(*app_, pair);
  EXPECT_TRUE(std::string(english) == "one" || std::string(english) == "two");
  EXPECT_NE(app_->random_state(), before);

  Settings german = app_->settings();
  german.language = "de";
  app_->apply_settings(german, false);
  const char* picked = App::Steps::pick_phrase(*app_, pair);
  EXPECT_TRUE(std::string(picked) == "eins" || std::string(picked) == "zwei");
}

TEST_F(AppTest, DisplayNameFallsBackToTheCharactersName) {
  start();
  EXPECT_EQ(app_->display_name(), app_->character()->name_en);
  Settings next = app_->settings();
  next.language = "de";
  app_->apply_settings(next, false);
  EXPECT_EQ(app_->display_name(), app_->character()->name_de);
  // A name in the settings wins over the character's own in either language; the language is still
  // German here.
  next.name = "Casper";
  app_->apply_settings(next, false);
  EXPECT_EQ(app_->display_name(), "Casper");
}

TEST_F(AppTest, EventsSwitchTheFocus) {
  start();
  // Event 0 turns the focus on with the given owner, 1 turns it off and clears the owner. A null
  // owner is kept as an empty string, and other numbers change nothing.
  app_->event(0, "Claude");
  EXPECT_TRUE(app_->focus_on());
  EXPECT_EQ(app_->focus_owner(), "Claude");
  app_->event(1, nullptr);
  EXPECT_FALSE(app_->focus_on());
  EXPECT_EQ(app_->focus_owner(), "");
  app_->event(0, nullptr);
  EXPECT_TRUE(app_->focus_on());
  EXPECT_EQ(app_->focus_owner(), "");
  app_->event(9, "ignored");
  EXPECT_TRUE(app_->focus_on());
}

TEST_F(AppTest, MoodChangeSaysAPhraseOfTheMoodUnlessSkipped) {
  start();
  App::Steps::on_mood_changed(*app_, Mood::Tired, true);
  ASSERT_TRUE(app_->bubble_shown());
  // The mood's number is the index into the character's moods, so that table has to keep the order
  // of the Mood enum.
  const LinePair& tired = app_->character()->moods[static_cast<int>(Mood::Tired)].lines;
  bool found = false;
  // The phrase is drawn at random, so any of the mood's English lines will do.
  for (const char* line : tired.en) found |= app_->bubble_text() == line;
  EXPECT_TRUE(found) << app_->bubble_text();
  EXPECT_EQ(app_->bubble_until(), sim::millis() + App::kMoodPhraseMs);

  Settings next = app_->settings();
  next.volume = 10;
  app_->apply_settings(next, true);  // says its own line and skips the next phrase
  EXPECT_TRUE(app_->skip_mood_phrase());
  App::Steps::on_mood_changed(*app_, Mood::Sulky, true);
  EXPECT_EQ(app_->bubble_text(), "All saved!");
  // The skip works once: the mood change above used it up and left the bubble alone, so the next
  // one speaks again.
  EXPECT_FALSE(app_->skip_mood_phrase());
}

TEST_F(AppTest, TestSoundPlaysANamedSoundOrBabblesTheText) {
  start();
  EXPECT_TRUE(app_->play_test_sound("purr", nullptr, 30));
  EXPECT_FALSE(app_->bubble_shown());
  EXPECT_FALSE(app_->play_test_sound("meow", nullptr, 30));

  // An empty name sends the text to be babbled, and the text shows in the bubble as well. A named
  // sound shows none.
  EXPECT_TRUE(app_->play_test_sound("", "Hallo", 0));
  EXPECT_TRUE(app_->bubble_shown());
  EXPECT_EQ(app_->bubble_text(), "Hallo");
  EXPECT_EQ(app_->bubble_until(), sim::millis() + App::kTestSoundLineMs);
}

TEST_F(AppTest, TestSoundIgnoresTheNightButNotAZeroVolume) {
  sim::sim_options().hour = 23;
  start();
  EXPECT_TRUE(app_->play_test_sound("purr", nullptr, 30));
  Settings silent = app_->settings();
  silent.volume = 0;
  app_->apply_settings(silent, false);
  // A volume of 0 in the call leaves the decision to the settings, which are silent here. The 50
  // below is played in spite of them.
  EXPECT_FALSE(app_->play_test_sound("purr", nullptr, 0));
  EXPECT_TRUE(app_->play_test_sound("purr", nullptr, 50));
}

}  // namespace
}  // namespace vormelind
