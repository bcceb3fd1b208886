/*
 * Drives dispatch_intent() with hand-built intents and checks the spoken reply, its emotion and
 * the side effects, in English and German. The fixture links settings, a timer and two stub
 * sources into one IntentContext by pointer, so a test changes a stub, a setting or a context
 * field and then asks again. State carries over between the calls inside one test, and several
 * expectations depend on that order. The Home Assistant stub logs what reaches it, which lets a
 * test tell a refusal by the dispatcher from a refusal by the source.
 */
#include "app/voice/voice_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assistant/timer_service.h"
#include "home_assistant/home_assistant_source.h"
#include "music/music_service.h"
#include "weather_calendar/calendar_source.h"

namespace vormelind {
namespace {

// Records every action asked of it; the voice must reach it only for
// entities it is allowed to switch.
class RecordingHomeAssistant : public HomeAssistantSource {
 public:
  const char* name() const override { return "home_assistant"; }
  void update(uint32_t) override {}
  HaLinkState link_state() const override { return HaLinkState::Ok; }
  // No entity details come from this source, so the names in the replies have to come from the
  // context's entity list or from the intent itself.
  const HaEntity* entity(const char*) const override { return nullptr; }
  bool request_action(const char* entity_id, HaAction action) override {
    // The call is logged before the answer is given, so a request refused through accept = false
    // still shows up in calls.
    calls.push_back(std::string(entity_id) + " " + ha_action_name(action));
    return accept;
  }
  bool is_pending(const char*) const override { return false; }
  bool recently_changed(const char*, uint32_t) const override { return false; }
  uint32_t revision() const override { return 0; }

  std::vector<std::string> calls;
  bool accept = true;
};

// A calendar without events whose status and clock validity are set by the test. That is enough to
// reach the status answers and the "nothing on" answer without any event data.
class StatusCalendar : public CalendarSource {
 public:
  const char* name() const override { return "calendar"; }
  void update(uint32_t) override {}
  CalendarStatus status() const override { return state; }
  const std::vector<CalendarEvent>& events() const override { return none; }
  bool clock_valid() const override { return clock; }
  int64_t now_utc() const override { return 0; }
  const TzRule& tz_rule() const override { return rule; }
  uint32_t days() const override { return 7; }
  uint32_t revision() const override { return 0; }

  CalendarStatus state = CalendarStatus::Ok;
  bool clock = true;
  std::vector<CalendarEvent> none;
  TzRule rule;
};

class DispatcherTest : public ::testing::Test {
 protected:
  // The context keeps the addresses of the fixture's own members, so later changes to settings,
  // timer or the stubs are seen by the next ask(). The local time, the mood and the music service
  // are not set here; tests that need them set them.
  DispatcherTest() {
    settings.modules.home_assistant = true;
    settings.modules.calendar = true;
    context.settings = &settings;
    context.timer = &timer;
    context.home_assistant = &home_assistant;
    context.calendar = &calendar;
    // One entity has a display name and two have an empty one, so both the configured name and its
    // fallbacks can be tested. Anything outside this list, such as light.garage, counts as not
    // allowed.
    context.entities = {{"light.desk", "Desk lamp"}, {"scene.movie", ""}, {"switch.fan", ""}};
    context.characters = {{"tavik", "Tavik"}, {"nebel", "Nebel"}};
    context.character = "tavik";
    context.display_name = "Tavik";
    context.now_ms = 1000;
  }
  // Short form for intents that carry only their word; the other intent fields keep their
  // defaults.
  IntentReply ask(const char* word, bool german = false) {
    VoiceIntent intent;
    intent.intent = word;
    return ask(intent, german);
  }
  IntentReply ask(const VoiceIntent& intent, bool german = false) {
    // The language is written on every call, so a German question does not leak into the next one,
    // which falls back to English.
    context.german = german;
    return dispatch_intent(intent, context);
  }
  // Builds a switching intent. An empty name stands for a request where no spoken name was passed
  // on.
  static VoiceIntent switching(const char* word, const char* entity, const char* name = "") {
    VoiceIntent intent;
    intent.intent = word;
    intent.entity_id = entity;
    intent.name = name;
    return intent;
  }

  Settings settings;
  TimerService timer;
  RecordingHomeAssistant home_assistant;
  StatusCalendar calendar;
  // Not linked by the constructor: a test has to point context.local_time here before the time is
  // known.
  LocalTime clock;
  IntentContext context;
};

TEST_F(DispatcherTest, ClockAtFiveMinutesPastSeven) {
  // The hour is spoken without a leading zero while the minute keeps two digits, so 7 and 5 give
  // "7:05".
  clock.hour = 7;
  clock.minute = 5;
  context.local_time = &clock;
  EXPECT_EQ(ask("time.now").text, "It's 7:05.");
  EXPECT_EQ(ask("time.now", true).text, "Es ist 7:05 Uhr.");
  EXPECT_EQ(ask("time.now").emotion, Emotion::None);

  // Without a local time the answer admits it and turns puzzled instead of reading out a default
  // clock.
  context.local_time = nullptr;
  const IntentReply unknown = ask("time.now");
  EXPECT_EQ(unknown.text, "I don't know the time yet.");
  EXPECT_EQ(unknown.emotion, Emotion::Puzzled);
}

TEST_F(DispatcherTest, SwitchesOnlyAllowedEntities) {
  // The spoken name "lamp" loses against the configured "Desk lamp", which is what the reply uses.
  IntentReply reply = ask(switching("ha.turn_on", "light.desk", "lamp"));
  EXPECT_EQ(reply.text, "Desk lamp: on!");
  EXPECT_EQ(reply.emotion, Emotion::Proud);
  EXPECT_EQ(ask(switching("ha.turn_off", "light.desk"), true).text, "Desk lamp: aus.");
  EXPECT_EQ(home_assistant.calls,
            (std::vector<std::string>{"light.desk turn_on", "light.desk turn_off"}));

  // The log is emptied so that the check at the end covers only the refused requests below.
  home_assistant.calls.clear();
  // The source would accept this request, since accept is still true. The refusal therefore comes
  // from the entity list, before the source is asked.
  reply = ask(switching("ha.turn_on", "light.garage", "garage"));
  EXPECT_EQ(reply.text, "I'm not allowed to switch that.");
  EXPECT_EQ(reply.emotion, Emotion::Puzzled);
  EXPECT_EQ(ask(switching("ha.turn_on", "light.garage"), true).text,
            "Das darf ich nicht schalten.");
  // A switch has no "run"; asking for one sends nothing either.
  EXPECT_EQ(ask(switching("ha.activate", "switch.fan")).text, "I'm not allowed to switch that.");
  EXPECT_TRUE(home_assistant.calls.empty());
}

TEST_F(DispatcherTest, SwitchNamesAndRefusals) {
  // With no configured name the reply uses the spoken name, and without that the entity id: first
  // "switch.fan", then "fan" in the next check.
  EXPECT_EQ(ask(switching("ha.turn_on", "switch.fan")).text, "switch.fan: on!");
  EXPECT_EQ(ask(switching("ha.turn_on", "switch.fan", "fan")).text, "fan: on!");
  EXPECT_EQ(ask(switching("ha.activate", "scene.movie", "movie night"), true).text,
            "movie night läuft!");
  // Activating a scene reaches the source as its "press" action, not under the word of the intent.
  EXPECT_EQ(home_assistant.calls.back(), "scene.movie press");

  // From here on the source refuses. The entity is allowed, so this time the request gets through
  // and the failure text comes from the source's false.
  home_assistant.accept = false;
  EXPECT_EQ(ask(switching("ha.turn_on", "light.desk")).text, "That didn't work.");

  // A name that could not be matched arrives as its own intent, with the cause in reason; each
  // cause gets its own answer.
  VoiceIntent not_found = switching("ha.not_found", "");
  not_found.reason = "ambiguous";
  // The not_found answers still come with the module off, so they do not depend on it. An actual
  // switching request does, as the last check shows.
  settings.modules.home_assistant = false;
  EXPECT_EQ(ask(not_found).text, "Which one? That name exists twice.");
  not_found.reason = "no_entities";
  EXPECT_EQ(ask(not_found).text, "I may not switch anything yet. Pick switches in the web page.");
  not_found.reason = "unknown_name";
  EXPECT_EQ(ask(not_found, true).text, "Das kenne ich nicht.");
  // The source is still set to refuse, yet the reply names the module and not "That didn't work.":
  // the module setting is checked before the source is asked.
  EXPECT_EQ(ask(switching("ha.turn_on", "light.desk")).text, "Home Assistant is switched off.");
}

TEST_F(DispatcherTest, CharacterSwitch) {
  // Without a wanted character the switch picks another one from the list, here nebel because
  // tavik is current.
  IntentReply reply = ask("character.switch");
  EXPECT_EQ(reply.text, "Ta-da! Now I'm Nebel.");
  // The dispatcher only reports the new id in the reply. context.character stays "tavik", which is
  // why asking for tavik below still counts as asking for the current one.
  EXPECT_EQ(reply.character, "nebel");
  EXPECT_EQ(reply.emotion, Emotion::Proud);
  EXPECT_FALSE(reply.apply_settings);

  VoiceIntent asked;
  asked.intent = "character.switch";
  asked.character = "tavik";
  reply = ask(asked, true);
  EXPECT_EQ(reply.text, "Das bin ich doch schon!");
  // An empty character id means that nothing has to be switched.
  EXPECT_EQ(reply.character, "");
  asked.character = "gespenst";
  EXPECT_EQ(ask(asked).text, "I don't know that one.");

  // With only the current character left there is nothing to change to; an empty list gets a
  // different answer.
  context.characters = {{"tavik", "Tavik"}};
  EXPECT_EQ(ask("character.switch").text, "That's me already!");
  context.characters.clear();
  EXPECT_EQ(ask("character.switch").text, "I'm the only one here.");
}

TEST_F(DispatcherTest, UnknownAndSmallTalk) {
  // An empty word and an unlisted small talk word end in the same answer as "unknown", while
  // "none" has its own. The three how_are_you rows differ only in mood, so the mood picks both
  // text and emotion there.
  struct Case {
    const char* word;
    Mood mood;
    const char* english;
    Emotion emotion;
  };
  const Case cases[] = {
      {"unknown", Mood::Awake, "Sorry, I didn't get that.", Emotion::Puzzled},
      {"", Mood::Awake, "Sorry, I didn't get that.", Emotion::Puzzled},
      {"smalltalk.dance", Mood::Awake, "Sorry, I didn't get that.", Emotion::Puzzled},
      {"none", Mood::Awake, "I didn't hear anything.", Emotion::Puzzled},
      {"smalltalk.how_are_you", Mood::Asleep, "A little sleepy …", Emotion::Sleepy},
      {"smalltalk.how_are_you", Mood::Sulky, "Hmpf. So-so.", Emotion::Sulky},
      {"smalltalk.how_are_you", Mood::Happy, "I'm great! And you?", Emotion::Happy},
      {"smalltalk.name", Mood::Awake, "I'm Tavik!", Emotion::Proud},
      {"smalltalk.compliment", Mood::Awake, "Oh! Thanks, you're great too!", Emotion::Love},
      {"greeting.night", Mood::Awake, "Good night! Sleep well.", Emotion::Sleepy},
  };
  for (const Case& c : cases) {
    context.mood = c.mood;
    const IntentReply reply = ask(c.word);
    EXPECT_EQ(reply.text, c.english) << c.word;
    EXPECT_EQ(reply.emotion, c.emotion) << c.word;
    // Even a question that was not understood counts as an interaction.
    EXPECT_TRUE(reply.interaction) << c.word;
  }
  EXPECT_EQ(ask("unknown", true).text, "Hab ich nicht verstanden.");
}

TEST_F(DispatcherTest, PauseMeansTheMusicWhileOnlyMusicRuns) {
  MusicService music;
  PlayerState player;
  player.id = "ha:media_player.kitchen";
  player.state = MusicState::Playing;
  player.capabilities = kCanPlayPause;
  // The player has to be pushed as playing and able to pause before the service is linked, because
  // the idle timer alone would give "No timer is running."
  music.push_player(player, nullptr, 0);
  context.music = &music;

  EXPECT_EQ(ask("timer.pause").text, "Music paused.");
  // The word was timer.pause, but with no timer running it reaches the player and pauses it.
  EXPECT_EQ(music.now_playing.state, MusicState::Paused);

  // A rung timer still waits to be dealt with: "go on" is meant for it.
  timer.set_timer(1000, 0);
  // A one second timer started at 0 and updated at 1000 has just run out, which puts it into the
  // rung state the next question needs.
  timer.resume(0);
  timer.update(1000);
  EXPECT_EQ(ask("timer.resume").text, "Here we go again!");
  EXPECT_EQ(timer.state, TimerState::Running);
  // Now the timer runs and the music is paused, so the same word that paused the music before goes
  // to the timer.
  EXPECT_EQ(ask("timer.pause").text, "Timer paused.");
  EXPECT_EQ(music.now_playing.state, MusicState::Paused);

  // With no music service and an idle timer nothing is left to pause, and the answer falls back to
  // the timer's own wording.
  context.music = nullptr;
  timer.reset(0);
  EXPECT_EQ(ask("timer.pause").text, "No timer is running.");
}

TEST_F(DispatcherTest, TopicsReachTheirAnswers) {
  // No duration was asked for, so the timer starts with its default of 10 minutes.
  EXPECT_EQ(ask("timer.start").text, "Timer set: 10 minutes.");
  EXPECT_EQ(ask("weather.tomorrow").text,
            "I don't know the weather. Switch on the weather module.");
  EXPECT_EQ(ask("claude.status").text, "The Claude status is switched off.");
  EXPECT_EQ(ask("volume.mute").text, "Okay, I'll be quiet.");
  EXPECT_EQ(ask("music.now").text, "No music is set up.");

  EXPECT_EQ(ask("calendar.today").text, "Nothing on today.");
  // The clock stays invalid for the rest of the test. The loading, setup and error answers still
  // appear below, so the calendar status is judged before the clock.
  calendar.clock = false;
  EXPECT_EQ(ask("calendar.next").text, "I don't know the time yet.");
  calendar.state = CalendarStatus::Loading;
  EXPECT_EQ(ask("calendar.next", true).text, "Moment, ich lade gerade deinen Kalender.");
  calendar.state = CalendarStatus::NotConfigured;
  EXPECT_EQ(ask("calendar.today").text, "My calendar isn't set up yet.");
  calendar.state = CalendarStatus::Error;
  EXPECT_EQ(ask("calendar.today").text, "I can't reach your calendar right now.");
  // The status is still Error here, but the switched-off module is reported first.
  settings.modules.calendar = false;
  EXPECT_EQ(ask("calendar.today").text, "The calendar is switched off.");
}

}  // namespace
}  // namespace vormelind
