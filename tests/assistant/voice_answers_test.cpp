/*
 * Checks what is said, and what is done, when a recognised voice intent reaches the answer
 * functions. A test fills an IntentContext with pointers to its sources, calls one answer function
 * and compares the sentence. Timer answers act on the real timer service straight away, volume
 * answers hand the new settings back in the reply with apply_settings set, and weather and session
 * answers just report. A null pointer in the context or a module switched off in the settings
 * leads to a sentence of its own.
 */
#include "assistant/voice_answers.h"

#include <gtest/gtest.h>

#include "assistant/claude_sessions.h"
#include "assistant/timer_service.h"
#include "core/weather_source.h"

namespace vormelind {
namespace {

VoiceIntent intent(const char* word, int32_t seconds = -1) {
  // A value of -1 means the speaker gave no number: "timer.start" with -1 resumes, while 90 sets a
  // new length. The percent and hours fields are used in the same way further down.
  VoiceIntent i;
  i.intent = word;
  i.seconds = seconds;
  return i;
}

// --- Timer, with the real service

class TimerAnswerTest : public ::testing::Test {
 protected:
  TimerAnswerTest() {
    // The context points at the fixture's own timer, so a test can prepare the service directly
    // and then see what an answer did to it.
    context.timer = &timer;
    context.now_ms = 1000;
  }
  IntentReply ask(const VoiceIntent& i, bool german = false) {
    // Set on each call, so a German question does not leave the next one German.
    context.german = german;
    return answer_timer(i, context);
  }

  TimerService timer;
  IntentContext context;
};

TEST_F(TimerAnswerTest, StartsAPlainTimerEvenOverAPomodoro) {
  // A pomodoro is already running when the question comes. A start with seconds replaces it and
  // switches the mode, rather than being answered with "already running".
  timer.set_mode(TimerMode::Pomodoro, 0);
  timer.resume(0);

  const IntentReply reply = ask(intent("timer.start", 90));
  EXPECT_EQ(reply.text, "Timer set: 1 minute 30 seconds.");
  EXPECT_EQ(reply.emotion, Emotion::Proud);
  EXPECT_TRUE(reply.interaction);
  EXPECT_EQ(timer.mode, TimerMode::Timer);
  EXPECT_EQ(timer.state, TimerState::Running);
  // Read at the same time as the question was asked, so the full 90 s show that the timer was
  // started with context.now_ms.
  EXPECT_EQ(timer.remaining_ms(context.now_ms), 90000u);

  EXPECT_EQ(ask(intent("timer.start", 90), true).text, "Timer läuft: 1 Minute 30 Sekunden.");
}

TEST_F(TimerAnswerTest, UpperLimitAcceptedOneOverRefused) {
  // 5999 s are 1 hour 39 minutes 59 seconds. The sentence drops the seconds once there are hours,
  // but the timer keeps the exact length.
  EXPECT_EQ(ask(intent("timer.start", 5999)).text, "Timer set: 1 hour 39 minutes.");
  EXPECT_EQ(timer.duration, 5999000u);

  timer.pause(context.now_ms);
  // Taken after the pause, so that the two refused starts are the only calls that could move it. A
  // refusal must leave the paused timer as it was.
  const uint32_t version = timer.version;
  const IntentReply refused = ask(intent("timer.start", 6000));
  EXPECT_EQ(refused.text, "That's too long. 99 minutes at most.");
  EXPECT_EQ(refused.emotion, Emotion::Puzzled);
  EXPECT_EQ(ask(intent("timer.start", 86400), true).text,
            "So lang kann ich nicht. Höchstens 99 Minuten.");
  EXPECT_EQ(timer.version, version);
  EXPECT_EQ(timer.state, TimerState::Paused);
}

TEST_F(TimerAnswerTest, StartWithoutSecondsResumesAndSaysWhatIsLeft) {
  timer.set_timer(300000, 0);
  timer.resume(0);
  timer.pause(60500);  // 239.5 s left, said as 240
  // The context's clock still reads 1000, earlier than the pause at 60500. That does no harm
  // because the time left on a paused timer does not depend on the current time.
  const IntentReply reply = ask(intent("timer.start"));
  EXPECT_EQ(reply.text, "Timer set: 4 minutes.");
  EXPECT_EQ(timer.state, TimerState::Running);
  EXPECT_EQ(ask(intent("timer.start")).text, "The timer is already running.");
}

TEST_F(TimerAnswerTest, PomodoroRemainingNamesThePhase) {
  timer.set_mode(TimerMode::Pomodoro, 0);
  timer.skip(0);  // into the short break of 5 minutes
  timer.resume(0);
  // 30 s into the break of 300 s leaves 270, said as 4 minutes 30 seconds.
  context.now_ms = 30000;
  EXPECT_EQ(ask(intent("timer.remaining")).text, "4 minutes 30 seconds of break left.");
  EXPECT_EQ(ask(intent("timer.remaining"), true).text, "Noch 4 Minuten 30 Sekunden Pause.");
  timer.pause(context.now_ms);
  EXPECT_EQ(ask(intent("timer.remaining")).text,
            "4 minutes 30 seconds of break left. It's paused.");
  // Starting a pomodoro from a paused break goes to a work phase; it does not resume the break.
  EXPECT_EQ(ask(intent("pomodoro.start")).text, "Pomodoro started. Good luck!");
  EXPECT_EQ(timer.phase, TimerPhase::Work);
  EXPECT_EQ(ask(intent("pomodoro.start")).text, "The pomodoro is already running.");
}

TEST_F(TimerAnswerTest, AfterTheTimerRang) {
  timer.set_timer(1000, 0);
  timer.resume(0);
  timer.update(1000);
  ASSERT_EQ(timer.state, TimerState::Idle);
  // The timer has ended but its alert has not been answered yet. The state is already idle, so the
  // alert is what tells a ringing timer from one that was never started.
  ASSERT_NE(timer.alert, TimerEvent::None);

  EXPECT_EQ(ask(intent("timer.pause")).text, "The timer is already paused.");
  EXPECT_EQ(ask(intent("timer.remaining")).text, "No timer is running.");
  // The first stop acknowledges the alert and counts as stopping something. The second finds
  // neither an alert nor a running timer. The pause and the question before it must leave the
  // alert alone, or this sentence would differ.
  EXPECT_EQ(ask(intent("timer.stop")).text, "Timer stopped.");
  EXPECT_EQ(timer.alert, TimerEvent::None);
  EXPECT_EQ(ask(intent("timer.stop")).text, "No timer is running.");
  EXPECT_EQ(ask(intent("timer.resume")).text, "No timer is running.");
}

TEST_F(TimerAnswerTest, PauseAndGoOn) {
  timer.resume(0);
  EXPECT_EQ(ask(intent("timer.resume")).text, "The timer is running.");
  EXPECT_EQ(ask(intent("timer.pause")).text, "Timer paused.");
  EXPECT_EQ(timer.state, TimerState::Paused);
  EXPECT_EQ(ask(intent("timer.resume"), true).text, "Weiter geht's!");
  EXPECT_EQ(timer.state, TimerState::Running);

  // Without a timer the answer is an apology, and the missing pointer must not be followed.
  context.timer = nullptr;
  const IntentReply none = ask(intent("timer.start", 60));
  EXPECT_EQ(none.text, "I have no timer.");
  EXPECT_EQ(none.emotion, Emotion::Puzzled);
}

// --- The character's own volume

TEST(VolumeAnswer, Table) {
  struct Case {
    const char* word;
    int32_t percent;
    bool sound;
    uint8_t volume;
    const char* english;
    // False when the settings are already as asked for. The two values after it are then not
    // compared, because the reply carries nothing to apply.
    bool applies;
    bool sound_after;
    uint8_t volume_after;
  };
  // Up adds 20 and stops at 100; down goes no lower than 10, so 25 and 11 both end there. With the
  // sound off, up from 5 gives 40 and switches the sound on, and unmute keeps 60 but lifts 9 to
  // 40. Setting 3 gives 5, while setting 0 switches the sound off and keeps the old volume of 60
  // for a later unmute.
  const Case cases[] = {
      {"volume.up", -1, false, 5, "Louder: 40 percent.", true, true, 40},
      {"volume.up", -1, true, 85, "Louder: 100 percent.", true, true, 100},
      {"volume.up", -1, true, 100, "That's as loud as I get.", false, true, 100},
      {"volume.down", -1, true, 25, "Quieter: 10 percent.", true, true, 10},
      {"volume.down", -1, true, 11, "Quieter: 10 percent.", true, true, 10},
      {"volume.down", -1, true, 10, "I can't get any quieter.", false, true, 10},
      {"volume.down", -1, false, 60, "I can't get any quieter.", false, false, 60},
      {"volume.set", 3, true, 60, "Volume 5 percent.", true, true, 5},
      {"volume.set", 0, true, 60, "Okay, I'll be quiet.", true, false, 60},
      {"volume.mute", -1, false, 60, "Okay, I'll be quiet.", false, false, 60},
      {"volume.unmute", -1, true, 60, "I'm back!", false, true, 60},
      {"volume.unmute", -1, false, 60, "I'm back!", true, true, 60},
      {"volume.unmute", -1, false, 9, "I'm back!", true, true, 40},
  };
  for (const Case& c : cases) {
    Settings live;
    live.sound = c.sound;
    live.volume = c.volume;
    IntentContext context;
    context.german = false;
    context.settings = &live;
    VoiceIntent i = intent(c.word);
    i.percent = c.percent;
    const IntentReply reply = answer_volume(i, context);
    // Names the word and the starting volume, since several rows share the same word.
    const std::string label = std::string(c.word) + " at " + std::to_string(c.volume);
    EXPECT_EQ(reply.text, c.english) << label;
    EXPECT_EQ(reply.apply_settings, c.applies) << label;
    EXPECT_TRUE(reply.interaction) << label;
    if (reply.apply_settings) {
      EXPECT_EQ(reply.settings.sound, c.sound_after) << label;
      EXPECT_EQ(reply.settings.volume, c.volume_after) << label;
    }
  }
}

TEST(VolumeAnswer, GermanAndNoSettings) {
  Settings live;
  live.volume = 50;
  // german is not set here, so the sentences below also show that German is the default language.
  // The volume goes from 50 to 70.
  IntentContext context;
  context.settings = &live;
  EXPECT_EQ(answer_volume(intent("volume.up"), context).text, "Lauter: 70 Prozent.");
  EXPECT_EQ(answer_volume(intent("volume.unmute"), context).emotion, Emotion::Happy);
  // With no settings there is nothing to compute from, and apply_settings must stay false so that
  // no default settings get applied.
  context.settings = nullptr;
  const IntentReply reply = answer_volume(intent("volume.up"), context);
  EXPECT_EQ(reply.text, "Das geht gerade nicht.");
  EXPECT_FALSE(reply.apply_settings);
}

// --- Weather, from a source that reports a fixed record

class FixedWeather : public WeatherSource {
 public:
  const char* name() const override { return "weather"; }
  void update(uint32_t) override {}
  // Follows now.valid, so one flag in the record takes the weather away.
  bool has_current() const override { return now.valid; }
  const WeatherNow& current() const override { return now; }
  WeatherStatus status() const override { return WeatherStatus::Ok; }
  const char* provider_name() const override { return "test"; }
  uint32_t revision() const override { return 1; }

  void steps(std::initializer_list<uint8_t> hours) {
    // Starting from zero lets a second call replace the forecast. The list has to fit into the
    // steps array of WeatherNow.
    now.step_count = 0;
    for (uint8_t h : hours) {
      WeatherStep& step = now.steps[now.step_count++];
      step.hours_ahead = h;
      step.temperature_c = h;  // the step is told apart by its degrees
      step.condition = WeatherCondition::Rain;
    }
  }

  WeatherNow now;
};

class WeatherAnswerTest : public ::testing::Test {
 protected:
  WeatherAnswerTest() {
    settings.modules.weather = true;
    weather.now.valid = true;
    weather.now.temperature_c = 21.6f;
    weather.now.condition = WeatherCondition::PartlyCloudy;
    weather.steps({3, 6, 9, 12});
    context.settings = &settings;
    context.weather = &weather;
    context.german = false;
  }
  // Asks for a later forecast. An hour_of_day of -1 leaves local_time null, which stands for a
  // clock that is not set.
  std::string later(const char* when, int32_t hours = -1, int hour_of_day = -1) {
    VoiceIntent i = intent("weather.later");
    i.when = when;
    i.hours = hours;
    clock.hour = hour_of_day;
    context.local_time = hour_of_day >= 0 ? &clock : nullptr;
    return answer_weather(i, context);
  }

  Settings settings;
  FixedWeather weather;
  LocalTime clock;
  IntentContext context;
};

TEST_F(WeatherAnswerTest, NowRoundsHalfAwayFromZero) {
  EXPECT_EQ(answer_weather(intent("weather.now"), context),
            "Right now 22 degrees, partly cloudy.");
  context.german = true;
  EXPECT_EQ(answer_weather(intent("weather.now"), context), "Gerade 22 Grad, heiter.");
  context.german = false;
  // -0.4 must be said as 0, without a minus sign. The halves go to 3 and -3; rounding to the even
  // number would give 2 and -2.
  const float temperatures[] = {-0.4f, 2.5f, -2.5f};
  const char* said[] = {"Right now 0 degrees, partly cloudy.",
                        "Right now 3 degrees, partly cloudy.",
                        "Right now -3 degrees, partly cloudy."};
  for (size_t i = 0; i < std::size(temperatures); ++i) {
    weather.now.temperature_c = temperatures[i];
    EXPECT_EQ(answer_weather(intent("weather.now"), context), said[i]);
  }
}

TEST_F(WeatherAnswerTest, ForecastStepChoice) {
  // The step closest to the wanted hour is chosen: target 4 is one away from 3 and two from 6, and
  // five hours ahead is closest to 6. The sentence about not seeing that far appears when the
  // target lies beyond the last step, and the last step is then given anyway.
  EXPECT_EQ(later("tomorrow", -1, 22), "In 12 hours: 12 degrees, rain.");
  EXPECT_EQ(later("tomorrow", -1, 9), "I can't see that far. In 12 hours: 12 degrees, rain.");
  EXPECT_EQ(later("tonight", -1, 16), "In 3 hours: 3 degrees, rain.");   // target 4
  EXPECT_EQ(later("tonight", -1, 21), "In 3 hours: 3 degrees, rain.");   // target 3
  EXPECT_EQ(later("tonight"), "In 6 hours: 6 degrees, rain.");           // no clock: 6
  EXPECT_EQ(later("tomorrow"), "In 12 hours: 12 degrees, rain.");        // no clock: 12
  EXPECT_EQ(later(""), "In 3 hours: 3 degrees, rain.");
  EXPECT_EQ(later("", 5), "In 6 hours: 6 degrees, rain.");
  weather.steps({3, 9});
  EXPECT_EQ(later("", 6), "In 3 hours: 3 degrees, rain.");  // a tie goes to the earlier step
  weather.steps({9});
  // The only step is later than the target of 4 hours. It is used without the apology, which is
  // for targets past the end of the forecast.
  EXPECT_EQ(later("tonight", -1, 16), "In 9 hours: 9 degrees, rain.");
  context.german = true;
  EXPECT_EQ(later("tomorrow", -1, 9),
            "So weit seh ich nicht. In 9 Stunden: 9 Grad, Regen.");
}

TEST_F(WeatherAnswerTest, MissingWeather) {
  // The obstacles are piled up, and each new one wins over those before it: no steps, then no
  // valid record, then the module switched off.
  weather.steps({});
  EXPECT_EQ(later(""), "I have no forecast right now.");
  weather.now.valid = false;
  EXPECT_EQ(later(""), "I have no weather data right now.");
  settings.modules.weather = false;
  EXPECT_EQ(later(""), "I don't know the weather. Switch on the weather module.");
}

TEST(ConditionWords, OutOfRangeIsUnclear) {
  EXPECT_STREQ(condition_word(WeatherCondition::Thunder, false), "thunderstorms");
  // A number without a word of its own must end in the fallback and not read past a table of
  // words. The cast 8 below does the same for activities.
  EXPECT_STREQ(condition_word(static_cast<WeatherCondition>(10), true), "unklar");
  EXPECT_STREQ(claude_activity_phrase(SessionActivity::Subagent, true), "hat Helfer losgeschickt");
  EXPECT_STREQ(claude_activity_phrase(static_cast<SessionActivity>(8), false),
               "is doing nothing right now");
}

// --- Coding assistant, with the real session table

ClaudeEvent hook(ClaudeHookType type, const char* session, const char* project = "") {
  ClaudeEvent e;
  e.type = type;
  e.session = session;
  e.project = project;
  return e;
}

TEST(ClaudeAnswer, Sentences) {
  Settings settings;
  settings.modules.claude = true;
  ClaudeSessions sessions;
  IntentContext context;
  context.german = false;
  context.settings = &settings;
  context.assistant = &sessions;
  context.now_ms = 5000;

  EXPECT_EQ(answer_claude(context), "Claude isn't doing anything.");
  sessions.on_event(hook(ClaudeHookType::Building, "a", "api"), 1000);
  EXPECT_EQ(answer_claude(context), "Claude is building (api).");
  // The same session id again updates the existing entry, so this is one waiting session and not a
  // second one.
  sessions.on_event(hook(ClaudeHookType::Waiting, "a"), 2000);
  EXPECT_EQ(answer_claude(context), "Claude is waiting for you!");
  // A second id makes two waiting sessions, and the sentence changes from the singular to a count.
  sessions.on_event(hook(ClaudeHookType::Waiting, "b"), 3000);
  EXPECT_EQ(answer_claude(context), "2 sessions are waiting for you!");
  context.german = true;
  EXPECT_EQ(answer_claude(context), "2 Sitzungen warten auf dich!");

  ClaudeSessions idle;
  idle.on_event(hook(ClaudeHookType::Done, "c"), 1000);
  // A finished session still counts as known. This is what separates "is doing nothing right now"
  // from the answer for an empty table above.
  ASSERT_EQ(idle.summary(5000).count, 1u);
  context.assistant = &idle;
  context.german = false;
  EXPECT_EQ(answer_claude(context), "Claude is doing nothing right now.");

  // The session is still in the table, but the switched-off module is checked before it.
  settings.modules.claude = false;
  EXPECT_EQ(answer_claude(context), "The Claude status is switched off.");
}

}  // namespace
}  // namespace vormelind
