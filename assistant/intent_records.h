#pragma once

#include <cstdint>
#include <string>

#include "assistant/name_list.h"
#include "core/local_time.h"
#include "core/mood_words.h"
#include "core/settings.h"

// What a spoken answer may read and act on, and what it gives back. Both
// live for one call on the main thread; no pointer is kept past it.
namespace vormelind {

class TimerService;
class HomeAssistantSource;
class MusicService;
class ClaudeSessions;
class WeatherSource;
class CalendarSource;

// Every pointer may be null; a missing service counts as switched off.
struct IntentContext {
  uint32_t now_ms = 0;
  bool german = true;  // unless the settings' language is exactly "en"
  TimerService* timer = nullptr;
  HomeAssistantSource* home_assistant = nullptr;
  MusicService* music = nullptr;  // null while the music module is off
  ClaudeSessions* assistant = nullptr;
  WeatherSource* weather = nullptr;
  CalendarSource* calendar = nullptr;
  const LocalTime* local_time = nullptr;  // null while the wall clock is unknown
  const Settings* settings = nullptr;
  NameList entities;    // empty while the Home Assistant module is off
  NameList characters;  // names in the answer language
  std::string character;
  std::string display_name;
  Mood mood = Mood::Awake;
};

// The App applies a reply in this order: character, settings, interaction
// time, emotion, spoken text.
struct IntentReply {
  std::string text;  // empty says nothing
  Emotion emotion = Emotion::None;
  bool apply_settings = false;
  Settings settings;  // a complete record, used only with apply_settings
  std::string character;  // the character to switch to; empty for none
  bool interaction = false;
};

}  // namespace vormelind
