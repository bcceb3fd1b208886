/*
 * Checks the word tables that turn enumeration values into text and back. The tests cover the
 * round trip over each range, the fallback word for a value outside it, and the refusal of unknown
 * words without touching the target. A last group checks small rules built on the values, for
 * weather, sounds and voice language.
 */
#include "core/calendar_words.h"
#include "core/claude_words.h"
#include "core/ha_words.h"
#include "core/journal_words.h"
#include "core/mood_words.h"
#include "core/music_words.h"
#include "core/prop_words.h"
#include "core/sound_words.h"
#include "core/voice_words.h"
#include "core/weather_words.h"
#include "core/widget_size_words.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

// Every value's word parses back to the value, for each parsed enumeration.
template <typename E>
void expect_round_trip(int first, int last, const char* (*name)(E), bool (*parse)(const char*, E*)) {
  // Both ends are included. A failed ASSERT leaves only this helper, so the caller goes on with
  // the next enumeration.
  for (int i = first; i <= last; ++i) {
    E parsed{};
    ASSERT_TRUE(parse(name(static_cast<E>(i)), &parsed)) << name(static_cast<E>(i));
    EXPECT_EQ(static_cast<int>(parsed), i) << name(static_cast<E>(i));
  }
}

TEST(Enums, WordsRoundTrip) {
  expect_round_trip<Mood>(0, 5, mood_name, parse_mood);
  // Sounds start at 1, not 0; 35, just past the end, serves as the out-of-range value below.
  expect_round_trip<SoundId>(1, 34, sound_name, parse_sound);
  expect_round_trip<MicSignal>(0, 6, mic_signal_name, parse_mic_signal);
  expect_round_trip<Waveform>(0, 4, waveform_name, parse_waveform);
  expect_round_trip<JournalEvent>(0, 7, journal_event_name, parse_journal_event);
  expect_round_trip<Chattiness>(0, 2, chattiness_name, parse_chattiness);
  expect_round_trip<Reaction>(0, 3, reaction_name, parse_reaction);
  expect_round_trip<Gesture>(0, 1, gesture_name, parse_gesture);
  expect_round_trip<WeatherCondition>(0, 9, weather_condition_name, parse_weather_condition);
  expect_round_trip<CalendarSourceKind>(0, 1, calendar_source_name, parse_calendar_source);
  expect_round_trip<HaAction>(0, 3, ha_action_name, parse_ha_action);
  expect_round_trip<MusicCommand>(0, 7, music_command_name, parse_music_command);
  // Counting from 1 to 4 would hit 3, which is no size and reads as small in the fallback test.
  for (int size : {1, 2, 4}) {
    WidgetSize parsed{};
    ASSERT_TRUE(parse_widget_size(widget_size_name(static_cast<WidgetSize>(size)), &parsed));
    EXPECT_EQ(static_cast<int>(parsed), size);
  }
}

TEST(Enums, OutOfRangeValuesGiveTheFallbackWord) {
  struct Case {
    // std::string makes the comparison one of text, not of pointers. It also means the name
    // functions must not return null, even out of range.
    std::string got;
    std::string want;
  } cases[] = {
      {mood_name(static_cast<Mood>(6)), "awake"},
      {prop_name(12), ""},
      {reaction_name(static_cast<Reaction>(9)), "say"},
      {chattiness_name(static_cast<Chattiness>(3)), "normal"},
      {gesture_name(static_cast<Gesture>(2)), "double_tap"},
      {widget_size_name(static_cast<WidgetSize>(3)), "small"},
      {music_result_name(static_cast<MusicResult>(6)), "ok"},
      {weather_condition_name(static_cast<WeatherCondition>(10)), "unknown"},
      {sound_name(static_cast<SoundId>(35)), ""},
      {calendar_status_name(CalendarStatus::NotConfigured), "not_configured"},
      {weather_status_name(WeatherStatus::NoLocation), "no_location"},
      {accessory_slot_name(6), ""},
      {claude_activity_name(11), "drink"},
      {shown_activity_name(7), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Enums, UnknownWordsLeaveTheTargetAlone) {
  // Set to something other than the word being parsed, so that a write on failure would show.
  Mood mood = Mood::Sulky;
  EXPECT_FALSE(parse_mood("Happy", &mood));
  EXPECT_EQ(mood, Mood::Sulky);
  EXPECT_TRUE(parse_mood("happy", &mood));
  EXPECT_EQ(mood, Mood::Happy);
  EXPECT_FALSE(parse_mood(nullptr, &mood));
  // With a null target the parser is a plain test of the word.
  EXPECT_TRUE(parse_mood("asleep", nullptr));

  SoundId sound = SoundId::Pop;
  EXPECT_FALSE(parse_sound("", &sound));
  EXPECT_FALSE(parse_sound(nullptr, &sound));
  EXPECT_EQ(sound, SoundId::Pop);
  EXPECT_TRUE(parse_sound("brr", &sound));
  EXPECT_EQ(sound, SoundId::Brr);
  EXPECT_TRUE(parse_sound("knock", &sound));
  EXPECT_EQ(static_cast<int>(sound), 33);

  MicSignal signal = MicSignal::Off;
  EXPECT_TRUE(parse_mic_signal("knock", &signal));
  // The same word is 33 as a sound and 3 as a microphone signal, so its number depends on the
  // parser used.
  EXPECT_EQ(static_cast<int>(signal), 3);

  WidgetSize size = WidgetSize::Small;
  EXPECT_FALSE(parse_widget_size("medium", &size));
  EXPECT_EQ(size, WidgetSize::Small);
}

TEST(Enums, Predicates) {
  // -1 means no kind and also covers values out of range. Conditions may share a kind, as drizzle
  // and rain do with 3.
  EXPECT_EQ(weather_kind(WeatherCondition::Unknown), -1);
  EXPECT_EQ(weather_kind(static_cast<WeatherCondition>(10)), -1);
  EXPECT_EQ(weather_kind(WeatherCondition::Drizzle), 3);
  EXPECT_EQ(weather_kind(WeatherCondition::Rain), 3);
  EXPECT_EQ(weather_kind(WeatherCondition::Thunder), 5);
  EXPECT_FALSE(is_wet_condition(WeatherCondition::Snow));
  EXPECT_TRUE(is_wet_condition(WeatherCondition::Sleet));
  EXPECT_FALSE(is_adult_sound(SoundId::Purr));
  EXPECT_TRUE(is_adult_sound(SoundId::Sip));
  EXPECT_TRUE(is_adult_sound(SoundId::Boing));
  EXPECT_FALSE(is_adult_sound(SoundId::Knock));
  // The first known word wins: fr is not one, so the second argument is used. With neither, the
  // answer is de.
  EXPECT_STREQ(resolve_voice_language("fr", "en"), "en");
  EXPECT_STREQ(resolve_voice_language("", "de"), "de");
  EXPECT_STREQ(resolve_voice_language("auto", "en"), "auto");
  EXPECT_STREQ(resolve_voice_language(nullptr, nullptr), "de");
}

}  // namespace
}  // namespace vormelind
